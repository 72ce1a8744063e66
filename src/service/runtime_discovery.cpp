/*
 * Finds the Python interpreter of the service and works out the folders around it. A search
 * context supplies the environment, bundle and base folders, from which an ordered list of
 * candidate paths is built; the first executable one wins. The layout is then derived from that
 * interpreter's path, and the PATH builder puts the virtual environment's folder ahead of the
 * inherited ones. When no interpreter or package folder is found, the error is backendUnavailable.
 */
#include "service/runtime_discovery.h"

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <system_error>

#include "cloud/desktop_service_error.h"
#include "platform/bundle/bundle.h"
#include "platform/folders/folders.h"

#ifndef TAVIX_DEVELOPMENT_CHECKOUT
// Empty means no checkout is known, and pythonCandidates then leaves that entry out.
#define TAVIX_DEVELOPMENT_CHECKOUT ""
#endif

namespace tavix {

namespace {

// Three components deep below the runtime folder, which corvaneRuntimeLayout relies on when it
// climbs three parents.
constexpr const char* kVenvPython = ".venv/bin/python";

}  // namespace

RuntimeSearchContext RuntimeSearchContext::current() {
  RuntimeSearchContext context;
  context.environment = [](const std::string& name) -> std::optional<std::string> {
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
  };
  context.bundle = Bundle::mainShared();
  context.home = folders::home();
  context.applicationSupport = folders::applicationSupport();
  context.developmentCheckout = TAVIX_DEVELOPMENT_CHECKOUT;
  return context;
}

std::vector<std::string> pythonCandidates(const RuntimeSearchContext& context) {
  std::vector<std::string> candidates;
  // The lookup function and the bundle may both be null; their candidates are then skipped.
  if (context.environment) {
    // Explicit settings come first so that they override the installed runtimes. An empty value is
    // listed too, but fails the access test and the search moves on.
    if (auto value = context.environment("CORVANE_PYTHON")) candidates.push_back(*value);
  }
  if (context.bundle) {
    if (auto value = context.bundle->string("TavixDevelopmentPython")) candidates.push_back(*value);
  }
  const std::string home = context.home.string();
  const std::string desktopCheckout = home + "/Desktop/Tavix/Agent/Corvane/" + kVenvPython;
  // A development build runs the stand-in runtime of the checkout it was built from.
  const bool development = context.bundle && context.bundle->isDevelopmentBuild();
  if (development && !context.developmentCheckout.empty()) {
    candidates.push_back((context.developmentCheckout / "standins/corvane-runtime" / kVenvPython).string());
  }
  if (context.bundle && !context.bundle->resourcesPath().empty()) {
    candidates.push_back((context.bundle->resourcesPath() / "CorvaneRuntime" / kVenvPython).string());
  }
  candidates.push_back((context.applicationSupport / "Tavix/CorvaneRuntime" / kVenvPython).string());
  candidates.push_back(desktopCheckout);
  candidates.push_back(home + "/Code/Corvane/" + kVenvPython);
  return candidates;
}

std::filesystem::path findPythonExecutable(const RuntimeSearchContext& context) {
  for (const auto& candidate : pythonCandidates(context)) {
    if (::access(candidate.c_str(), X_OK) == 0) return std::filesystem::path(candidate);
  }
  throw DesktopServiceError::backendUnavailable(kRuntimeMissingMessage);
}

CorvaneRuntimeLayout corvaneRuntimeLayout(const std::filesystem::path& interpreter) {
  CorvaneRuntimeLayout layout;
  // "/opt/c/.venv/bin/python" gives "/opt/c". The steps work on the text of the path, so a
  // "python" that is a symbolic link, as is common in virtual environments, is not followed out of
  // the runtime.
  layout.runtimeFolder = interpreter.parent_path().parent_path().parent_path();
  layout.sourceFolder = layout.runtimeFolder / "src";
  layout.environmentFolder = layout.runtimeFolder / ".venv";
  layout.environmentBin = layout.environmentFolder / "bin";
  const auto lib = layout.environmentFolder / "lib";
  std::error_code error;
  // The error_code form turns a missing or unreadable "lib" into the service's own error instead
  // of a filesystem_error.
  std::filesystem::directory_iterator entries(lib, error);
  if (error) throw DesktopServiceError::backendUnavailable(kPackagesMissingMessage);
  for (const auto& entry : entries) {
    // The folder name carries the Python version, as in "lib/python3.12", so it is searched for
    // instead of being fixed here.
    if (entry.path().filename().string().starts_with("python")) {
      layout.sitePackages = entry.path() / "site-packages";
      return layout;
    }
  }
  throw DesktopServiceError::backendUnavailable(kPackagesMissingMessage);
}

const std::vector<std::string>& BackendEnvironment::fixedFolders() {
  static const std::vector<std::string> folders = {"/opt/homebrew/bin", "/usr/local/bin", "/Library/TeX/texbin",
                                                   "/usr/bin",          "/bin",           "/usr/sbin",
                                                   "/sbin"};
  return folders;
}

std::string BackendEnvironment::executablePath(std::string_view virtualenvBin,
                                               std::optional<std::string_view> inherited) {
  std::vector<std::string> entries{std::string(virtualenvBin)};
  const std::string_view path = inherited.value_or(std::string_view());
  std::size_t start = 0;
  while (true) {
    const auto colon = path.find(':', start);
    // An absent or empty PATH yields one empty entry, which the filter below removes.
    entries.emplace_back(path.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  for (const auto& folder : fixedFolders()) entries.push_back(folder);

  std::set<std::string> kept;
  std::string joined;
  for (auto& entry : entries) {
    // Empty and relative entries would make program lookup depend on the working folder, so only
    // absolute ones stay, each at its first position. With "/r/.venv/bin" and the inherited
    // "/usr/bin::bin:/x", the result starts "/r/.venv/bin:/usr/bin:/x:/opt/homebrew/bin", and the
    // later fixed "/usr/bin" is dropped as a repeat.
    if (!entry.starts_with('/') || !kept.insert(entry).second) continue;
    if (!joined.empty()) joined += ':';
    joined += entry;
  }
  return joined;
}

}  // namespace tavix
