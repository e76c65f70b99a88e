// The command line a packaged program is expected to answer, and the refusal of anything else.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "app/command_line.h"

namespace pinlan {
namespace {

TEST(CommandLine, AnswersVersionAndHelpAndRefusesEverythingElse) {
  enum Kind { run, version, help, refused };
  struct Case {
    std::vector<std::string_view> arguments;
    Kind kind;
    const char* refusedText = "";
  };
  const Case cases[] = {
      {{}, run},
      {{"--version"}, version},
      {{"--help"}, help},
      {{"--help", "--version"}, help},  // the first asked for wins
      {{"--version", "--version"}, version},
      // Nothing near a known option passes for it, and one bad word refuses the whole line.
      {{"-v"}, refused, "-v"},
      {{"--Version"}, refused, "--Version"},
      {{"--version=1"}, refused, "--version=1"},
      {{""}, refused, ""},
      {{"--version", "x"}, refused, "x"},
      {{"x", "--help"}, refused, "x"},
      {{"--display", ":1"}, refused, "--display"},
      {{"a\nb"}, refused, "a?b"},  // the refusal stays one line
  };
  for (const Case& c : cases) {
    const CommandLineAnswer a = answerCommandLine(c.arguments, "9.8");
    const std::string what = c.arguments.empty() ? "(none)" : std::string(c.arguments[0]);
    EXPECT_EQ(a.run, c.kind == run) << what;
    switch (c.kind) {
      case run:
        break;
      case version:
        EXPECT_EQ(a.output, "pinlan 9.8\n") << what;
        EXPECT_FALSE(a.toStandardError);
        EXPECT_EQ(a.exitStatus, 0);
        break;
      case help:
        EXPECT_TRUE(a.output.starts_with("Usage: pinlan")) << a.output;
        EXPECT_TRUE(a.output.ends_with("\n"));
        EXPECT_FALSE(a.toStandardError);
        EXPECT_EQ(a.exitStatus, 0);
        break;
      case refused:
        EXPECT_EQ(a.output, "pinlan: unknown argument '" + std::string(c.refusedText) +
                                "' (see pinlan --help)\n")
            << what;
        EXPECT_TRUE(a.toStandardError) << what;
        EXPECT_EQ(a.exitStatus, 2) << what;
        break;
    }
  }
}

}  // namespace
}  // namespace pinlan
