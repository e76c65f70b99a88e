// What the program answers on its command line. It takes no arguments of its own but the two a
// packaged program is expected to answer; main() asks here before the toolkit starts, so these
// answers need no window and no display.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pinlan {

struct CommandLineAnswer {
  bool run = true;         // no arguments: start the program; the fields below are then unused
  std::string output;      // the whole text to print, ending in a newline
  bool toStandardError = false;
  int exitStatus = 0;
};

// `arguments` without the program's name. "--version" prints "pinlan <version>", "--help" a short
// usage, both to standard output with status 0 (the first of them wins when both are given).
// Any other argument, anywhere, is refused with one line on standard error and status 2, so a
// mistyped option never starts the program as if nothing had been said.
CommandLineAnswer answerCommandLine(std::span<const std::string_view> arguments,
                                    std::string_view version);

}  // namespace pinlan
