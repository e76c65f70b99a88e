/*
 * Computes both digests with OpenSSL's one-shot calls into a buffer big enough for any digest,
 * keeping only the length OpenSSL reports.
 */
#include "client/platform/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace pinlan::platform {

std::optional<std::string> md5Digest(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest returns 1 on success and sets length, 16 for MD5.
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::optional<std::string> hmacSha256Digest(std::string_view key, std::string_view data) {
  // HMAC takes the key length as an int, so a longer key is refused rather than cut short.
  if (key.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length))
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace pinlan::platform
