// The installed application: the build's install rules put into a temporary prefix (through
// DESTDIR, with a prefix other than the configured one), then the installed program is started
// under the test display and must reach its window with the resources it found under that prefix,
// and the web-process extension installed where that program looks for it must answer a page call.
#include <gtest/gtest.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/bundle/install_location.h"
#include "support/browser/browser_harness.h"
#include "support/test_support/temporary_folder.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string quoted(const std::string& text) {
  gchar* quoted = g_shell_quote(text.c_str());
  std::string result(quoted);
  g_free(quoted);
  return result;
}

// Runs a shell command line; gives its exit status, its output in `log`.
int runCommand(const std::string& command, const fs::path& log) {
  const int status = std::system((command + " > " + quoted(log.string()) + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Restores an environment variable when it goes out of scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class InstalledProgram : public testing::TemporaryFolderTest {
 protected:
  // Not the configured prefix: what the program finds must follow where it was put.
  static constexpr const char* kPrefix = "/opt/tavix-install-check";

  InstalledProgram() : TemporaryFolderTest("tavix-install") {}

  void SetUp() override {
    TemporaryFolderTest::SetUp();
    // What a development run leaves beside the bundle in the build tree must not be installed.
    developmentBundle_ = fs::path(TAVIX_BINARY_DIR) / "resources" / "install-check-development";
    fs::create_directories(developmentBundle_);
    std::ofstream(developmentBundle_ / "Info.json") << R"({"TavixDevelopmentHTTPProxy": "http://127.0.0.1:9"})";

    stage_ = root_ / "stage";
    const std::string command = "DESTDIR=" + quoted(stage_.string()) + " cmake --install " +
                                quoted(TAVIX_BINARY_DIR) + " --prefix " + kPrefix;
    ASSERT_EQ(runCommand(command, root_ / "install.log"), 0) << readText(root_ / "install.log");
    prefix_ = stage_ / fs::path(kPrefix).relative_path();
    program_ = prefix_ / "bin" / "tavix";
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(developmentBundle_, ignored);
    TemporaryFolderTest::TearDown();
  }

  fs::path developmentBundle_;
  fs::path stage_;
  fs::path prefix_;
  fs::path program_;
};

// Tests that the install puts every file where the installed program looks, and only the listed
// bundle files: no development bundle and no proxy address.
TEST_F(InstalledProgram, InstallsTheProgramItsExtensionResourcesAndDesktopFiles) {
  ASSERT_TRUE(fs::is_regular_file(program_));
  EXPECT_EQ(install_location::prefixOf(program_), prefix_);
  const fs::path resources = install_location::resourcesFolder(prefix_);
  const fs::path extensions = install_location::webExtensionFolder(prefix_);
  EXPECT_TRUE(fs::is_regular_file(extensions / "libtavix_webext.so")) << extensions;

  std::set<std::string> bundleFiles;
  for (const auto& entry : fs::recursive_directory_iterator(resources)) {
    bundleFiles.insert(fs::relative(entry.path(), resources).string());
  }
  EXPECT_EQ(bundleFiles, (std::set<std::string>{"HostedConfiguration.json", "Info.json"}));
  const auto info = nlohmann::json::parse(readText(resources / "Info.json"));
  EXPECT_EQ(info.value("CFBundleIdentifier", ""), "com.tavix.app");
  EXPECT_FALSE(info.contains("TavixDevelopmentHTTPProxy"));

  EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/applications/com.tavix.app.desktop"));
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/icons/hicolor/scalable/apps/com.tavix.app.svg"));
  const fs::path metainfo = prefix_ / "share/metainfo/com.tavix.app.metainfo.xml";
  ASSERT_TRUE(fs::is_regular_file(metainfo));
  EXPECT_EQ(readText(metainfo).find('@'), std::string::npos) << "every placeholder is filled in";
  const std::string desktop = readText(prefix_ / "share/applications/com.tavix.app.desktop");
  EXPECT_NE(desktop.find("\nExec=tavix\n"), std::string::npos) << desktop;
}

// Tests that the installed program, started on its own with a fresh home, reads the resources
// installed under its prefix and reaches its window (the sign-in, as no account is signed in), and
// that a page in its own web context reports its frames through the extension it installed.
TEST_F(InstalledProgram, StartsAndDrawsItsWindow) {
  const fs::path home = root_ / "home";
  for (const char* folder : {"", "/config", "/data", "/cache", "/state"}) fs::create_directories(home.string() + folder);
  const fs::path trace = root_ / "startup.trace";
  const fs::path log = root_ / "program.log";
  // A bus of its own: a second instance on the tests' session bus would only present the first.
  const std::string command = "exec env -u TAVIX_BUNDLE_DIR -u TAVIX_WEBEXT_DIR -u TAVIX_UNDER_TEST HOME=" +
                              quoted(home.string()) + " XDG_CONFIG_HOME=" + quoted((home / "config").string()) +
                              " XDG_DATA_HOME=" + quoted((home / "data").string()) +
                              " XDG_CACHE_HOME=" + quoted((home / "cache").string()) +
                              " XDG_STATE_HOME=" + quoted((home / "state").string()) +
                              " TAVIX_STARTUP_TRACE=" + quoted(trace.string()) + " dbus-run-session -- " +
                              quoted(program_.string()) + " > " + quoted(log.string()) + " 2>&1";
  GPid pid = 0;
  GError* error = nullptr;
  const gchar* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  // A process group of its own, so that the program, its bus and WebKit's processes stop together.
  const GSpawnChildSetupFunc ownGroup = [](gpointer) { ::setpgid(0, 0); };
  ASSERT_TRUE(g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, ownGroup, nullptr,
                            &pid, &error))
      << (error ? error->message : "");
  std::optional<int> exitStatus;
  const guint watch = g_child_watch_add(
      pid, [](GPid, gint status, gpointer data) { *static_cast<std::optional<int>*>(data) = status; }, &exitStatus);

  auto marked = [&](const char* event) { return readText(trace).find(event) != std::string::npos; };
  const bool drawn = testing::runMainLoopUntil(
      [&] { return exitStatus.has_value() || (marked("first-frame") && marked("frame-bridge")); }, 120s);
  const bool stillRunning = !exitStatus.has_value();
  if (stillRunning) {
    ::kill(-pid, SIGTERM);
    testing::runMainLoopUntil([&] { return exitStatus.has_value(); }, 30s);
  }
  if (!exitStatus) g_source_remove(watch);
  g_spawn_close_pid(pid);

  const std::string output = readText(log);
  EXPECT_TRUE(drawn && stillRunning) << "the installed program drew no window or its frame bridge never answered "
                                       << "(marks: " << readText(trace) << "); its output:\n" << output;
  EXPECT_EQ(output.find("Application bundle:"), std::string::npos) << "it did not find its resources:\n" << output;
}

// Tests that the web-process extension, loaded from the folder the installed program looks in,
// tracks the page's frames and answers a page call.
TEST_F(InstalledProgram, ExtensionAnswersPageCallsFromTheInstalledFolder) {
  const auto prefix = install_location::prefixOf(program_);
  ASSERT_TRUE(prefix.has_value());
  const ScopedVariable extensionFolder("TAVIX_WEBEXT_DIR", install_location::webExtensionFolder(*prefix).string());
  testing::BrowserHarness browser;
  browser.load(browser.server().url("/sites/engine/hello.html"));
  EXPECT_EQ(browser.run("return 6 * value;", {{"value", 7}}), 42);
}

}  // namespace
}  // namespace tavix
