#pragma once

// The fixture job sites of a development run. tools/run serves them on loopback with a proxy for
// the made-up hosts of real job sites and names that proxy in its development bundle's Info.json;
// at start-up the application sends its web views' traffic through it, loopback hosts directly.
// An installed application has no such key and uses no proxy. Only a loopback address is taken,
// so that a stray setting can never send a user's browsing to another machine.
//
// The proxy also serves the sites over https (a CONNECT tunnel answered with the fixture sites' own
// self-signed certificate). The bundle may name that certificate's PEM file; the web contexts then
// accept it for the host names it carries, and only with the proxy in use, so https to those hosts
// can only reach the loopback proxy. Every other certificate is checked as always.

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

class Bundle;

namespace development_proxy {

inline constexpr const char* kInfoKey = "TavixDevelopmentHTTPProxy";
inline constexpr const char* kCertificateKey = "TavixDevelopmentProxyCertificate";

// "http://127.0.0.1:<port>" or "http://localhost:<port>" (a trailing "/" allowed) as
// "http://<host>:<port>"; anything else (another scheme or host, no port, a path, a query,
// credentials) gives nullopt.
[[nodiscard]] std::optional<std::string> loopbackProxyUri(std::string_view text);

// What the bundle asks for: the proxy to use and the absolute path of its certificate's PEM file,
// or why a setting is ignored (a certificate without a proxy is ignored too).
struct Choice {
  std::optional<std::string> proxyUri;
  std::optional<std::string> certificatePath;
  std::optional<std::string> warning;
  bool operator==(const Choice&) const = default;
};
[[nodiscard]] Choice choose(const Bundle& bundle);

// The proxy's certificate read from a PEM file, with the host names it may be accepted for: its
// DNS names, without wildcards. An unreadable file, or a certificate that names no host, gives the
// reason in `error` and no certificate.
struct ProxyCertificate {
  GTlsCertificate* certificate = nullptr;  // owned reference
  std::vector<std::string> hosts;
  std::string error;
  ProxyCertificate() = default;
  ProxyCertificate(const ProxyCertificate&) = delete;
  ProxyCertificate& operator=(const ProxyCertificate&) = delete;
  ~ProxyCertificate();
};
[[nodiscard]] std::unique_ptr<ProxyCertificate> readProxyCertificate(const std::string& path);

// Applies the bundle's choice to every website data store of the process, and prints the warning
// of an ignored setting on standard error.
void apply(const Bundle& bundle);

}  // namespace development_proxy
}  // namespace tavix
