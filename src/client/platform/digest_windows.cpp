/*
 * Computes both digests through one BCrypt routine: it opens an algorithm provider (in HMAC mode
 * when a key is given), asks it for the digest length, creates a hash object, feeds the data once
 * and finishes into a string of that length. The hash object and the provider are released once
 * opened, and any failed step leaves the result empty.
 */
#include "client/platform/digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <climits>

namespace pinlan::platform {

namespace {

// One hash of `data` with BCrypt's algorithm `algorithm`, keyed (HMAC) when `key` is given.
std::optional<std::string> bcryptHash(const wchar_t* algorithm, const std::string_view* key,
                                      std::string_view data) {
  // BCrypt takes byte counts as ULONG; a longer input is refused before any handle is opened.
  if (data.size() > ULONG_MAX || (key && key->size() > ULONG_MAX)) return std::nullopt;
  BCRYPT_ALG_HANDLE provider = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr,
                                                  key ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0)))
    return std::nullopt;
  std::optional<std::string> result;
  DWORD length = 0;
  ULONG got = 0;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The provider reports the digest length, 16 bytes for MD5 and 32 for SHA-256, and that length
  // sizes the output.
  if (BCRYPT_SUCCESS(BCryptGetProperty(provider, BCRYPT_HASH_LENGTH,
                                       reinterpret_cast<PUCHAR>(&length), sizeof length, &got, 0)) &&
      BCRYPT_SUCCESS(BCryptCreateHash(
          provider, &hash, nullptr, 0,
          key ? reinterpret_cast<PUCHAR>(const_cast<char*>(key->empty() ? "" : key->data())) : nullptr,
          key ? static_cast<ULONG>(key->size()) : 0, 0))) {
    std::string digest(length, '\0');
    if (BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                                      static_cast<ULONG>(data.size()), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), length, 0)))
      result = std::move(digest);
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(provider, 0);
  return result;
}

}  // namespace

std::optional<std::string> md5Digest(std::string_view data) {
  return bcryptHash(BCRYPT_MD5_ALGORITHM, nullptr, data);
}

std::optional<std::string> hmacSha256Digest(std::string_view key, std::string_view data) {
  return bcryptHash(BCRYPT_SHA256_ALGORITHM, &key, data);
}

}  // namespace pinlan::platform
