#include "client/platform_credentials.h"

#include <cstdlib>
#include <string_view>

namespace pinlan {

namespace {

// Printable ASCII only: a control byte or a GBK byte in a key would be signed and sent as typed,
// and the platform would only answer with a signature error that points nowhere.
bool usableText(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7E) return false;
  }
  return true;
}

// Eats one run of ASCII digits at the front of `s`; false when there is none.
bool eatDigits(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && isAsciiDigit(s[n])) ++n;
  s.remove_prefix(n);
  return n > 0;
}

bool isPid(std::string_view s) {
  if (!s.starts_with("mm_")) return false;
  s.remove_prefix(3);
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (!s.starts_with('_')) return false;
      s.remove_prefix(1);
    }
    if (!eatDigits(s)) return false;
  }
  return s.empty();
}

Text environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? Text(value) : Text();
}

}  // namespace

CredentialField firstBadField(const PlatformCredentials& c) {
  if (!usableText(c.appKey)) return CredentialField::appKey;
  if (!usableText(c.appSecret)) return CredentialField::appSecret;
  if (!isPid(c.pid)) return CredentialField::pid;
  return CredentialField::none;
}

Text adzoneOf(const Text& pid) {
  const std::size_t last = pid.rfind('_');
  return last == Text::npos ? Text() : pid.substr(last + 1);
}

std::optional<PlatformCredentials> credentialsFromEnvironment() {
  PlatformCredentials c{environmentValue("PINLAN_APP_KEY"), environmentValue("PINLAN_APP_SECRET"),
                        environmentValue("PINLAN_PID")};
  if (firstBadField(c) != CredentialField::none) return std::nullopt;
  return c;
}

std::optional<PlatformCredentials> chooseCredentials(
    const std::optional<PlatformCredentials>& environment,
    const std::optional<PlatformCredentials>& stored) {
  if (environment && firstBadField(*environment) == CredentialField::none) return environment;
  if (stored && firstBadField(*stored) == CredentialField::none) return stored;
  return std::nullopt;
}

}  // namespace pinlan
