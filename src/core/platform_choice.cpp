/*
 * Picks the client and gateway for the platform in use and installs it in the session, at start-up
 * or while running. platformFor chooses by whether credentials exist. startOnPlatform stores the
 * result directly. switchPlatform stores it inside beginSearch, so searches already under way are
 * overtaken. It then sets the credit boxes and, on a job, renumbers and empties both category
 * lists before loading the new top-level ones.
 */
#include "core/platform_choice.h"

#include "client/current_client.h"
#include "client/designed_client.h"
#include "core/category_load.h"
#include "core/filter_boxes.h"
#include "core/newest_gate.h"


namespace pinlan {

std::shared_ptr<const PlatformClient> makePlatformClient(
    const std::optional<PlatformCredentials>& credentials, const Endpoints& endpoints) {
  return platformFor(credentials, endpoints).client;
}

PlatformInUse platformFor(const std::optional<PlatformCredentials>& credentials,
                          const Endpoints& endpoints) {
  // With credentials the CurrentClient answers on currentGatewayUrl; without them the
  // DesignedClient uses pictureBase and gatewayUrl.
  if (credentials)
    return {std::make_shared<const CurrentClient>(*credentials), endpoints.currentGatewayUrl};
  return {std::make_shared<const DesignedClient>(endpoints.pictureBase), endpoints.gatewayUrl};
}

void startOnPlatform(Session& session, PlatformInUse platform) {
  // Read before `platform` is moved into the session, after which it can no longer be asked.
  const bool byCredit = platform.client->filtersByCredit();
  session.platform.with([&](PlatformInUse& p) { p = std::move(platform); });
  if (!byCredit) showCreditFilter(session.controls, false);
}

void switchPlatform(Session& session, PlatformInUse platform) {
  const bool byCredit = platform.client->filtersByCredit();
  beginSearch(session, [&](SearchState& s) {
    session.platform.with([&](PlatformInUse& p) { p = std::move(platform); });
    s.pageStore.clear();
    s.pageNumber = 0;
    s.newCategoryFlag = false;
    // The page on screen stays the one the display modes rebuild: its items are plain records,
    // whichever platform gave them. (beginSearch numbers the switch right after this.)
    s.itemsSerial = s.searchSerial + 1;
  });
  showCreditFilter(session.controls, byCredit);

  session.jobs.start([&session] {
    std::uint64_t run = 0;
    {
      // Both locks are held so that emptying and renumbering are one step for any load still
      // filling either list; the box lock comes after the list lock.
      std::lock_guard listLock(session.categoryListMutex);
      std::lock_guard boxLock(session.subCategoryBoxMutex);
      run = session.state.with([](SearchState& s) {
        s.topCategoryIds.clear();
        s.subCategoryIds.clear();
        ++s.subCategoryRun;  // a sub-category load under way adds nothing now
        return ++s.topCategoryRun;
      });
      session.controls.clearItems(Control::categoryList);
      session.controls.clearItems(Control::subCategoryBox);
    }
    // A later switch bumps topCategoryRun again, so this load stops adding entries once it is
    // overtaken.
    loadCategories(session, 0, run);
  });
}

}  // namespace pinlan
