// The user's own platform credentials: which can be used, and which are chosen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/platform_credentials.h"
#include "support/platform/environment.h"

namespace pinlan {
namespace {

const PlatformCredentials kGood{"34120587", "9d613fd73926a5a710fd7c7f63bd64ef",
                                "mm_123456_789012_345678901"};

// Rows expect the first bad field in the order key, secret, PID, so an all-empty set reports the
// key. A key or secret is refused when empty or holding a tab, newline, DEL or a non-ASCII byte. A
// PID must be lower-case "mm_" and exactly three non-empty digit runs joined by single
// underscores, with nothing after.
TEST(PlatformCredentials, FirstBadFieldInDialogOrder) {
  struct Row {
    const char* what;
    PlatformCredentials c;
    CredentialField bad;
  };
  // Copies kGood and applies one change, so each row differs from the usable set only in the field
  // it names.
  auto with = [](auto change) {
    PlatformCredentials c = kGood;
    change(c);
    return c;
  };
  const Row rows[] = {
      {"all usable", kGood, CredentialField::none},
      {"shortest PID", with([](auto& c) { c.pid = "mm_1_2_3"; }), CredentialField::none},
      {"all empty: the key first", {}, CredentialField::appKey},
      {"empty key", with([](auto& c) { c.appKey.clear(); }), CredentialField::appKey},
      {"tab in the key", with([](auto& c) { c.appKey = "3412\t0587"; }), CredentialField::appKey},
      {"GBK in the key", with([](auto& c) { c.appKey = "3412\xb0\xa1"; }), CredentialField::appKey},
      {"DEL in the secret", with([](auto& c) { c.appSecret += '\x7f'; }),
       CredentialField::appSecret},
      {"newline in the secret", with([](auto& c) { c.appSecret += '\n'; }),
       CredentialField::appSecret},
      {"empty secret", with([](auto& c) { c.appSecret.clear(); }), CredentialField::appSecret},
      {"empty PID", with([](auto& c) { c.pid.clear(); }), CredentialField::pid},
      {"PID without prefix", with([](auto& c) { c.pid = "123456_789012_345678901"; }),
       CredentialField::pid},
      {"PID upper-case prefix", with([](auto& c) { c.pid = "MM_1_2_3"; }), CredentialField::pid},
      {"PID of two numbers", with([](auto& c) { c.pid = "mm_1_2"; }), CredentialField::pid},
      {"PID of four numbers", with([](auto& c) { c.pid = "mm_1_2_3_4"; }), CredentialField::pid},
      {"PID with an empty number", with([](auto& c) { c.pid = "mm_1__3"; }), CredentialField::pid},
      {"PID with a letter", with([](auto& c) { c.pid = "mm_1_2_3a"; }), CredentialField::pid},
      {"PID with a trailing space", with([](auto& c) { c.pid += ' '; }), CredentialField::pid},
      {"PID with a trailing underscore", with([](auto& c) { c.pid += '_'; }),
       CredentialField::pid},
  };
  // SCOPED_TRACE puts the row's description on any failure inside the loop.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(firstBadField(row.c), row.bad);
  }
}

// The adzone is the digit run after the PID's last underscore, whatever its length.
TEST(PlatformCredentials, AdzoneIsThePidsLastNumber) {
  EXPECT_EQ(adzoneOf("mm_123456_789012_345678901"), "345678901");
  EXPECT_EQ(adzoneOf("mm_1_2_345"), "345");
}

// The first argument is the environment's set and is taken only when every field passes. Otherwise
// the stored set is taken, but only if it passes too. When neither passes, the result is nullopt.
TEST(PlatformCredentials, EnvironmentWinsOnlyWhenWhole) {
  PlatformCredentials stored{"1111", "storedsecret", "mm_9_9_9"};
  PlatformCredentials badPid = kGood;
  badPid.pid = "mm_1_2";
  EXPECT_EQ(chooseCredentials(kGood, stored), kGood);
  EXPECT_EQ(chooseCredentials(std::nullopt, stored), stored);
  EXPECT_EQ(chooseCredentials(badPid, stored), stored);
  EXPECT_EQ(chooseCredentials(badPid, std::nullopt), std::nullopt);
  EXPECT_EQ(chooseCredentials(std::nullopt, badPid), std::nullopt) << "a damaged stored set";
  EXPECT_EQ(chooseCredentials(std::nullopt, std::nullopt), std::nullopt);
}

// Sets the three variables for one scope (nullptr: unset) and puts the old values back.
class ScopedCredentialEnvironment {
 public:
  // Each variable's old value is saved before it is overwritten. nullptr means the variable is
  // unset for the scope rather than set to empty.
  ScopedCredentialEnvironment(const char* key, const char* secret, const char* pid) {
    const char* values[] = {key, secret, pid};
    for (int i = 0; i < 3; ++i) {
      // The value is copied into a string here, since the pointer getenv returns need not stay
      // valid once the variable is changed.
      if (const char* old = std::getenv(kNames[i])) previous_[i] = old;
      if (values[i]) test::setVariable(kNames[i], values[i]);
      else test::unsetVariable(kNames[i]);
    }
  }
  // Puts back each saved value. A variable absent before the scope is unset again, not left empty.
  ~ScopedCredentialEnvironment() {
    for (int i = 0; i < 3; ++i) {
      if (previous_[i]) test::setVariable(kNames[i], previous_[i]->c_str());
      else test::unsetVariable(kNames[i]);
    }
  }

 private:
  // Same order as the constructor's arguments: key, secret, PID.
  static constexpr const char* kNames[] = {"PINLAN_APP_KEY", "PINLAN_APP_SECRET", "PINLAN_PID"};
  std::optional<std::string> previous_[3];
};

// A set comes from the environment only if all three variables are present and usable. A missing
// or empty secret, or a bare number as PID, gives nullopt.
TEST(PlatformCredentials, FromEnvironmentNeedsAllThreeUsable) {
  {
    ScopedCredentialEnvironment env("34120587", "9d613fd73926a5a710fd7c7f63bd64ef",
                                    "mm_123456_789012_345678901");
    EXPECT_EQ(credentialsFromEnvironment(), kGood);
  }
  {
    ScopedCredentialEnvironment env("34120587", nullptr, "mm_123456_789012_345678901");
    EXPECT_EQ(credentialsFromEnvironment(), std::nullopt);
  }
  {
    ScopedCredentialEnvironment env("34120587", "", "mm_123456_789012_345678901");
    EXPECT_EQ(credentialsFromEnvironment(), std::nullopt);
  }
  {
    ScopedCredentialEnvironment env("34120587", "secret", "345678901");
    EXPECT_EQ(credentialsFromEnvironment(), std::nullopt);
  }
}

}  // namespace
}  // namespace pinlan
