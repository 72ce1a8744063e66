#pragma once
// The pieces of one launch of the Corvane local service that involve no waiting: the bearer token,
// the port, the command line and the child's environment.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "service/runtime_discovery.h"

namespace tavix {

class Bundle;

// The one-argument program run with `python -S -c`: it takes the source and site-packages folders
// off the argument list, puts them at the head of the module search path and runs the service.
inline constexpr const char* kBootstrapProgram =
    "import runpy,sys; source=sys.argv.pop(1); packages=sys.argv.pop(1); "
    "sys.path[:0]=[source,packages]; "
    "runpy.run_module('corvane.desktop_service', run_name='__main__')";

inline constexpr int kFirstServicePort = 49152;
inline constexpr int kLastServicePort = 61000;
// The service's exit status when another program took its port between the draw and its bind.
inline constexpr int kServicePortTakenExit = 75;

// A new 72-character token: two random upper-case UUIDs, back to back.
[[nodiscard]] std::string makeServiceToken();

// Whether nothing listens on (or holds) 127.0.0.1:`port` right now: a bind test.
[[nodiscard]] bool loopbackPortIsFree(int port);

// Draws ports uniformly from 49152–61000 until `isFree` accepts one, so that a process already
// listening there is never taken for the service and handed the cloud token. Throws
// DesktopServiceError::backendUnavailable after `attempts` draws without a free port.
[[nodiscard]] int drawServicePort(const std::function<bool(int)>& isFree = loopbackPortIsFree, int attempts = 64);

// The eleven arguments after the interpreter.
[[nodiscard]] std::vector<std::string> serviceArguments(const CorvaneRuntimeLayout& layout, int port,
                                                        const std::string& token, long parentPid);

using EnvironmentTable = std::map<std::string, std::string>;

// What the child's environment is derived from besides the application's own environment.
struct ServiceEnvironmentInputs {
  std::optional<std::string> releaseVersion;    // the bundle's CFBundleShortVersionString
  std::optional<std::string> bundleIdentifier;  // the bundle's CFBundleIdentifier
  std::optional<std::string> cloudAIURL;        // the cloud service's base address, when configured
  std::filesystem::path home;
  std::filesystem::path currentFolder;          // stands in for an empty CORVANE_DIR
};

// The application's environment changed for the service: unbuffered output, no byte-code files,
// the release, the cloud address, no PYTHONPATH, the virtual environment and its PATH, the working
// folder, and the review and tailored-résumé folders (inherited values win, even empty ones).
[[nodiscard]] EnvironmentTable serviceEnvironment(EnvironmentTable inherited, const CorvaneRuntimeLayout& layout,
                                                  const ServiceEnvironmentInputs& inputs);

// The process environment as a table.
[[nodiscard]] EnvironmentTable currentEnvironment();

}  // namespace tavix
