// The address parts the site rules read, over GLib's URI parser: parsing (percent-encoding kept),
// the lower-cased host and the percent-decoded path segments.
#pragma once

#include <glib.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::site_urls {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// The parsed absolute address, or null when it does not parse.
[[nodiscard]] UriPtr parse(std::string_view url);
// The host of an absolute address, as parsed; none when it does not parse or has no host.
[[nodiscard]] std::optional<std::string> host(std::string_view url);
// ASCII lower case of a host or scheme.
[[nodiscard]] std::string lowerCased(std::string_view text);
// The non-empty segments of a path, percent-decoded; none when the path does not decode to UTF-8
// text (an escaped NUL, a broken escape).
[[nodiscard]] std::optional<std::vector<std::string>> decodedSegments(const char* path);
// The path's non-empty segments split as written.
[[nodiscard]] std::vector<std::string> segments(std::string_view path);

}  // namespace tavix::site_urls
