/*
 * The fake account answers cloud calls in memory from fields that a test sets, while the scripted
 * server plays the local service on a real loopback socket, so a test can watch both sides of the
 * client. The server's one thread takes connections in turn; its replies, its record and its hold
 * flag are shared with the test thread under one mutex. Replies go out in the order queued, one
 * for each connection, so a test queues a reply before it starts the request. The process helpers
 * read /proc and therefore need Linux.
 */
#pragma once
// Test support for the local service client: a fake cloud account, a scripted loopback HTTP
// server, a peer that reaches the client's private members, and helpers to find the children.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <signal.h>

#include <arpa/inet.h>
#include <poll.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <sstream>
#include <deque>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cloud/desktop_service_error.h"
#include "platform/async/task.h"
#include "service/desktop_service.h"
#include "support/test_support/process_state.h"

namespace tavix {

// No member is locked, so a test has to set and read the fields on the thread that runs the
// client's tasks.
class FakeCloudAccount : public CloudAccount {
 public:
  struct Call {
    std::string path, method;
    std::optional<json::Json> body;
    QueryItems query;
  };

  // Both flags start false, and a test must set both before catalogSearch() or catalogPolicy()
  // gets past its check.
  bool configured_ = false;
  bool connected_ = false;
  bool sessionChecked_ = true;
  std::string revision_ = "R1";
  std::function<std::string()> revisionSource;  // when set, read on every call
  std::optional<std::string> url_;
  std::optional<std::string> subject_ = "subject-1";
  std::string accessToken_ = "ACCESS";
  int restores = 0;
  int tokenRequests = 0;
  std::vector<Call> calls;
  // The argument refers to the newest element of `calls`, so a reply function must not add to or
  // clear that vector while it still uses the argument.
  std::function<json::Json(const Call&)> reply = [](const Call&) { return json::Json::object(); };

  bool configured() const override { return configured_; }
  bool connected() const override { return connected_; }
  bool sessionChecked() const override { return sessionChecked_; }
  std::string sessionRevision() const override { return revisionSource ? revisionSource() : revision_; }
  std::optional<std::string> cloudAIURL() const override { return url_; }
  std::optional<std::string> accountSubject() const override { return subject_; }
  Task<void> restore() override {
    ++restores;
    sessionChecked_ = true;
    co_return;
  }
  Task<std::string> accessTokenForLocalService() override {
    // The token is given whatever connected_ says, so a count of zero shows that the caller itself
    // held back.
    ++tokenRequests;
    co_return accessToken_;
  }
  Task<json::Json> request(std::string path, std::string method, std::optional<json::Json> body,
                           QueryItems query) override {
    // Recorded before the reply is made, so a reply function that throws still leaves its call in
    // the record.
    calls.push_back({path, method, body, query});
    co_return reply(calls.back());
  }
  // The catalog's requests are recorded as calls like every other (the entity-tag revalidation is
  // the hosted account's own and is tested there).
  Task<CatalogSearchPage> catalogSearch(json::Json criteria) override {
    // Thrown ahead of request(), so a refused search leaves no entry in `calls`.
    if (!configured_ || !connected_) throw DesktopServiceError::backendUnavailable("Sign in to search Latest Jobs.");
    QueryItems query;
    query.emplace_back("criteria", criteria.dump());
    co_return json::decode<CatalogSearchPage>(
        co_await request("v1/jobs/catalog-search", "GET", std::nullopt, std::move(query)));
  }
  Task<CatalogSearchPolicy> catalogPolicy() override {
    if (!configured_ || !connected_) throw DesktopServiceError::backendUnavailable("Sign in to search Latest Jobs.");
    co_return json::decode<CatalogSearchPolicy>(co_await request("v1/jobs/search-policy", "GET", std::nullopt, QueryItems()));
  }
  // The list keeps only a weak pointer: the caller owns the subscription and ends it by dropping
  // the returned pointer.
  std::shared_ptr<void> observeConnected(std::function<void(bool)> onChange) override {
    auto holder = std::make_shared<std::function<void(bool)>>(std::move(onChange));
    observers_.push_back(holder);
    return holder;
  }
  // Publishes a new value of `connected` to the observers that are still subscribed.
  void setConnected(bool value) {
    connected_ = value;
    // connected_ is already updated here, so an observer that asks connected() sees the new value.
    // An observer must not subscribe another one from inside its call, because growing the vector
    // would invalidate this loop.
    for (auto& weak : observers_) {
      if (auto observer = weak.lock()) (*observer)(value);
    }
  }

 private:
  std::vector<std::weak_ptr<std::function<void(bool)>>> observers_;
};

// A loopback server that answers each connection with the next canned reply (raw bytes, sent as
// they are) and records what it was sent.
class ScriptedServer {
 public:
  struct Received {
    std::string head;  // request line and headers
    std::string body;
  };

  ScriptedServer();
  ~ScriptedServer();
  [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Queues a reply; `hangUp` closes the connection without writing anything else.
  void reply(std::string raw);
  void replyJson(int status, const std::string& body);
  [[nodiscard]] std::vector<Received> received();
  // While held, a request is read and recorded but its reply waits (and so does every later
  // connection, in the listening queue) until release().
  void hold();
  void release();

 private:
  void serve();
  int listener_ = -1;
  int port_ = 0;
  // Atomic because serve() tests it at the top of its loop without taking the mutex.
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::deque<std::string> replies_;
  std::vector<Received> received_;
  std::thread thread_;
};

// Reaches the private members that the tests exercise.
class DesktopServiceTestPeer {
 public:
  static Task<void> ensureLocalService(DesktopService& s) { return s.ensureLocalService(); }
  static Task<bool> healthCheck(DesktopService& s) { return s.healthCheck(); }
  template <typename T>
  static Task<T> request(DesktopService& s, std::string path, std::string method = "GET",
                         std::optional<json::Json> body = std::nullopt) {
    return s.request<T>(std::move(path), std::move(method), std::move(body));
  }
  static Task<void> syncCloudSession(DesktopService& s) { return s.syncCloudSession(); }
  // Returns a reference to the member itself; copy the pointer to keep hold of one particular
  // child.
  static const std::shared_ptr<ChildProcess>& process(DesktopService& s) { return s.process_; }
  static const std::string& token(DesktopService& s) { return s.token_; }
  static bool hasCloudSessionRefreshTask(DesktopService& s) { return s.cloudSessionRefreshTask_.has_value(); }
  static bool startInFlight(DesktopService& s) { return s.localServiceStartupTask_.has_value(); }
  static std::map<std::string, PipelineRun>& pendingTailoringRuns(DesktopService& s) { return s.pendingTailoringRuns; }
};

// The running children of this process whose command line runs the Corvane service.
[[nodiscard]] std::vector<pid_t> corvaneChildren();
// The NUL-separated entries of /proc/<pid>/<file> ("cmdline", "environ").
[[nodiscard]] std::vector<std::string> procEntries(pid_t pid, const char* file);

// Runs the main loop for `ms` milliseconds.
void pump(int ms);

using test::ProcStat;
using test::readProcStat;
using test::stopProcess;

// ---- definitions ----


inline ScriptedServer::ScriptedServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which makes the kernel pick a free one; getsockname() then reads back the
  // choice for url().
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  ::listen(listener_, 16);
  // Started last, because serve() uses listener_ at once. A client may connect before the thread
  // runs, since the connection waits in the listening queue.
  thread_ = std::thread([this] { serve(); });
}

inline ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that serve() cannot find the flag clear, miss the notification and
    // then sleep for good.
    stopping_ = true;
  }
  released_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  // The thread must be over before the descriptor is closed, or it could poll a number that has
  // been reused for something else.
  thread_.join();
  ::close(listener_);
}

inline void ScriptedServer::reply(std::string raw) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(raw));
}

inline void ScriptedServer::replyJson(int status, const std::string& body) {
  // The length is counted in bytes, as HTTP requires: a body of {} gives 2. "Connection: close"
  // matches serve(), which reads one request per connection.
  reply("HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

inline void ScriptedServer::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

inline void ScriptedServer::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

inline std::vector<ScriptedServer::Received> ScriptedServer::received() {
  std::lock_guard lock(mutex_);
  // A copy, so the caller can look through it while the server thread goes on recording.
  return received_;
}

inline void ScriptedServer::serve() {
  while (!stopping_) {
    pollfd watch{listener_, POLLIN, 0};
    // Wakes at least every 50 ms, so stopping_ is noticed even when nobody connects.
    if (::poll(&watch, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string data;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    // Stays zero without a Content-Length header, so such a request is complete at its blank line.
    std::size_t wanted = 0;
    while (true) {
      pollfd readable{client, POLLIN, 0};
      // A client that is silent for two seconds ends the reading; what has arrived is still
      // recorded and answered.
      if (::poll(&readable, 1, 2000) <= 0) break;
      const auto n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
      if (headEnd == std::string::npos) {
        headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
          // Header names may come in any case, so the search uses a lower-case copy and the
          // recorded head keeps its spelling.
          std::string lower = data.substr(0, headEnd);
          for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (auto at = lower.find("content-length:"); at != std::string::npos) {
            wanted = std::stoul(lower.substr(at + 15));
          }
        }
      }
      // With a head of 100 bytes and a body of 2, the request is complete at 106 bytes, the blank
      // line's 4 included.
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) break;
    }
    std::string answer;
    {
      std::unique_lock lock(mutex_);
      // Recorded before the wait, so a test can see a held request arrive. Without a blank line
      // everything counts as head.
      received_.push_back({data.substr(0, headEnd == std::string::npos ? data.size() : headEnd),
                           headEnd == std::string::npos ? "" : data.substr(headEnd + 4)});
      // Waiting gives up the mutex, so reply(), received() and release() still work. The reply is
      // picked afterwards, so one queued during the hold can answer this request.
      released_.wait(lock, [&] { return !held_ || stopping_; });
      if (!replies_.empty()) {
        answer = std::move(replies_.front());
        replies_.pop_front();
      }
    }
    std::size_t sent = 0;
    // A single write may take only part of the answer. With no reply queued the answer is empty
    // and the connection closes without a byte.
    while (sent < answer.size()) {
      const auto n = ::write(client, answer.data() + sent, answer.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
  }
}

inline std::vector<std::string> procEntries(pid_t pid, const char* file) {
  // If the file cannot be opened, for example because the process has gone, the result is an empty
  // list.
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> entries;
  std::string entry;
  for (char c : all.str()) {
    if (c == '\0') {
      // Empty entries are kept: the bytes a, NUL, NUL, b, NUL give "a", "" and "b".
      entries.push_back(entry);
      entry.clear();
    } else {
      entry += c;
    }
  }
  if (!entry.empty()) entries.push_back(entry);
  return entries;
}

inline std::vector<pid_t> corvaneChildren() {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    const pid_t pid = std::stoi(name);
    const auto stat = readProcStat(entry.path() / "stat");
    // Keeps direct children only, and passes over zombies, which have exited but not yet been
    // reaped.
    if (!stat || stat->parent != ::getpid() || stat->state == 'Z') continue;
    for (const auto& argument : procEntries(pid, "cmdline")) {
      if (argument.find("corvane.desktop_service") != std::string::npos) {
        children.push_back(pid);
        // One match is enough; going on could list the same process twice.
        break;
      }
    }
  }
  return children;
}

inline void pump(int ms) {
  // The time is a parameter, not a capture: a coroutine copies its parameters into its own frame,
  // while captures live in the lambda object, which may be gone when it resumes.
  blockOn([](int ms) -> Task<void> { co_await sleepFor(std::chrono::milliseconds(ms)); }(ms));
}

}  // namespace tavix
