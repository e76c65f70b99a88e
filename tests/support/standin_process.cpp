#include "support/standin_process.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

extern char** environ;

namespace pinlan::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kReady = "standin listening http://127.0.0.1:";

size_t appendTo(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::string escaped(std::string_view value) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  char* out = curl_easy_escape(curl.get(), value.data(), static_cast<int>(value.size()));
  std::string result = out != nullptr ? out : "";
  curl_free(out);
  return result;
}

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
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      problem = "no \"standin listening\" line within 10 s (got \"" + received + "\")";
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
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
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    done = waitpid(pid, &status, 0);
  }
  return done == pid ? describeExit(status) : "vanished";
}

}  // namespace

StandinProcess::StandinProcess() {
  curl_global_init(CURL_GLOBAL_DEFAULT);  // reference-counted; the destructor does not undo it

  const char* python = std::getenv("PINLAN_PYTHON");
  std::string interpreter = (python != nullptr && *python != '\0') ? python : "python3";
  std::string script = std::string(PINLAN_SOURCE_DIR) + "/tools/standin/standin.py";
  std::string portOption = "--port";
  std::string portValue = "0";
  char* argv[] = {interpreter.data(), script.data(), portOption.data(), portValue.data(), nullptr};

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "stand-in: pipe failed: " << std::strerror(errno);
    return;
  }
  // posix_spawn rather than a bare fork: the test process has threads, and the child must not
  // inherit their sockets (a listening socket kept open by the child would outlive its server).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const int spawned = posix_spawnp(&pid_, interpreter.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  outFd_ = out[0];
  if (spawned != 0) {
    pid_ = -1;
    ADD_FAILURE() << "stand-in: cannot start " << interpreter << ": " << std::strerror(spawned);
    return;
  }

  std::string line;
  std::string problem;
  if (readReadyLine(outFd_, line, problem) &&
      (line.compare(0, kReady.size(), kReady) != 0 || std::atoi(line.c_str() + kReady.size()) <= 0)) {
    problem = "unexpected first line \"" + line + "\"";
  }
  if (!problem.empty()) {
    const std::string ending = stopChild(pid_, std::chrono::milliseconds(0));
    pid_ = -1;
    ADD_FAILURE() << "stand-in (" << interpreter << " " << script << "): " << problem << "; it " << ending;
    return;
  }
  port_ = std::atoi(line.c_str() + kReady.size());
  baseUrl_ = "http://127.0.0.1:" + std::to_string(port_);
}

StandinProcess& StandinProcess::shared() {
  // Destroyed after main returns, so the child is stopped and reaped even when a suite ends early.
  static StandinProcess standin;
  return standin;
}

StandinProcess::~StandinProcess() {
  if (pid_ > 0) stopChild(pid_, std::chrono::seconds(3));
  // Kept open until now: the child must never meet a closed stdout.
  if (outFd_ >= 0) close(outFd_);
}

StandinReply StandinProcess::get(std::string_view path, const std::vector<std::string>& extraHeaders) const {
  StandinReply reply;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl || !running()) return reply;
  const std::string url = baseUrl_ + std::string(path);
  curl_slist* headers = nullptr;
  for (const std::string& h : extraHeaders) headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendTo);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, appendTo);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply.headers);
  reply.transferred = curl_easy_perform(curl.get()) == CURLE_OK;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(headers);
  return reply;
}

std::string StandinProcess::log() const { return get("/_standin/log").body; }

bool StandinProcess::reset() const {
  const StandinReply reply = get("/_standin/reset");
  if (reply.status != 200) ADD_FAILURE() << "stand-in reset refused: " << reply.status << " " << reply.body;
  return reply.status == 200;
}

bool StandinProcess::fault(std::string_view name, std::string_view value, std::string_view method) const {
  std::string path = "/_standin/fault?name=" + escaped(name);
  if (!value.empty()) path += "&value=" + escaped(value);
  if (!method.empty()) path += "&method=" + escaped(method);
  const StandinReply reply = get(path);
  if (reply.status != 200) ADD_FAILURE() << "stand-in fault " << name << " refused: " << reply.body;
  return reply.status == 200;
}

}  // namespace pinlan::test
