// The Corvane stand-in as a child process for browser tests, started the way the application starts
// it (-S -c bootstrap with its source folder), on a free loopback port, with its data in a
// temporary folder; a DesktopService attached to it; stopped when the object goes away.
#pragma once

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/crypto/random.h"
#include "service/desktop_service.h"
#include "service/local_service_launch.h"
#include "service/service_test_support.h"
#include "support/browser/browser_harness.h"
#include "support/test_support/loopback_port.h"

namespace tavix::testing {

class CorvaneStandIn {
 public:
  // `environment`: more variables for its process, such as TAVIX_CLOUD_AI_URL, the cloud it asks
  // for the signed-in account's applicant. `cloud`: the client's cloud account (none configured
  // when not given).
  explicit CorvaneStandIn(const std::vector<std::pair<std::string, std::string>>& extraEnvironment = {},
                          std::shared_ptr<CloudAccount> cloud = nullptr) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-standin-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder for the stand-in");
    data_ = pattern;
    DesktopService::Options options;
    options.cloud = cloud ? std::move(cloud) : std::make_shared<FakeCloudAccount>();
    options.unitTestHost = true;
    try {
      // A port found free may be taken by another program before the child binds it: the stand-in
      // then exits with the port-taken status and is started again on another.
      for (int attempt = 0; attempt < 8; ++attempt) {
        port_ = freeLoopbackPort();
        token_ = crypto::randomUuid();
        launch(extraEnvironment);
        service_ = DesktopService::create(url(), token_, options);
        if (waitUntilHealthy()) return;
      }
      throw std::runtime_error("the Corvane stand-in found its port taken each time it started");
    } catch (...) {
      // No destructor runs for an object whose constructor throws.
      stop();
      std::error_code ignored;
      std::filesystem::remove_all(data_, ignored);
      throw;
    }
  }
  ~CorvaneStandIn() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(data_, ignored);
  }
  CorvaneStandIn(const CorvaneStandIn&) = delete;
  CorvaneStandIn& operator=(const CorvaneStandIn&) = delete;

  [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] const std::string& token() const { return token_; }
  [[nodiscard]] const std::shared_ptr<DesktopService>& service() const { return service_; }
  // Holds every request unanswered until resume() (the stand-in's process stops; the kernel still
  // accepts connections).
  void pause() const { ::kill(pid_, SIGSTOP); }
  void resume() const { ::kill(pid_, SIGCONT); }

  // The events the stand-in recorded for a preparation run, oldest first.
  [[nodiscard]] std::vector<nlohmann::json> runEvents(const std::string& runID) const {
    std::vector<nlohmann::json> events;
    std::ifstream log(data_ / "application-reviews" / "desktop-v2" / "Tavix" / (runID + ".events.jsonl"));
    for (std::string line; std::getline(log, line);) {
      if (!line.empty()) events.push_back(nlohmann::json::parse(line));
    }
    return events;
  }

  // The stand-in's own record of a preparation run (null when it has none).
  [[nodiscard]] nlohmann::json runRecord(const std::string& runID) const {
    std::ifstream file(data_ / "application-reviews" / "desktop-v2" / "Tavix" / (runID + ".json"));
    if (!file) return nullptr;
    return nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  }

  // Saves `answer` to `question` in the account's Context, as the user saves an answer there; the
  // stand-in's next plan answers from it. Written whole and renamed into place, so the stand-in
  // never reads half of it.
  void saveContextAnswer(const std::string& question, const std::string& answer) {
    nlohmann::json saved = contextAnswers();  // with those the application saved through the stand-in
    saved.push_back({{"question", question}, {"answer", answer}});
    const std::filesystem::path file = data_ / "standin" / "saved-answers.json";
    const std::filesystem::path written = data_ / "standin" / ".saved-answers.json.writing";
    std::filesystem::create_directories(file.parent_path());
    {
      std::ofstream out(written, std::ios::trunc);
      out << nlohmann::json{{"answers", saved}}.dump();
      if (!out) throw std::runtime_error("cannot write the stand-in's saved answers");
    }
    std::filesystem::rename(written, file);
  }

  // The answers saved in the account's Context, as the stand-in keeps them: [{"question", "answer"}].
  [[nodiscard]] nlohmann::json contextAnswers() const {
    std::ifstream file(data_ / "standin" / "saved-answers.json");
    if (!file) return nlohmann::json::array();
    const nlohmann::json kept = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    return kept.is_object() && kept.contains("answers") ? kept["answers"] : nlohmann::json::array();
  }

  // The bodies of the plan requests the stand-in answered, oldest first.
  [[nodiscard]] std::vector<nlohmann::json> planRequests() const {
    std::vector<nlohmann::json> bodies;
    std::ifstream log(data_ / "standin" / "plan-requests.jsonl");
    for (std::string line; std::getline(log, line);) {
      if (!line.empty()) bodies.push_back(nlohmann::json::parse(line));
    }
    return bodies;
  }

 private:
  void launch(const std::vector<std::pair<std::string, std::string>>& extraEnvironment) {
    const std::string runtime = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime";
    const std::string source = runtime + "/src";
    const char* bootstrap =
        "import runpy,sys; source=sys.argv.pop(1); packages=sys.argv.pop(1); sys.path[:0]=[source,packages]; "
        "runpy.run_module('corvane.desktop_service', run_name='__main__')";
    // The system interpreter when there is one: a version-manager shim on PATH can take seconds to start.
    const char* python = g_file_test("/usr/bin/python3", G_FILE_TEST_IS_EXECUTABLE) ? "/usr/bin/python3" : "python3";
    const std::string port = std::to_string(port_);
    const std::string parent = std::to_string(::getpid());
    const std::string packages = runtime + "/.venv/lib/python3/site-packages";
    const char* argv[] = {python, "-S", "-c", bootstrap, source.c_str(), packages.c_str(), "--port", port.c_str(),
                          "--token", token_.c_str(), "--parent-pid", parent.c_str(), nullptr};
    gchar** environment = g_get_environ();
    environment = g_environ_setenv(environment, "CORVANE_DIR", data_.c_str(), TRUE);
    environment = g_environ_setenv(environment, "CORVANE_RELEASE", "test-release", TRUE);
    environment = g_environ_unsetenv(environment, "PYTHONPATH");
    for (const auto& [name, value] : extraEnvironment) {
      environment = g_environ_setenv(environment, name.c_str(), value.c_str(), TRUE);
    }
    GError* error = nullptr;
    const bool started = g_spawn_async(
        runtime.c_str(), const_cast<char**>(argv), environment,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
        nullptr, nullptr, &pid_, &error);
    g_strfreev(environment);
    if (!started) {
      std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("cannot start the Corvane stand-in: " + message);
    }
  }

  // True once the child answers its health check; false when it exited because its port was
  // taken. Throws when it exited otherwise or did not answer in time.
  bool waitUntilHealthy() {
    const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        g_spawn_close_pid(pid_);
        pid_ = 0;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kServicePortTakenExit) return false;
        throw std::runtime_error("the Corvane stand-in exited during its start");
      }
      try {
        if (blockOn(DesktopServiceTestPeer::healthCheck(*service_))) return true;
      } catch (...) {
        // Not listening yet.
      }
      runMainLoopUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    stop();
    throw std::runtime_error("the Corvane stand-in did not start");
  }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGCONT);
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      g_spawn_close_pid(pid_);
      pid_ = 0;
    }
  }

  std::filesystem::path data_;
  int port_ = 0;
  std::string token_;
  GPid pid_ = 0;
  std::shared_ptr<DesktopService> service_;
};

}  // namespace tavix::testing
