/*
 * Builds the address set three ways: compiled defaults, defaults overridden from the environment,
 * or everything on one base server.
 */
#include "client/endpoints.h"

#include <cstdlib>

namespace pinlan {

Endpoints Endpoints::defaults() {
  // Values follow the field order of Endpoints, so currentGatewayUrl comes last.
  return {
      "http://gw.api.taobao.com/router/rest",
      "http://pics.taobaocdn.com",
      "http://amos1.taobao.com",
      // The maker's own pages sit on a reserved example host until a real one exists.
      "http://pinlan.example.com/notice.html",
      "http://pinlan.example.com/pinlan.exe",
      "http://pinlan.example.com/forum/",
      "https://eco.taobao.com/router/rest",
  };
}

Endpoints Endpoints::fromEnvironment() {
  Endpoints e = defaults();
  auto take = [](const char* name, Text& field) {
    const char* v = std::getenv(name);
    // An unset or empty variable keeps the default.
    if (v != nullptr && *v != '\0') field = v;
  };
  take("PINLAN_GATEWAY_URL", e.gatewayUrl);
  // The same variable also sets the current gateway.
  take("PINLAN_GATEWAY_URL", e.currentGatewayUrl);
  take("PINLAN_PICTURE_BASE", e.pictureBase);
  take("PINLAN_CHAT_BASE", e.chatBase);
  take("PINLAN_NOTICE_URL", e.noticeUrl);
  take("PINLAN_DOWNLOAD_URL", e.downloadUrl);
  take("PINLAN_FORUM_URL", e.forumUrl);
  return e;
}

Endpoints Endpoints::onServer(std::string_view base) {
  const Text b(base);
  // For base B, both gateways become "B/router/rest", and the picture and chat bases are B itself.
  return {b + "/router/rest", b,           b, b + "/notice.html", b + "/pinlan.exe",
          b + "/forum/",      b + "/router/rest"};
}

}  // namespace pinlan
