// The stand-in as a child process of the test program. Only where a test program can start the
// interpreter itself (Linux); on Windows the stand-in runs outside and is named by
// PINLAN_TEST_STANDIN (see standin_process.h).
#pragma once

#include <memory>
#include <string>

namespace pinlan::test {

class StandinChild {
 public:
  // Starts `interpreter` on `script` with "--port 0" and waits up to 10 s for its first line,
  // "standin listening http://127.0.0.1:PORT". On failure, the port is 0 and `problem` says why.
  static std::unique_ptr<StandinChild> start(const std::string& interpreter, const std::string& script,
                                             int& port, std::string& problem);
  // Stops the child (SIGTERM, SIGKILL after 3 s) and reaps it.
  virtual ~StandinChild() = default;
};

}  // namespace pinlan::test
