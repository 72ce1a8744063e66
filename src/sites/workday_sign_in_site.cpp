#include "sites/workday_sign_in_site.h"

#include <glib.h>


#include "sites/url_rules.h"
#include "platform/crypto/sha256.h"
#include "platform/text/regex.h"
#include "sites/site_urls.h"

namespace tavix::WorkdaySignInSite {

namespace {

using site_urls::UriPtr;

// The domain where many employers share one host and the path names the tenant.
constexpr std::string_view kSharedTenantDomain = "myworkdaysite.com";

std::optional<std::string> originOf(GUri* uri) {
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme == nullptr || g_ascii_strcasecmp(scheme, "https") != 0 || host == nullptr || *host == '\0') {
    return std::nullopt;
  }
  // An address with a user or password is refused whatever the user part says.
  if (g_uri_get_userinfo(uri) != nullptr) return std::nullopt;
  const int port = g_uri_get_port(uri);
  if (port != -1 && port != 443) return std::nullopt;
  std::string lowered = site_urls::lowerCased(host);
  if (!url_rules::isWorkdayTenantHost(lowered)) return std::nullopt;
  return "https://" + lowered;
}

}  // namespace

std::string accountScope(std::string_view api, std::string_view subject) {
  std::string joined(api);
  joined += '|';
  joined += subject;
  return crypto::sha256Hex(joined);
}

std::optional<std::string> origin(std::string_view url) {
  const UriPtr uri = site_urls::parse(url);
  return uri ? originOf(uri.get()) : std::nullopt;
}

std::optional<std::string> credentialSite(std::string_view url) {
  const UriPtr uri = site_urls::parse(url);
  if (!uri) return std::nullopt;
  std::optional<std::string> site = originOf(uri.get());
  if (!site) return std::nullopt;
  const std::string host = site->substr(std::string_view("https://").size());
  if (!url_rules::hostMatchesDomain(host, kSharedTenantDomain)) return site;
  const auto segments = site_urls::decodedSegments(g_uri_get_path(uri.get()));
  if (!segments) return std::nullopt;  // a path that decodes to no text names no tenant
  static const text::Regex tenantName("^[A-Za-z0-9_-]+$");
  for (std::size_t i = 0; i < segments->size() && i < 2; ++i) {
    if ((*segments)[i] != "recruiting") continue;
    if (i + 1 >= segments->size() || !tenantName.matchesWhole((*segments)[i + 1])) return std::nullopt;
    return *site + "/recruiting/" + site_urls::lowerCased((*segments)[i + 1]);
  }
  return std::nullopt;
}

bool isActivationPage(std::string_view url) {
  const UriPtr uri = site_urls::parse(url);
  if (!uri) return false;
  const char* path = g_uri_get_path(uri.get());
  return path != nullptr && std::string_view(path).find("/activate/") != std::string_view::npos;
}

}  // namespace tavix::WorkdaySignInSite
