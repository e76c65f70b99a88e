// Which platform the program searches: the designed one, or today's with the user's own
// open-platform credentials; chosen at the start and switched while the program runs.
#pragma once

#include <memory>
#include <optional>

#include "client/endpoints.h"
#include "client/platform_client.h"
#include "client/platform_credentials.h"
#include "core/session.h"

namespace pinlan {

// The client for `credentials`: the designed platform without them, today's with them.
std::shared_ptr<const PlatformClient> makePlatformClient(
    const std::optional<PlatformCredentials>& credentials, const Endpoints& endpoints);

// That client with the gateway it answers on: endpoints.gatewayUrl for the designed platform,
// endpoints.currentGatewayUrl for today's.
PlatformInUse platformFor(const std::optional<PlatformCredentials>& credentials,
                          const Endpoints& endpoints);

// Start-up, once the controls are bound and before any job: the session works on `platform`,
// and on a platform that does not filter by credit the credit boxes say so (showCreditFilter).
// On the designed platform the window is not touched.
void startOnPlatform(Session& session, PlatformInUse platform);

// The user saved or cleared their credentials: from now on every job works on `platform`.
// In one step with the change every search under way is overtaken (its answer, made for the old
// platform, is dropped) and the page store is emptied (its answers are the old platform's to
// read), so the next page fetched is page 1; the items shown stay the shown page's. Then the
// credit boxes are set for the new platform, and on a job the category list and the
// sub-category box are emptied and the top-level categories loaded from the new platform.
// UI thread; returns at once.
void switchPlatform(Session& session, PlatformInUse platform);

}  // namespace pinlan
