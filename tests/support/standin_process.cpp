#include "support/standin_process.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/platform/standin_child.h"

namespace pinlan::test {

namespace {

constexpr std::string_view kOutsidePrefix = "http://127.0.0.1:";

// The write callback for both body and headers. Returning the full count tells libcurl that every
// byte was taken; a smaller count would abort the transfer.
size_t appendTo(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::string escaped(std::string_view value) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  // A null result from the escape call becomes an empty string.
  char* out = curl_easy_escape(curl.get(), value.data(), static_cast<int>(value.size()));
  std::string result = out != nullptr ? out : "";
  curl_free(out);
  return result;
}

// The port of PINLAN_TEST_STANDIN; 0 when the variable is unset or empty, -1 when it names
// anything but a port on 127.0.0.1 (the tests talk to no other host).
int outsidePort() {
  const char* value = std::getenv("PINLAN_TEST_STANDIN");
  if (value == nullptr || *value == '\0') return 0;
  const std::string_view url = value;
  if (!url.starts_with(kOutsidePrefix)) return -1;
  const std::string digits(url.substr(kOutsidePrefix.size()));
  // Only one to five digits pass, so atoi cannot overflow. For example, "8080" gives 8080, "99999"
  // passes here but is rejected below as over 65535, and "80x" fails here.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int port = std::atoi(digits.c_str());
  return port > 0 && port < 65536 ? port : -1;
}

}  // namespace

StandinProcess::StandinProcess() {
  curl_global_init(CURL_GLOBAL_DEFAULT);  // reference-counted; the destructor does not undo it

  if (const int outside = outsidePort(); outside != 0) {
    if (outside < 0) {
      ADD_FAILURE() << "PINLAN_TEST_STANDIN must be http://127.0.0.1:PORT, not \""
                    << std::getenv("PINLAN_TEST_STANDIN") << "\"";
      return;
    }
    port_ = outside;
    baseUrl_ = std::string(kOutsidePrefix) + std::to_string(port_);
    // What a fresh process would be: no log, no faults. A stand-in that does not answer is no
    // stand-in.
    if (!reset()) {
      ADD_FAILURE() << "the stand-in of PINLAN_TEST_STANDIN (" << baseUrl_ << ") does not answer";
      // Clearing both makes running() false and baseUrl() empty, just as after a failed child
      // start.
      port_ = 0;
      baseUrl_.clear();
    }
    return;
  }

  const char* python = std::getenv("PINLAN_PYTHON");
  // An empty PINLAN_PYTHON counts as unset.
  const std::string interpreter = (python != nullptr && *python != '\0') ? python : "python3";
  const std::string script = std::string(PINLAN_SOURCE_DIR) + "/tools/standin/standin.py";
  std::string problem;
  child_ = StandinChild::start(interpreter, script, port_, problem);
  if (!child_) {
    // Cleared here as well, so running() stays false whatever start left in it.
    port_ = 0;
    ADD_FAILURE() << "stand-in (" << interpreter << " " << script << "): " << problem;
    return;
  }
  baseUrl_ = std::string(kOutsidePrefix) + std::to_string(port_);
}

StandinProcess& StandinProcess::shared() {
  // Destroyed after main returns, so the child is stopped and reaped even when a suite ends early.
  static StandinProcess standin;
  return standin;
}

StandinProcess::~StandinProcess() = default;

StandinReply StandinProcess::get(std::string_view path, const std::vector<std::string>& extraHeaders) const {
  StandinReply reply;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl || !running()) return reply;
  const std::string url = baseUrl_ + std::string(path);
  curl_slist* headers = nullptr;
  for (const std::string& h : extraHeaders) headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  // NOSIGNAL keeps libcurl from using signals for its time-out, since the test process has several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendTo);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, appendTo);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply.headers);
  reply.transferred = curl_easy_perform(curl.get()) == CURLE_OK;
  // The status is read even after a failed transfer; it stays 0 when no answer came.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  // The header list must outlive curl_easy_perform, so it is freed only afterwards.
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
  // An empty value or method is left out of the query. Each part is percent-encoded, so a value "a
  // b" becomes "a%20b".
  if (!value.empty()) path += "&value=" + escaped(value);
  if (!method.empty()) path += "&method=" + escaped(method);
  const StandinReply reply = get(path);
  if (reply.status != 200) ADD_FAILURE() << "stand-in fault " << name << " refused: " << reply.body;
  return reply.status == 200;
}

}  // namespace pinlan::test
