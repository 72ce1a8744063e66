#pragma once
// Finding the Corvane runtime: the interpreter search, the runtime's folders derived from the
// interpreter's place, and the executable search path handed to the service. Pure look-ups with
// no stored state; every launch runs them afresh.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

class Bundle;

// The folders of one Corvane runtime: <runtime>/.venv/bin/<python>, <runtime>/src,
// <runtime>/.venv/lib/python*/site-packages.
struct CorvaneRuntimeLayout {
  std::filesystem::path runtimeFolder;
  std::filesystem::path sourceFolder;
  std::filesystem::path environmentFolder;
  std::filesystem::path environmentBin;
  std::filesystem::path sitePackages;
};

// What the interpreter search reads. current() reads the process environment, the main bundle,
// the home and data folders and this build's source checkout; tests make their own.
struct RuntimeSearchContext {
  std::function<std::optional<std::string>(const std::string&)> environment;
  std::shared_ptr<const Bundle> bundle;  // may be null: no resources folder, no Info keys
  std::filesystem::path home;
  std::filesystem::path applicationSupport;
  // The checkout the development build was made from (its stand-in runtime); empty when unknown.
  std::filesystem::path developmentCheckout;

  [[nodiscard]] static RuntimeSearchContext current();
};

inline constexpr const char* kRuntimeMissingMessage =
    "Tavix's local runtime is missing. Reinstall Tavix from the complete installer.";
inline constexpr const char* kPackagesMissingMessage = "Corvane's Python packages were not found.";

// The interpreter candidates in the order they are tried; absent sources are left out.
[[nodiscard]] std::vector<std::string> pythonCandidates(const RuntimeSearchContext& context);

// The first candidate that names an executable file. Throws DesktopServiceError::backendUnavailable
// with kRuntimeMissingMessage when none does.
[[nodiscard]] std::filesystem::path findPythonExecutable(const RuntimeSearchContext& context);

// The runtime's folders, from the interpreter path as found (symbolic links not resolved). Throws
// DesktopServiceError::backendUnavailable with kPackagesMissingMessage when the environment's lib
// folder cannot be listed or holds no entry whose name begins with "python".
[[nodiscard]] CorvaneRuntimeLayout corvaneRuntimeLayout(const std::filesystem::path& interpreter);

// The executable search path of the service.
struct BackendEnvironment {
  BackendEnvironment() = delete;

  // The fixed folders that fill in whatever the inherited PATH lacks, in order.
  static const std::vector<std::string>& fixedFolders();

  // `virtualenvBin` first, then the inherited PATH's entries, then the fixed folders; only
  // absolute entries, each once (the first occurrence keeps its place); joined with ":".
  [[nodiscard]] static std::string executablePath(std::string_view virtualenvBin,
                                                  std::optional<std::string_view> inherited);
};

}  // namespace tavix
