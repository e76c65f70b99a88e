/*
 * Signs a parameter list for the platform's current methods. topSignatureSource chooses and orders
 * what is signed, topSign digests that source with HMAC-SHA256 keyed by the secret or with MD5
 * over the source framed by the secret, and upperHex writes the digest bytes as hex.
 */
#include "client/top_signature.h"

#include "client/platform/digest.h"

#include <algorithm>
#include <optional>
#include <string>

namespace pinlan {

namespace {

// Two digits per byte: a 16-byte MD5 digest gives 32, a 32-byte SHA-256 digest gives 64.
Text upperHex(const unsigned char* digest, unsigned int length) {
  Text hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) appendUpperHex(hex, digest[i]);
  return hex;
}

}  // namespace

const char* signMethodName(SignMethod method) {
  return method == SignMethod::hmacSha256 ? "hmac-sha256" : "md5";
}

Text topSignatureSource(const std::vector<RequestParam>& params) {
  std::vector<const RequestParam*> signed_;
  signed_.reserve(params.size());
  // The platform drops empty values before it checks anything, and refuses a signature that
  // covers one it dropped.
  for (const RequestParam& p : params)
    if (p.name != "sign" && !p.value.empty()) signed_.push_back(&p);
  // Stable, so a name given twice keeps its given order; names compare byte by byte, so "Z" sorts
  // before "a".
  std::stable_sort(signed_.begin(), signed_.end(),
                   [](const RequestParam* a, const RequestParam* b) { return a->name < b->name; });
  Text source;
  for (const RequestParam* p : signed_) source.append(p->name).append(p->value);
  return source;
}

Text topSign(const std::vector<RequestParam>& params, std::string_view secret, SignMethod method) {
  const Text source = topSignatureSource(params);
  std::optional<std::string> digest;
  if (method == SignMethod::hmacSha256) {
    digest = platform::hmacSha256Digest(secret, source);
  } else {
    Text framed;
    framed.reserve(source.size() + 2 * secret.size());
    framed.append(secret).append(source).append(secret);
    digest = platform::md5Digest(framed);
  }
  // A digest that could not be made yields an empty signature.
  if (!digest) return {};
  return upperHex(reinterpret_cast<const unsigned char*>(digest->data()),
                  static_cast<unsigned int>(digest->size()));
}

}  // namespace pinlan
