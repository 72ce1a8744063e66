#include "sites/url_rules.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <memory>

namespace tavix::url_rules {

namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parse(std::string_view text) {
  const std::string copy(text);
  return UriPtr(g_uri_parse(copy.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr));
}

std::string lowerCased(std::string_view text) {
  char* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string result(lowered ? lowered : "");
  g_free(lowered);
  return result;
}

constexpr std::array<std::string_view, 19> kApplicationDomains = {
    "greenhouse.io",     "lever.co",        "ashbyhq.com",        "myworkdayjobs.com", "myworkdaysite.com",
    "workday.com",       "icims.com",       "oraclecloud.com",    "smartrecruiters.com", "jobvite.com",
    "successfactors.com", "taleo.net",      "bamboohr.com",       "workable.com",      "applytojob.com",
    "adp.com",           "paylocity.com",   "dayforcehcm.com",    "phenompeople.com"};

constexpr std::array<std::string_view, 5> kAuthenticationDomains = {
    "accounts.google.com", "login.microsoftonline.com", "login.live.com", "appleid.apple.com", "linkedin.com"};

constexpr std::array<std::string_view, 2> kWorkdayTenantDomains = {"myworkdayjobs.com", "myworkdaysite.com"};

}  // namespace

std::optional<std::string> lowerCasedHost(std::string_view url) {
  UriPtr uri = parse(url);
  if (!uri) return std::nullopt;
  const char* host = g_uri_get_host(uri.get());
  if (host == nullptr || *host == '\0') return std::nullopt;
  return lowerCased(host);
}

std::optional<std::string> normalizedHost(std::string_view url) {
  std::optional<std::string> host = lowerCasedHost(url);
  if (!host) return std::nullopt;
  std::string result;
  result.reserve(host->size());
  for (std::size_t i = 0; i < host->size();) {
    if (host->compare(i, 4, "www.") == 0) {
      i += 4;
    } else {
      result.push_back((*host)[i++]);
    }
  }
  return result;
}

std::optional<std::string> canonicalURL(const std::optional<std::string>& url) {
  if (!url) return std::nullopt;
  std::string text = *url;
  if (UriPtr uri = parse(*url)) {
    GUri* bare = g_uri_build(g_uri_get_flags(uri.get()), g_uri_get_scheme(uri.get()), g_uri_get_userinfo(uri.get()),
                             g_uri_get_host(uri.get()), g_uri_get_port(uri.get()), g_uri_get_path(uri.get()),
                             nullptr, nullptr);
    if (bare != nullptr) {
      char* rebuilt = g_uri_to_string(bare);
      if (rebuilt != nullptr) text = rebuilt;
      g_free(rebuilt);
      g_uri_unref(bare);
    }
  }
  const auto first = text.find_first_not_of('/');
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of('/');
  return lowerCased(std::string_view(text).substr(first, last - first + 1));
}

std::string siteFamily(std::string_view host) {
  const std::string copy(host);
  GError* error = nullptr;
  const char* base = soup_tld_get_base_domain(copy.c_str(), &error);
  if (base != nullptr) return std::string(base);
  const bool unknownSuffix = error && error->domain == SOUP_TLD_ERROR && error->code == SOUP_TLD_ERROR_NO_BASE_DOMAIN;
  g_clear_error(&error);
  // A top-level domain the list does not know (".test", ".internal") is a suffix of one label, as
  // the list's default rule says; libsoup leaves that rule out.
  const auto lastDot = copy.rfind('.');
  if (!unknownSuffix || lastDot == std::string::npos || lastDot == 0) return copy;
  const std::string topLevel = copy.substr(lastDot + 1);
  if (soup_tld_domain_is_public_suffix(topLevel.c_str())) return copy;
  const auto secondDot = copy.rfind('.', lastDot - 1);
  return secondDot == std::string::npos ? copy : copy.substr(secondDot + 1);
}

bool hostMatchesDomain(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool isRecognizedApplicationHost(std::string_view host) {
  return std::any_of(kApplicationDomains.begin(), kApplicationDomains.end(),
                     [&](std::string_view domain) { return hostMatchesDomain(host, domain); });
}

bool isRecognizedAuthenticationHost(std::string_view host) {
  return std::any_of(kAuthenticationDomains.begin(), kAuthenticationDomains.end(),
                     [&](std::string_view domain) { return hostMatchesDomain(host, domain); });
}

bool isJobBoardFrameHost(std::string_view host) {
  return hostMatchesDomain(host, "indeed.com") || hostMatchesDomain(host, "dice.com");
}

bool isICIMSHost(std::string_view host) { return hostMatchesDomain(host, "icims.com"); }

bool isLinkedInHost(std::string_view host) { return hostMatchesDomain(host, "linkedin.com"); }

bool isWorkdayTenantHost(std::string_view lowerCasedHost) {
  return std::any_of(kWorkdayTenantDomains.begin(), kWorkdayTenantDomains.end(), [&](std::string_view domain) {
    return lowerCasedHost.size() > domain.size() + 1 && hostMatchesDomain(lowerCasedHost, domain);
  });
}

std::string urlScheme(std::string_view url) {
  const std::string copy(url);
  char* scheme = g_uri_parse_scheme(copy.c_str());
  std::string result = scheme ? lowerCased(scheme) : std::string();
  g_free(scheme);
  return result;
}

std::string urlPath(std::string_view url) {
  UriPtr uri = parse(url);
  return uri ? std::string(g_uri_get_path(uri.get())) : std::string();
}

}  // namespace tavix::url_rules
