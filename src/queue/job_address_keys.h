#pragma once
// The two keys the queue derives from a job's application address: the application key, which
// decides when two addresses are the same application, and the concurrency key, the web origin that
// two parallel preparations must never share.

#include <optional>
#include <string>
#include <string_view>

namespace tavix::queue_detail {

// An RFC 3986 URI reference split into its components, each as written (percent-encoding kept).
struct UrlReference {
  std::optional<std::string> scheme;
  std::optional<std::string> userInfo;
  std::optional<std::string> host;  // present exactly when the reference has an authority
  std::optional<std::string> port;  // the digits after ":", absent without ":"
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // Absent when the text is not a valid URI reference (a space, a bad percent escape, a
  // character outside the grammar, a scheme that does not start with a letter, a non-numeric port).
  static std::optional<UrlReference> parse(std::string_view text);
  [[nodiscard]] std::string compose() const;
};

// Host lower-cased, fragment and trailing slashes dropped, tracking parameters ("utm_…", "source",
// "ref", "referrer", "trackingid", names compared lower-cased) removed and the rest sorted by name,
// then value; text that does not parse is its own key.
[[nodiscard]] std::string applicationKey(std::string_view address);

// "scheme://host[:port]" with scheme and host lower-cased, "https" when there is no scheme; the raw
// text when it does not parse or names no host.
[[nodiscard]] std::string concurrencyKey(std::string_view address);

// True when the address's host, lower-cased, is the SmartRecruiters job host.
[[nodiscard]] bool isSmartRecruitersAddress(std::string_view address);

}  // namespace tavix::queue_detail
