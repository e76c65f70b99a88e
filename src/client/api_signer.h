// The platform's request signature and the application's credentials.
#pragma once

#include "client/text.h"

namespace pinlan {

struct ApiCredentials {
  static constexpr const char* key = "21457963";
  // Never sent: it only frames every signature source.
  static constexpr const char* secret = "5f3a9c0e7b214d8a96c1e0f4a2b7d3c8";
};

namespace ApiSigner {
// MD5 of `source` as 32 upper-case hex digits.
Text sign(std::string_view source);
}  // namespace ApiSigner

}  // namespace pinlan
