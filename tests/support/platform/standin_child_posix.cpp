#include "support/platform/standin_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace pinlan::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kReady = "standin listening http://127.0.0.1:";

std::string describeExit(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

// The child's first line, or an explanation of why it did not come within the deadline.
bool readReadyLine(int fd, std::string& line, std::string& problem) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string received;
  while (received.find('\n') == std::string::npos) {
    // The remaining time is worked out again on each round, so retries after EINTR or after part
    // of a line never stretch the 10 s total.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      problem = "no \"standin listening\" line within 10 s (got \"" + received + "\")";
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A poll time-out goes back to the deadline check, which then reports the failure.
    if (ready <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A count of 0 is end of file: the child closed its stdout, or exited, before a whole line
    // came.
    if (n <= 0) {
      problem = "the stand-in closed its output before it was ready";
      return false;
    }
    received.append(buffer, static_cast<size_t>(n));
  }
  line = received.substr(0, received.find('\n'));
  return true;
}

// Asks the child to stop, insists after `grace`, reaps it and tells how it ended.
std::string stopChild(pid_t pid, std::chrono::milliseconds grace) {
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + grace;
  int status = 0;
  pid_t done = 0;
  // WNOHANG checks every 20 ms. A grace of 0 makes exactly one check and then goes straight to
  // SIGKILL.
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    done = waitpid(pid, &status, 0);
  }
  return done == pid ? describeExit(status) : "vanished";
}

class PosixStandinChild : public StandinChild {
 public:
  PosixStandinChild(pid_t pid, int outFd) : pid_(pid), outFd_(outFd) {}
  ~PosixStandinChild() override {
    stopChild(pid_, std::chrono::seconds(3));
    // Kept open until now: the child must never meet a closed stdout.
    close(outFd_);
  }

 private:
  pid_t pid_;
  int outFd_;
};

}  // namespace

std::unique_ptr<StandinChild> StandinChild::start(const std::string& interpreter, const std::string& script,
                                                  int& port, std::string& problem) {
  port = 0;
  std::string program = interpreter;
  std::string scriptArg = script;
  std::string portOption = "--port";
  std::string portValue = "0";
  // posix_spawnp takes non-const char*, so each argument is copied into a std::string that
  // outlives the spawn.
  char* argv[] = {program.data(), scriptArg.data(), portOption.data(), portValue.data(), nullptr};

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    problem = std::string("pipe failed: ") + std::strerror(errno);
    return nullptr;
  }
  // posix_spawn rather than a bare fork: the test process has threads, and the child must not
  // inherit their sockets (a listening socket kept open by the child would outlive its server).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The descriptor dup2 makes does not carry the pipe's close-on-exec flag, so the write end
  // survives in the child as fd 1.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // Every descriptor from 3 up is closed in the child, so no socket of another thread reaches it,
  // even one without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read sees end of file once the child's stdout closes.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    problem = "cannot start " + interpreter + ": " + std::strerror(spawned);
    return nullptr;
  }

  std::string line;
  if (readReadyLine(out[0], line, problem) &&
      (line.compare(0, kReady.size(), kReady) != 0 || std::atoi(line.c_str() + kReady.size()) <= 0)) {
    problem = "unexpected first line \"" + line + "\"";
  }
  // Relies on `problem` arriving empty: this one check covers both a failed read and a wrong line.
  if (!problem.empty()) {
    problem += "; it " + stopChild(pid, std::chrono::milliseconds(0));
    close(out[0]);
    return nullptr;
  }
  port = std::atoi(line.c_str() + kReady.size());
  return std::make_unique<PosixStandinChild>(pid, out[0]);
}

}  // namespace pinlan::test
