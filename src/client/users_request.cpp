#include "client/users_request.h"

#include "client/url_encode.h"

namespace pinlan {

SignedRequest buildUsersRequest(const Text& nicks, const RequestTimestamp& ts,
                                const Text& gatewayUrl) {
  Text list = nicks;
  std::vector<RequestParam> params = commonParams("taobao.users.get", ts);
  params.push_back({"fields", kUserFields});
  params.push_back({"nicks", EncodeWholeValue(list, false)});
  SignedRequest r = signAndLayOut(gatewayUrl, params);
  // An encoded comma and a plain one decode alike, so the signature is unaffected.
  r.url = replaceAll(r.url, "%2C", ",");
  return r;
}

}  // namespace pinlan
