// Where the program talks to: the platform's gateway and picture hosts, and the maker's pages.
#pragma once

#include "client/text.h"

namespace pinlan {

struct Endpoints {
  Text gatewayUrl;   // the REST gateway, path "/router/rest"
  Text pictureBase;  // credit icons live under pictureBase + "/newrank/"
  Text chatBase;     // "/msg.ww" and "/online.ww" live here
  Text noticeUrl;    // the update notice page
  Text downloadUrl;  // the new version's executable
  Text forumUrl;     // the forum link's target
  // The gateway of the current platform, chosen by the user's own credentials: https, with the
  // certificate checked.
  Text currentGatewayUrl;

  // The compiled-in addresses.
  static Endpoints defaults();
  // The defaults, each replaced by its PINLAN_* environment variable when that is set and not
  // empty (PINLAN_GATEWAY_URL, PINLAN_PICTURE_BASE, PINLAN_CHAT_BASE, PINLAN_NOTICE_URL,
  // PINLAN_DOWNLOAD_URL, PINLAN_FORUM_URL): how the program and its tests reach a local stand-in.
  // PINLAN_GATEWAY_URL stands for both gateways, as the stand-in serves both platforms.
  static Endpoints fromEnvironment();
  // Every address on one local server laid out like the stand-in ("http://127.0.0.1:PORT"),
  // both gateways at its "/router/rest".
  static Endpoints onServer(std::string_view base);
};

}  // namespace pinlan
