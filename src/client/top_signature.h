// The signature of today's platform methods, keyed with the user's own app secret.
#pragma once

#include <string_view>
#include <vector>

#include "client/signed_request.h"
#include "client/text.h"

namespace pinlan {

enum class SignMethod { hmacSha256, md5 };

// The value of the request's sign_method parameter: "hmac-sha256" or "md5".
const char* signMethodName(SignMethod method);

// What is signed: every parameter but "sign" and those with an empty value (which are not sent
// either), sorted by name in byte order, each written as its name and then its value (UTF-8, as
// sent before any percent-encoding), nothing in between. A name given twice keeps both, in the
// order given.
Text topSignatureSource(const std::vector<RequestParam>& params);

// The signature of `params` as 64 (hmac-sha256) or 32 (md5) upper-case hex digits. HMAC-SHA256
// is keyed with `secret` over the source; MD5 is taken over secret + source + secret. The secret
// appears nowhere in what is returned. Empty when the digest could not be made.
Text topSign(const std::vector<RequestParam>& params, std::string_view secret, SignMethod method);

}  // namespace pinlan
