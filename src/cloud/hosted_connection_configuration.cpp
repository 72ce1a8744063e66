#include "cloud/hosted_connection_configuration.h"

#include <unistd.h>

#include <sys/stat.h>

#include <glib.h>

#include "cloud/desktop_service_error.h"
#include "platform/bundle/bundle.h"
#include "platform/files/files.h"
#include "platform/json/json.h"

namespace tavix {
namespace {

// The parts of an address, as GLib splits it; absent parts are nullopt.
struct AddressParts {
  std::optional<std::string> scheme, user, password, host, query, fragment;
  std::string path;
};

std::optional<std::string> take(gchar* text) {
  if (!text) return std::nullopt;
  std::string value(text);
  g_free(text);
  return value;
}

// Characters a URL may hold as written: the unreserved and reserved sets and "%". Spaces,
// controls and non-ASCII text are not a URL.
bool hasOnlyURLCharacters(std::string_view text) {
  static constexpr std::string_view kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
  return !text.empty() && text.find_first_not_of(kAllowed) == std::string_view::npos;
}

// Splits an address (absolute or relative) or returns nullopt when it does not parse as a URL.
std::optional<AddressParts> split(const std::string& text) {
  if (!hasOnlyURLCharacters(text)) return std::nullopt;
  gchar *scheme = nullptr, *user = nullptr, *password = nullptr, *authParams = nullptr, *host = nullptr,
        *path = nullptr, *query = nullptr, *fragment = nullptr;
  gint port = -1;
  const auto flags = static_cast<GUriFlags>(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED);
  if (!g_uri_split_with_user(text.c_str(), flags, &scheme, &user, &password, &authParams, &host, &port, &path,
                             &query, &fragment, nullptr)) {
    return std::nullopt;
  }
  g_free(authParams);
  AddressParts parts;
  g_free(scheme);  // GLib lowers the scheme; the check below reads it as written
  if (const auto colon = text.find(':'); colon != std::string::npos && text.find('/') > colon) {
    parts.scheme = text.substr(0, colon);
  }
  parts.user = take(user);
  parts.password = take(password);
  parts.host = take(host);
  parts.query = take(query);
  parts.fragment = take(fragment);
  parts.path = take(path).value_or("");
  return parts;
}

bool isLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "::1" || g_ascii_strcasecmp(host.c_str(), "localhost") == 0;
}

[[noreturn]] void invalidAddress() {
  throw DesktopServiceError::server(HostedConnectionConfiguration::kInvalidAddressMessage);
}

[[noreturn]] void invalidFile() { throw DesktopServiceError::server(HostedConnectionConfiguration::kInvalidFileMessage); }

bool isReadableFile(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(file.c_str(), R_OK) == 0;
}

}  // namespace

HostedConnectionConfiguration::HostedConnectionConfiguration(std::string api) : api_(std::move(api)) {
  const auto parts = split(api_);
  if (!parts) invalidAddress();
  const bool hasHost = parts->host && !parts->host->empty();
  // In this order: scheme, host, user name, password, query, fragment, path.
  const bool secureScheme = parts->scheme == "https" || (parts->scheme == "http" && hasHost && isLoopbackHost(*parts->host));
  if (!secureScheme) invalidAddress();
  if (!hasHost) invalidAddress();
  if (parts->user) invalidAddress();
  if (parts->password) invalidAddress();
  if (parts->query) invalidAddress();
  if (parts->fragment) invalidAddress();
  if (!parts->path.empty() && parts->path != "/") invalidAddress();
}

std::string HostedConnectionConfiguration::url(std::string_view path) const {
  std::string result = api_;
  if (result.empty() || result.back() != '/') result += '/';
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  result += path;
  return result;
}

HostedConnectionConfiguration HostedConnectionConfiguration::bundled(const Bundle& bundle) {
  const auto file = bundle.hostedConfigurationPath();
  if (!isReadableFile(file)) return HostedConnectionConfiguration(kDefaultAPI);
  return fromFile(file);
}

HostedConnectionConfiguration HostedConnectionConfiguration::bundled() { return bundled(Bundle::main()); }

HostedConnectionConfiguration HostedConnectionConfiguration::fromFile(const std::filesystem::path& file) {
  const std::string contents = files::readFile(file);  // a read failure passes on unchanged
  const json::Json root = json::parse(contents);       // so does the parser's error
  if (!root.is_object()) invalidFile();
  for (const auto& [key, value] : root.items()) {
    if (!value.is_string()) invalidFile();
  }
  const auto found = root.find("APIURL");
  if (found == root.end()) invalidFile();
  const auto& address = found->get_ref<const std::string&>();
  if (!split(address)) invalidFile();
  return HostedConnectionConfiguration(address);  // not trimmed or otherwise changed
}

}  // namespace tavix
