#pragma once

// The fixture job sites of a development run. tools/run serves them on loopback with a proxy for
// the made-up hosts of real job sites and names that proxy in its development bundle's Info.json;
// at start-up the application sends its web views' traffic through it, loopback hosts directly.
// An installed application has no such key and uses no proxy. Only a loopback address is taken,
// so that a stray setting can never send a user's browsing to another machine.

#include <optional>
#include <string>
#include <string_view>

namespace tavix {

class Bundle;

namespace development_proxy {

inline constexpr const char* kInfoKey = "TavixDevelopmentHTTPProxy";

// "http://127.0.0.1:<port>" or "http://localhost:<port>" (a trailing "/" allowed) as
// "http://<host>:<port>"; anything else (another scheme or host, no port, a path, a query,
// credentials) gives nullopt.
[[nodiscard]] std::optional<std::string> loopbackProxyUri(std::string_view text);

// What the bundle asks for: the proxy to use, or why its setting is ignored.
struct Choice {
  std::optional<std::string> proxyUri;
  std::optional<std::string> warning;
  bool operator==(const Choice&) const = default;
};
[[nodiscard]] Choice choose(const Bundle& bundle);

// Applies the bundle's choice to every website data store of the process, and prints the warning
// of an ignored setting on standard error.
void apply(const Bundle& bundle);

}  // namespace development_proxy
}  // namespace tavix
