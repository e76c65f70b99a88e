/*
 * Spells the MD5 digest of a signature source in upper-case hex, two digits per byte; empty
 * without digest.
 */
#include "client/api_signer.h"

#include "client/platform/digest.h"

namespace pinlan {

Text ApiSigner::sign(std::string_view source) {
  const auto digest = platform::md5Digest(source);
  if (!digest) return {};
  Text hex;
  hex.reserve(digest->size() * 2);
  for (const char c : *digest) appendUpperHex(hex, static_cast<unsigned char>(c));
  return hex;
}

}  // namespace pinlan
