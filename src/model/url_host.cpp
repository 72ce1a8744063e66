#include "model/url_host.h"

#include <glib.h>

#include "platform/text/text.h"

namespace tavix::model_detail {
namespace {

constexpr std::string_view kLinkedInDomain = "linkedin.com";
constexpr std::string_view kIndeedDomain = "indeed.com";
constexpr std::string_view kDiceDomain = "dice.com";

// Equal to the domain, or a subdomain of it (ends with "." + domain).
bool isDomainOrSubdomain(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

std::optional<std::string> urlHost(std::string_view address) {
  const std::string text(address);
  gchar* host = nullptr;
  GError* error = nullptr;
  // Relaxed parsing, as the platform's URL type accepts what browsers accept; no percent-decoding.
  const gboolean parsed = g_uri_split(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED),
                                      nullptr, nullptr, &host, nullptr, nullptr, nullptr, nullptr, &error);
  if (!parsed) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::optional<std::string> result;
  if (host && *host) result = std::string(host);
  g_free(host);
  return result;
}

std::string normalizedHost(std::string_view host) {
  std::string lowered = text::lowercased(host);
  std::string out;
  out.reserve(lowered.size());
  for (std::size_t i = 0; i < lowered.size();) {
    if (lowered.compare(i, 4, "www.") == 0) {
      i += 4;
    } else {
      out += lowered[i++];
    }
  }
  return out;
}

bool isLinkedInHost(std::string_view normalizedHost) { return isDomainOrSubdomain(normalizedHost, kLinkedInDomain); }

bool isManualJobBoardHost(std::string_view normalizedHost) {
  return isDomainOrSubdomain(normalizedHost, kIndeedDomain) || isDomainOrSubdomain(normalizedHost, kDiceDomain);
}

}  // namespace tavix::model_detail
