// What the three platform methods share: the common parameters, the signature over exactly the
// names and values a URL carries, and the URL itself.
#pragma once

#include <vector>

#include "client/endpoints.h"
#include "client/request_timestamp.h"
#include "client/text.h"

namespace pinlan {

// One query parameter. `value` is the UTF-8 value as the platform will decode it.
struct RequestParam {
  Text name;
  Text value;
};

struct SignedRequest {
  Text signatureSource;  // secret, name+value pairs in name order, secret
  Text signature;        // 32 upper-case hex digits
  Text url;              // gateway URL with every parameter and the signature
};

// The parameters every method sends, in the order its URL carries them: api_key, method, format,
// v, timestamp, sign_method.
std::vector<RequestParam> commonParams(const char* method, const RequestTimestamp& ts);

// Signs `params` (any order) and lays out the URL in the given order, each value percent-encoded
// whole; the timestamp keeps its one literal space between date and time (the transport escapes
// it), the date is encoded like any value and the time by `encodeTime`.
using TimeEncoder = Text (*)(std::string_view);
SignedRequest signAndLayOut(const Text& gatewayUrl, const std::vector<RequestParam>& params,
                            TimeEncoder encodeTime = nullptr);

}  // namespace pinlan
