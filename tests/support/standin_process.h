// The platform stand-in (tools/standin/standin.py) run as a child process for a test.
//
// Starting the interpreter costs about half a second, more than most tests take, so the tests
// that only need *a* stand-in share one per test program run: shared() starts it on first use
// and stops it when the program exits. Between tests, reset() gives back a fresh one (empty log,
// no faults), which is all a new process would give.
//
// The constructor starts the interpreter named by PINLAN_PYTHON (default "python3") on the
// stand-in with "--port 0" and waits up to 10 s for its "standin listening" line; if the line
// does not come, the test gets a failure saying why and running() is false. The destructor
// stops the child with SIGTERM, or SIGKILL after 3 s, and reaps it.
//
// When PINLAN_TEST_STANDIN is set to "http://127.0.0.1:PORT", no child is started: every
// StandinProcess is that running stand-in, reset by the constructor as a new one would be. A
// Windows test program can only work this way (./build-windows test starts the stand-in on the
// Linux side); the tests that use it must then not run side by side.
//
// get() and the control helpers talk plain libcurl, independent of the program's own HTTP code.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pinlan::test {

class StandinChild;

struct StandinReply {
  bool transferred = false;  // libcurl read a complete answer
  long status = 0;           // HTTP status, 0 when no answer came
  std::string headers;       // the header block as received, lines ending in "\r\n"
  std::string body;
};

class StandinProcess {
 public:
  StandinProcess();
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  // The one stand-in of this test program run, started on the first call. If that start failed,
  // every later call gets the same stand-in with running() false; it is not tried again.
  static StandinProcess& shared();

  bool running() const { return port_ != 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:PORT", no trailing slash; empty when the start failed.
  const std::string& baseUrl() const { return baseUrl_; }

  // GET baseUrl() + path (path starts with "/"), with optional extra header lines such as
  // "Range: bytes=10-". Times out after 10 s.
  StandinReply get(std::string_view path, const std::vector<std::string>& extraHeaders = {}) const;

  // The JSON of /_standin/log: {"gateway": [...], "others": [...], "counts": {...}, "faults": {...}}.
  std::string log() const;
  // Empties the log and clears every fault. False (and a test failure) if the stand-in refused.
  bool reset() const;
  // Sets the fault switch `name` ("none" clears all); `value` is percent-encoded here; an empty
  // `method` applies the fault to every gateway method. False (and a test failure) if refused.
  bool fault(std::string_view name, std::string_view value = {}, std::string_view method = {}) const;

 private:
  std::unique_ptr<StandinChild> child_;  // none for an outside stand-in
  int port_ = 0;
  std::string baseUrl_;
};

}  // namespace pinlan::test
