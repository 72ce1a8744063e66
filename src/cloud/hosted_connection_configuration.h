#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavix {

class Bundle;

// The Tavix Cloud API the application talks to: one base address to which every cloud path
// ("v1/me", "v1/auth/sign-in", ...) is appended. The account object reads it once, at
// construction, from HostedConfiguration.json in the application's resources, or falls back to
// the built-in default address.
class HostedConnectionConfiguration {
 public:
  // Validates `api` and keeps it exactly as written (with or without its trailing "/").
  // Throws DesktopServiceError::server("Invalid cloud connection configuration.") unless: the
  // scheme is exactly "https" (or "http" for a loopback host: 127.0.0.1, ::1 or localhost, which
  // browsers also treat as a secure context), a host is present, and there is no user name, no
  // password, no query, no fragment, and the path is empty or exactly "/".
  explicit HostedConnectionConfiguration(std::string api);

  // Reads HostedConfiguration.json from the bundle's resources: a JSON object whose values are
  // all strings, holding the address under "APIURL". No readable file gives the default address.
  // Throws: DesktopServiceError::server("Invalid cloud configuration.") for a file that is not
  // such an object, lacks "APIURL" or whose value is not a URL; the validation failure above for
  // an address that is not allowed; the file error for a file that cannot be read; the JSON
  // parser's error for a file that is not JSON.
  [[nodiscard]] static HostedConnectionConfiguration bundled(const Bundle& bundle);
  [[nodiscard]] static HostedConnectionConfiguration bundled();  // the main bundle
  // The same for one file path (the bundle's only place for the file).
  [[nodiscard]] static HostedConnectionConfiguration fromFile(const std::filesystem::path& file);

  // The API base address, as configured.
  [[nodiscard]] const std::string& api() const noexcept { return api_; }

  // Appends relative path components to the base address, with one "/" between them.
  [[nodiscard]] std::string url(std::string_view path) const;

  bool operator==(const HostedConnectionConfiguration&) const = default;

  static constexpr const char* kDefaultAPI = "https://api.tavix.app/";
  static constexpr const char* kFileName = "HostedConfiguration.json";
  static constexpr const char* kInvalidAddressMessage = "Invalid cloud connection configuration.";
  static constexpr const char* kInvalidFileMessage = "Invalid cloud configuration.";

 private:
  std::string api_;
};

}  // namespace tavix
