/*
 * Prepares what is needed to start the service as a child process; nothing here starts it. A port
 * is drawn and probed, then goes with the token and the parent's process id into the argument
 * list, while the environment is built by editing a copy of a given table. The functions share no
 * state except the port generator, which is separate for each thread.
 */
#include "service/local_service_launch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/random.h"

extern char** environ;

namespace tavix {

std::string makeServiceToken() { return crypto::randomUuid() + crypto::randomUuid(); }

bool loopbackPortIsFree(int port) {
  // Failure to get a socket counts as "not free", so drawServicePort uses up an attempt instead of
  // accepting an untested port.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  // The probe socket is closed by now, so the port is tested but not reserved; another program can
  // still take it before the service binds, which is what kServicePortTakenExit reports.
  return free;
}

int drawServicePort(const std::function<bool(int)>& isFree, int attempts) {
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> distribution(kFirstServicePort, kLastServicePort);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const int port = distribution(generator);
    if (isFree(port)) return port;
  }
  throw DesktopServiceError::backendUnavailable("No free local port was found for the Corvane local service.");
}

std::vector<std::string> serviceArguments(const CorvaneRuntimeLayout& layout, int port, const std::string& token,
                                          long parentPid) {
  // The two folders must come straight after the program and in this order: the bootstrap pops
  // them as the first arguments, leaving only the named options for the service.
  return {"-S",
          "-c",
          kBootstrapProgram,
          layout.sourceFolder.string(),
          layout.sitePackages.string(),
          "--port",
          std::to_string(port),
          "--token",
          token,
          "--parent-pid",
          std::to_string(parentPid)};
}

EnvironmentTable serviceEnvironment(EnvironmentTable environment, const CorvaneRuntimeLayout& layout,
                                    const ServiceEnvironmentInputs& inputs) {
  // Looks in the table being edited, so it sees the changes made above it as well as the caller's
  // values.
  const auto inherited = [&](const char* name) -> std::optional<std::string> {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
  environment["PYTHONUNBUFFERED"] = "1";
  environment["PYTHONDONTWRITEBYTECODE"] = "1";
  environment["CORVANE_RELEASE"] = inputs.releaseVersion.value_or("development");
  if (inputs.cloudAIURL) environment["TAVIX_CLOUD_AI_URL"] = *inputs.cloudAIURL;
  environment.erase("PYTHONPATH");
  environment["VIRTUAL_ENV"] = layout.environmentFolder.string();
  environment["PATH"] = BackendEnvironment::executablePath(layout.environmentBin.string(), inherited("PATH"));
  environment["PWD"] = layout.runtimeFolder.string();

  std::filesystem::path data = inputs.home / ".corvane";
  // Unset gives "<home>/.corvane", "/srv/c" gives "/srv/c", and an empty value gives the current
  // folder.
  if (auto corvaneDir = inherited("CORVANE_DIR")) {
    data = corvaneDir->empty() ? inputs.currentFolder : std::filesystem::path(*corvaneDir);
  }
  std::string scope = inputs.bundleIdentifier.value_or("Tavix");
  for (auto& c : scope) {
    // A slash would split the scope into nested folders: "a/b" becomes the single folder "a_b".
    if (c == '/') c = '_';
  }
  if (!inherited("TAVIX_REVIEW_DIRECTORY")) {
    environment["TAVIX_REVIEW_DIRECTORY"] = (data / "application-reviews" / "desktop-v2" / scope).string();
  }
  if (!inherited("TAVIX_READONLY_REVIEW_DIRECTORY")) {
    environment["TAVIX_READONLY_REVIEW_DIRECTORY"] = (data / "application-reviews").string();
  }
  if (!inherited("CORVANE_DOCS_TAILORED_DIR")) {
    environment["CORVANE_DOCS_TAILORED_DIR"] = (inputs.home / ".corvane/tailored_resumes").string();
  }
  return environment;
}

EnvironmentTable currentEnvironment() {
  EnvironmentTable table;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    // Splits at the first '=' only, so "A=b=c" gives the name "A" and the value "b=c". If a name
    // occurs twice, emplace keeps the first.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    table.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return table;
}

}  // namespace tavix
