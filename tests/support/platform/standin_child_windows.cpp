#include "support/platform/standin_child.h"

namespace pinlan::test {

// The stand-in is a Python program of the Linux side; a Windows test program under Wine cannot
// start it, and ./build-windows starts it before the tests instead.
std::unique_ptr<StandinChild> StandinChild::start(const std::string&, const std::string&, int& port,
                                                  std::string& problem) {
  port = 0;
  problem = "a Windows test program does not start the stand-in itself: set PINLAN_TEST_STANDIN="
            "http://127.0.0.1:PORT to a running one (./build-windows test does)";
  return nullptr;
}

}  // namespace pinlan::test
