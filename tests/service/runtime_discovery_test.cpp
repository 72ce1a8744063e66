// Tests of the interpreter search, the runtime layout and the service's PATH.
#include "service/runtime_discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "cloud/desktop_service_error.h"
#include "platform/bundle/bundle.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tavix-runtime-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Creates missing parent folders, so callers need only name the file. The mode is set explicitly
// because a stream creates files without the executable bit, and that bit is what the search tests
// depend on.
void makeFile(const fs::path& path, bool executable) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// Info.json is written and closed before the Bundle is constructed from the folder. An existing
// folder is accepted, which matters when the bundled interpreter has already been created inside
// it.
std::shared_ptr<const Bundle> makeBundle(const fs::path& resources, const std::string& info, bool development) {
  fs::create_directories(resources);
  std::ofstream(resources / "Info.json") << info;
  return std::make_shared<const Bundle>(resources, development);
}

// Holds one private folder tree per search. No interpreter exists in it until a test creates one,
// so each case decides exactly which candidates can be found.
struct SearchFixture {
  TempFolder root;
  std::map<std::string, std::string> environment;
  // Home, data and checkout all lie under the temporary root, so an installation on the test
  // machine cannot influence the result. The bundle is left for the caller to set.
  RuntimeSearchContext context() const {
    RuntimeSearchContext c;
    // The map is copied into the function here, so variables must be set before context() is
    // called. An unknown name gives nullopt, while a variable set to "" gives an empty string; the
    // empty override case needs that difference.
    c.environment = [env = environment](const std::string& name) -> std::optional<std::string> {
      auto found = env.find(name);
      if (found == env.end()) return std::nullopt;
      return found->second;
    };
    c.home = root.path() / "home";
    c.applicationSupport = root.path() / "data";
    c.developmentCheckout = root.path() / "checkout";
    return c;
  }
  fs::path checkoutPython() const { return root.path() / "checkout/standins/corvane-runtime/.venv/bin/python"; }
  // Shares the "resources" folder that the tests pass to makeBundle; the two must stay the same
  // for the bundled runtime to be found.
  fs::path bundledPython() const { return root.path() / "resources/CorvaneRuntime/.venv/bin/python"; }
  fs::path installedPython() const { return root.path() / "data/Tavix/CorvaneRuntime/.venv/bin/python"; }
  fs::path desktopPython() const { return root.path() / "home/Desktop/Tavix/Agent/Corvane/.venv/bin/python"; }
};

// Tests that the override, the Info key and the build kind order the candidates as documented.
TEST(RuntimeDiscovery, CandidatesFollowTheSearchOrder) {
  struct Case {
    const char* name;
    bool development;
    // Which of the four runtimes exist on disk for this case.
    bool checkout, bundled, installed, desktop;
    const char* info;
    // "OVERRIDE" stands for the path of a real file made by the loop. Other text, including the
    // empty string, is put into the environment unchanged.
    std::optional<std::string> override_;
    std::string expected;  // "checkout", "bundled", "installed", "desktop", "override", "info"
  };
  // The first two cases have the same files and differ only in the build kind, which alone decides
  // between bundled and checkout. In the skipped and ignored cases just the bundled runtime
  // exists, so finding it proves that the search went on past the unusable entry.
  const std::vector<Case> cases = {
      {"release build prefers the bundled runtime", false, true, true, true, true, "{}", std::nullopt, "bundled"},
      {"development build prefers the checkout", true, true, true, true, true, "{}", std::nullopt, "checkout"},
      {"installed runtime before the desktop checkout", false, false, false, true, true, "{}", std::nullopt,
       "installed"},
      {"desktop checkout last resort", false, false, false, false, true, "{}", std::nullopt, "desktop"},
      {"override wins over everything", true, true, true, true, true, R"({"TavixDevelopmentPython": "INFO"})",
       "OVERRIDE", "override"},
      {"empty override is skipped", false, false, true, false, false, "{}", "", "bundled"},
      {"missing override file is skipped", false, false, true, false, false, "{}", "/nonexistent/python", "bundled"},
      {"Info key wins over the runtimes", false, false, true, false, false, R"({"TavixDevelopmentPython": "INFO"})",
       std::nullopt, "info"},
      {"Info key that is a number is ignored", false, false, true, false, false,
       R"({"TavixDevelopmentPython": 3})", std::nullopt, "bundled"},
      {"Info key that is a list is ignored", false, false, true, false, false,
       R"({"TavixDevelopmentPython": ["x"]})", std::nullopt, "bundled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SearchFixture f;
    const auto overridePython = f.root.path() / "override/python";
    const auto infoPython = f.root.path() / "info/python";
    // Both files exist in every case, so they are passed over only when neither the environment
    // nor the Info key names them.
    makeFile(overridePython, true);
    makeFile(infoPython, true);
    std::string info = c.info;
    if (auto at = info.find("INFO"); at != std::string::npos) info.replace(at, 4, infoPython.string());
    // Must stay above the context() call, which takes a copy of the environment.
    if (c.override_) f.environment["CORVANE_PYTHON"] = *c.override_ == "OVERRIDE" ? overridePython.string() : *c.override_;
    if (c.checkout) makeFile(f.checkoutPython(), true);
    if (c.bundled) makeFile(f.bundledPython(), true);
    if (c.installed) makeFile(f.installedPython(), true);
    if (c.desktop) makeFile(f.desktopPython(), true);
    auto context = f.context();
    context.bundle = makeBundle(f.root.path() / "resources", info, c.development);
    const std::map<std::string, fs::path> expected = {
        {"checkout", f.checkoutPython()}, {"bundled", f.bundledPython()}, {"installed", f.installedPython()},
        {"desktop", f.desktopPython()},   {"override", overridePython},   {"info", infoPython}};
    // at() throws on a misspelt name in the table, where operator[] would not compile on a const
    // map.
    EXPECT_EQ(findPythonExecutable(context), expected.at(c.expected));
  }
}

// Tests that a file without the executable bit is skipped and an empty search fails with the message.
TEST(RuntimeDiscovery, NothingExecutableFailsWithTheReinstallMessage) {
  SearchFixture f;
  // The file is in a searched place but has mode 0644, so existing is not enough to be chosen.
  makeFile(f.installedPython(), false);
  auto context = f.context();
  context.bundle = makeBundle(f.root.path() / "resources", "{}", false);
  try {
    (void)findPythonExecutable(context);
    FAIL() << "no interpreter should have been found";
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), DesktopServiceError::Kind::backendUnavailable);
    EXPECT_STREQ(error.what(), "Tavix's local runtime is missing. Reinstall Tavix from the complete installer.");
  }
}

// Tests the folders derived from …/R/.venv/bin/python, and the failure without a python* entry.
TEST(RuntimeDiscovery, LayoutFromTheInterpreterPath) {
  TempFolder root;
  const auto runtime = root.path() / "R";
  const auto interpreter = runtime / ".venv/bin/python";
  makeFile(interpreter, true);
  // A second folder in lib whose name does not begin with "python"; the layout must pass over it
  // and pick python3.11.
  fs::create_directories(runtime / ".venv/lib/site-extra");
  fs::create_directories(runtime / ".venv/lib/python3.11/site-packages");
  const auto layout = corvaneRuntimeLayout(interpreter);
  EXPECT_EQ(layout.runtimeFolder, runtime);
  // This folder was never created: the path is derived from the interpreter's location and need
  // not exist.
  EXPECT_EQ(layout.sourceFolder, runtime / "src");
  EXPECT_EQ(layout.environmentFolder, runtime / ".venv");
  EXPECT_EQ(layout.environmentBin, runtime / ".venv/bin");
  EXPECT_EQ(layout.sitePackages, runtime / ".venv/lib/python3.11/site-packages");

  // Both shapes must end in the same service error. In the second, site-packages sits directly in
  // lib, without the python folder that should contain it.
  for (const bool makeLib : {false, true}) {
    SCOPED_TRACE(makeLib ? "lib without python*" : "no lib folder");
    TempFolder other;
    const auto python = other.path() / "S/.venv/bin/python";
    makeFile(python, true);
    if (makeLib) fs::create_directories(other.path() / "S/.venv/lib/site-packages");
    try {
      (void)corvaneRuntimeLayout(python);
      FAIL() << "the layout should have failed";
    } catch (const DesktopServiceError& error) {
      EXPECT_STREQ(error.what(), "Corvane's Python packages were not found.");
    }
  }
}

// Tests the executable search path, with the documented merge case letter for letter.
TEST(BackendEnvironmentTest, ExecutablePathMerge) {
  struct Case {
    const char* name;
    std::optional<std::string> inherited;
    std::string expected;
  };
  // The order is the runtime's bin folder, then the inherited entries, then the fixed folders,
  // each kept at its first place. In the first case /usr/bin is inherited, so it stays second and
  // is left out of the fixed part. In the last, /sbin moves forward for the same reason.
  const std::vector<Case> cases = {
      {"empty, relative and repeated entries dropped", "/usr/bin:/custom/bin::relative:/usr/bin",
       "/R/.venv/bin:/usr/bin:/custom/bin:/opt/homebrew/bin:/usr/local/bin:/Library/TeX/texbin:/bin:/usr/sbin:/sbin"},
      {"no inherited PATH", std::nullopt,
       "/R/.venv/bin:/opt/homebrew/bin:/usr/local/bin:/Library/TeX/texbin:/usr/bin:/bin:/usr/sbin:/sbin"},
      {"the bin folder is not repeated", "/R/.venv/bin:/sbin",
       "/R/.venv/bin:/sbin:/opt/homebrew/bin:/usr/local/bin:/Library/TeX/texbin:/usr/bin:/bin:/usr/sbin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps "no PATH" apart from an empty one. The view points into the case's own string, which
    // outlives the call.
    std::optional<std::string_view> inherited;
    if (c.inherited) inherited = *c.inherited;
    EXPECT_EQ(BackendEnvironment::executablePath("/R/.venv/bin", inherited), c.expected);
  }
}

}  // namespace
}  // namespace tavix
