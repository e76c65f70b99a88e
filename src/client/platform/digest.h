// Message digests from the system's own library (OpenSSL on Linux, BCrypt on Windows): the
// program never computes one by hand.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pinlan::platform {

// The 16 raw bytes of the MD5 digest of `data`; nothing when the library fails.
std::optional<std::string> md5Digest(std::string_view data);
// The 32 raw bytes of HMAC-SHA256 of `data` under `key`; nothing when the library fails.
std::optional<std::string> hmacSha256Digest(std::string_view key, std::string_view data);

}  // namespace pinlan::platform
