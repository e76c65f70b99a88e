// The session: everything a job needs, carried to every job of the program.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "client/designed_client.h"
#include "client/endpoints.h"
#include "client/platform_client.h"
#include "client/text.h"
#include "core/guarded.h"
#include "core/jobs.h"
#include "core/main_controls.h"
#include "core/search_state.h"

namespace pinlan {

struct Session;

// The steps that follow a fetch, replaceable so each can be observed on its own. A default-made
// Session leaves them empty; `installDefaultSteps` (in the reading library) fills them.
struct SearchSteps {
  // Reads one converted items answer fetched by search number `serial`.
  std::function<void(Session&, const Bytes& answer, std::uint64_t serial)> parseItems;
  // Loads the categories under `parentCid` (0 = top level); `run` numbers sub-category loads.
  std::function<void(Session&, long parentCid, std::uint64_t run)> loadCategories;
  // Looks up the credit of the sellers of the items parsed for search `serial`.
  std::function<void(Session&, std::uint64_t serial)> lookupCredit;
  // Writes and shows the result page for search `serial` from the items and badges held.
  std::function<void(Session&, std::uint64_t serial)> buildPage;
};

// The platform the jobs talk to and the gateway it answers on. No client: the designed platform
// at the session's endpoints, as they are when a job begins.
struct PlatformInUse {
  std::shared_ptr<const PlatformClient> client;
  Text gatewayUrl;
};

// What one job works with from its start to its end: the platform in use when it began (a switch
// meanwhile does not change platforms under it) and how its exchanges are made.
struct PlatformJob {
  std::shared_ptr<const PlatformClient> client;
  ExchangeContext exchange;
};

// Everything a job needs: the window's controls, the addresses, the shared state, the job threads.
struct Session {
  // Starts on the designed platform.
  Session(MainControls& c, Endpoints e) : controls(c), endpoints(std::move(e)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  MainControls& controls;
  Endpoints endpoints;
  // Inactivity time-out of the platform requests; 0 is the usual 10 seconds. Shortened only by
  // tests that need a stalled answer cut quickly.
  int requestTimeoutSeconds = 0;
  // Set when the program closes: platform requests still under way are abandoned at once
  // instead of holding the exit for up to their time-out.
  std::atomic<bool> cancelRequests{false};
  // Swapped whole when the user saves or clears the open-platform credentials (see
  // switchPlatform); every job takes a copy at its start (platformForJob).
  Guarded<PlatformInUse> platform;
  Guarded<SearchState> state;
  SearchSteps steps;
  // The newest-search gate (see `beginSearch` and `whenNewest`). Taken before `state`'s lock,
  // never after it.
  std::mutex newestGate;
  // Held while the sub-category box is emptied or filled, so two overlapping loads never mix
  // their entries in it. Only job threads take it, never the UI thread.
  std::mutex subCategoryBoxMutex;
  // The same for the top-level category list, emptied and filled again when the platform
  // changes. Only job threads take it.
  std::mutex categoryListMutex;
  Jobs jobs;  // declared last: destroyed first, so running jobs end while the rest still exists
};

inline PlatformJob platformForJob(const Session& session) {
  PlatformInUse in = session.platform.with([](const PlatformInUse& p) { return p; });
  if (!in.client) {
    in.client = std::make_shared<const DesignedClient>(session.endpoints.pictureBase);
    in.gatewayUrl = session.endpoints.gatewayUrl;
  }
  return {std::move(in.client),
          {std::move(in.gatewayUrl), session.requestTimeoutSeconds, &session.cancelRequests}};
}

}  // namespace pinlan
