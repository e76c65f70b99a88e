// The addresses the program talks to: the real platform's unless a PINLAN_* variable names
// another, so an installed copy needs no stand-in and the tests still reach theirs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "client/endpoints.h"
#include "support/platform/environment.h"

namespace pinlan {
namespace {

// The order here is shared with CleanEnvironment::saved, whose slot i belongs to kVariables[i].
constexpr const char* kVariables[] = {"PINLAN_GATEWAY_URL", "PINLAN_PICTURE_BASE",
                                      "PINLAN_CHAT_BASE",   "PINLAN_NOTICE_URL",
                                      "PINLAN_DOWNLOAD_URL", "PINLAN_FORUM_URL"};

// Every PINLAN_* variable unset while it lives; the old values come back at its end.
struct CleanEnvironment {
  // Each slot holds the value its variable had on entry, or nothing if it was unset, so the
  // destructor can tell "set it back" from "leave it unset".
  std::optional<std::string> saved[std::size(kVariables)];
  CleanEnvironment() {
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
      // The value is copied into a std::string before unsetVariable runs, because the pointer
      // getenv returns need not stay valid once the variable changes.
      if (const char* v = std::getenv(kVariables[i])) saved[i] = v;
      test::unsetVariable(kVariables[i]);
    }
  }
  ~CleanEnvironment() {
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
      if (saved[i]) test::setVariable(kVariables[i], saved[i]->c_str()); else test::unsetVariable(kVariables[i]);
    }
  }
};

// Every address field, currentGatewayUrl included, so the tests compare two Endpoints field by
// field in one loop and a variable that moves one field too many or too few shows up.
Text Endpoints::*const kFields[] = {&Endpoints::gatewayUrl,  &Endpoints::pictureBase,
                                    &Endpoints::chatBase,    &Endpoints::noticeUrl,
                                    &Endpoints::downloadUrl, &Endpoints::forumUrl,
                                    &Endpoints::currentGatewayUrl};

TEST(Endpoints, WithoutVariablesTheRealPlatformIsUsedAndNoLocalAddress) {
  CleanEnvironment clean;
  const Endpoints e = Endpoints::fromEnvironment();
  const Endpoints d = Endpoints::defaults();
  for (Text Endpoints::*field : kFields) {
    EXPECT_EQ(e.*field, d.*field);
    EXPECT_TRUE((d.*field).starts_with("http://") || (d.*field).starts_with("https://"))
        << d.*field;
    // The three usual spellings of the local machine, so no default can point at a server on the
    // user's own computer.
    for (const char* local : {"127.0.0.1", "localhost", "[::1]"})
      EXPECT_EQ((d.*field).find(local), Text::npos) << d.*field;
  }
  // The gateway default is pinned exactly, not just checked for a scheme.
  EXPECT_EQ(d.gatewayUrl, "http://gw.api.taobao.com/router/rest");
}

TEST(Endpoints, EachVariableReplacesItsOwnAddressOnlyAndAnEmptyOneNothing) {
  struct Case {
    const char* variable;
    std::vector<Text Endpoints::*> fields;
  };
  // The gateway variable is the only one expected to move two fields: gatewayUrl and
  // currentGatewayUrl.
  const Case cases[] = {
      {"PINLAN_GATEWAY_URL", {&Endpoints::gatewayUrl, &Endpoints::currentGatewayUrl}},
      {"PINLAN_PICTURE_BASE", {&Endpoints::pictureBase}},
      {"PINLAN_CHAT_BASE", {&Endpoints::chatBase}},
      {"PINLAN_NOTICE_URL", {&Endpoints::noticeUrl}},
      {"PINLAN_DOWNLOAD_URL", {&Endpoints::downloadUrl}},
      {"PINLAN_FORUM_URL", {&Endpoints::forumUrl}},
  };
  const Endpoints d = Endpoints::defaults();
  for (const Case& c : cases) {
    // A fresh CleanEnvironment for each case, so the variable set in one case is unset again
    // before the next and no case sees another's.
    CleanEnvironment clean;
    test::setVariable(c.variable, "http://127.0.0.1:7/x");
    const Endpoints e = Endpoints::fromEnvironment();
    for (Text Endpoints::*field : kFields) {
      const bool named = std::find(c.fields.begin(), c.fields.end(), field) != c.fields.end();
      EXPECT_EQ(e.*field, named ? Text("http://127.0.0.1:7/x") : d.*field) << c.variable;
    }
    // Set but empty must count as unset: every field falls back to its default.
    test::setVariable(c.variable, "");
    const Endpoints empty = Endpoints::fromEnvironment();
    for (Text Endpoints::*field : kFields) EXPECT_EQ(empty.*field, d.*field) << c.variable;
  }
}

}  // namespace
}  // namespace pinlan
