// Test support of the cloud suites: the cloud stand-in started on a free loopback port, and a
// small blocking HTTP helper for its test hooks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <glib.h>
#include <nlohmann/json.hpp>

namespace tavix::test {

// The account the suites sign in with, and the service address the sessions and leases are kept for.
inline constexpr const char* kEmail = "ada@example.com";
inline constexpr const char* kPassword = "correct horse";
inline constexpr const char* kAccount = "https://api.example.com/";

// A temporary folder removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/tavix-cloud-test.XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct HttpReply {
  int status = 0;
  nlohmann::json body;
};

// One blocking request to 127.0.0.1:`port` (HTTP/1.0, so the server closes the connection) whose
// body is `payload` of the type `contentType`, with `bearer` as its access token when one is given.
inline HttpReply httpSend(int port, const std::string& method, const std::string& path, const std::string& payload,
                          const std::string& contentType, const std::string& bearer = "") {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("cannot reach the cloud stand-in");
  }
  std::string request = method + " /" + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType + "\r\n" +
                        (bearer.empty() ? "" : "Authorization: Bearer " + bearer + "\r\n") +
                        "Content-Length: " + std::to_string(payload.size()) + "\r\n\r\n" + payload;
  for (size_t sent = 0; sent < request.size();) {
    const auto n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string response;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<size_t>(n));
  close(fd);
  HttpReply reply;
  if (response.size() > 12) reply.status = std::atoi(response.c_str() + 9);
  const auto split = response.find("\r\n\r\n");
  if (split != std::string::npos && split + 4 < response.size()) {
    reply.body = nlohmann::json::parse(response.substr(split + 4), nullptr, false);
  }
  return reply;
}

// One blocking JSON request to 127.0.0.1:`port`; `body` null sends none.
inline HttpReply httpCall(int port, const std::string& method, const std::string& path,
                          const nlohmann::json& body = nullptr, const std::string& bearer = "") {
  return httpSend(port, method, path, body.is_null() ? "" : body.dump(), "application/json", bearer);
}

// The cloud stand-in as a child process with its test hooks, on a free loopback port, with its
// data in a temporary folder. Stopped when the object goes away.
class CloudStandIn {
 public:
  CloudStandIn() {
    const std::string server = std::string(TAVIX_SOURCE_DIR) + "/standins/cloud/server.py";
    const std::string data = data_.path().string();
    // The system interpreter when there is one: a version-manager shim on PATH can take seconds to start.
    const char* python = g_file_test("/usr/bin/python3", G_FILE_TEST_IS_EXECUTABLE) ? "/usr/bin/python3" : "python3";
    const char* argv[] = {python, server.c_str(), "--port", "0", "--data", data.c_str(), "--test-hooks", nullptr};
    GError* error = nullptr;
    gint out = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                           G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &pid_, nullptr, &out, nullptr, &error)) {
      std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("cannot start the cloud stand-in: " + message);
    }
    FILE* stream = fdopen(out, "r");
    char line[128] = {};
    if (!stream || !fgets(line, sizeof line, stream) || std::string_view(line).substr(0, 10) != "LISTENING ") {
      if (stream) fclose(stream);
      stop();
      throw std::runtime_error("the cloud stand-in did not start");
    }
    fclose(stream);
    port_ = std::atoi(line + 10);
  }
  ~CloudStandIn() { stop(); }
  CloudStandIn(const CloudStandIn&) = delete;
  CloudStandIn& operator=(const CloudStandIn&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string api() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  [[nodiscard]] const std::filesystem::path& dataFolder() const { return data_.path(); }

  HttpReply call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr,
                 const std::string& bearer = "") const {
    return httpCall(port_, method, path, body, bearer);
  }
  void configure(const nlohmann::json& settings) const { call("POST", "test/config", settings); }
  // Answers the next `count` requests of `path` with `status` and `body`.
  void inject(const std::string& path, int status, int count, const nlohmann::json& body = nlohmann::json::object()) const {
    call("POST", "test/faults", {{"path", path}, {"status", status}, {"count", count}, {"body", body}});
  }
  [[nodiscard]] int requests(const std::string& methodAndPath) const {
    const auto stats = call("GET", "test/stats").body;
    return stats["requests"].value(methodAndPath, 0);
  }
  [[nodiscard]] std::string latestCode(const std::string& email) const {
    const auto reply = call("GET", "test/code?email=" + email).body;
    return reply["code"].is_string() ? reply["code"].get<std::string>() : "";
  }
  // A verified account, made through sign-up and the e-mail code.
  void createAccount(const std::string& email, const std::string& password) const {
    call("POST", "v1/auth/sign-up", {{"email", email}, {"password", password}});
    call("POST", "v1/auth/verify-email", {{"email", email}, {"code", latestCode(email)}});
  }

 private:
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      g_spawn_close_pid(pid_);
      pid_ = 0;
    }
  }
  TempFolder data_;
  GPid pid_ = 0;
  int port_ = 0;
};

}  // namespace tavix::test
