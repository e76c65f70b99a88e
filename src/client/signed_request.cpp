#include "client/signed_request.h"

#include <algorithm>

#include "client/api_signer.h"
#include "client/url_encode.h"

namespace pinlan {

std::vector<RequestParam> commonParams(const char* method, const RequestTimestamp& ts) {
  return {
      {"api_key", ApiCredentials::key},
      {"method", method},
      {"format", "xml"},
      {"v", "2.0"},
      {"timestamp", ts.date + " " + ts.time},
      {"sign_method", "md5"},
  };
}

SignedRequest signAndLayOut(const Text& gatewayUrl, const std::vector<RequestParam>& params,
                            TimeEncoder encodeTime) {
  if (encodeTime == nullptr) encodeTime = [](std::string_view s) { return PercentEncode(s); };
  // The platform verifies the signature against the parameters it decodes, sorted by name; the
  // source is therefore built from the very values the URL carries, so a value holding "=", "&"
  // or "%" signs exactly as it travels.
  std::vector<const RequestParam*> sorted;
  sorted.reserve(params.size());
  for (const auto& p : params) sorted.push_back(&p);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const RequestParam* a, const RequestParam* b) { return a->name < b->name; });

  SignedRequest r;
  r.signatureSource = ApiCredentials::secret;
  for (const RequestParam* p : sorted) r.signatureSource += p->name + p->value;
  r.signatureSource += ApiCredentials::secret;
  r.signature = ApiSigner::sign(r.signatureSource);

  r.url = gatewayUrl;
  char separator = '?';
  for (const auto& p : params) {
    r.url += separator;
    r.url += p.name;
    r.url += '=';
    if (p.name == "timestamp") {
      const auto space = p.value.find(' ');
      r.url += PercentEncode(std::string_view(p.value).substr(0, space));
      if (space != Text::npos) {
        r.url += ' ';
        r.url += encodeTime(std::string_view(p.value).substr(space + 1));
      }
    } else {
      r.url += PercentEncode(p.value);
    }
    separator = '&';
  }
  r.url += "&sign=" + r.signature;
  return r;
}

}  // namespace pinlan
