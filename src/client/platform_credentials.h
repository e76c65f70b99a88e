// The user's own open-platform credentials: what selects the current platform.
//
// All three (app key, app secret, ad-zone PID) are needed; with fewer the program stays on the
// designed platform. The secret is a password: it is never logged, never put in a URL or a page,
// and only stored in a file created 0600.
#pragma once

#include <optional>

#include "client/text.h"

namespace pinlan {

struct PlatformCredentials {
  Text appKey;     // ASCII as the user typed it
  Text appSecret;  // ASCII
  Text pid;        // "mm_<digits>_<digits>_<digits>"

  bool operator==(const PlatformCredentials&) const = default;
};

enum class CredentialField { none, appKey, appSecret, pid };

// The first field that cannot be used, in dialog order: empty, holding a control character or a
// byte outside printable ASCII, or (the PID) not of the shape mm_<digits>_<digits>_<digits>.
// `none` when all three can be saved.
CredentialField firstBadField(const PlatformCredentials& c);

// The ad zone sent to the platform: the PID's last number ("mm_1_2_345" gives "345").
// Only for a PID that passed firstBadField.
Text adzoneOf(const Text& pid);

// PINLAN_APP_KEY, PINLAN_APP_SECRET and PINLAN_PID when all three are set and usable; nothing
// otherwise.
std::optional<PlatformCredentials> credentialsFromEnvironment();

// The credentials that select the platform: the environment's when it has all three, else the
// stored ones when usable, else none (the designed platform).
std::optional<PlatformCredentials> chooseCredentials(
    const std::optional<PlatformCredentials>& environment,
    const std::optional<PlatformCredentials>& stored);

}  // namespace pinlan
