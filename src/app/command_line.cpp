/*
 * Decides from the arguments alone whether the program starts or prints one answer and exits, with
 * help or version text on standard output, or a refusal with status 2 on standard error.
 */
#include "app/command_line.h"

namespace pinlan {

namespace {

constexpr std::string_view kUsage =
    "Usage: pinlan [--help | --version]\n"
    "Searches the Taobao affiliate programme and shows the results in a window.\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "Settings live beside the program when its folder is the user's to write, else in\n"
    "$XDG_CONFIG_HOME/pinlan (~/.config/pinlan). The PINLAN_* variables (PINLAN_GATEWAY_URL,\n"
    "PINLAN_NOTICE_URL, ...) point the program at other servers.\n";

// The argument as it is echoed back: a control byte in it would break the one line.
std::string printable(std::string_view argument) {
  std::string shown(argument);
  // Only bytes below 0x20 and DEL become '?'; bytes of 0x80 or more pass unchanged.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

}  // namespace

CommandLineAnswer answerCommandLine(std::span<const std::string_view> arguments,
                                    std::string_view version) {
  CommandLineAnswer answer;
  for (const std::string_view argument : arguments) {
    if (argument == "--version" || argument == "--help") {
      // Once one answer is chosen, a later "--help" or "--version" is passed over, so "--help
      // --version" prints the usage.
      if (!answer.run) continue;
      answer.run = false;
      answer.output = argument == "--help" ? std::string(kUsage)
                                           : "pinlan " + std::string(version) + "\n";
      continue;
    }
    // An unknown argument returns at once, discarding any help or version text already chosen.
    return {.run = false,
            .output = "pinlan: unknown argument '" + printable(argument) +
                      "' (see pinlan --help)\n",
            .toStandardError = true,
            .exitStatus = 2};
  }
  return answer;
}

}  // namespace pinlan
