#include "sites/workday_email_verification.h"

#include <glib.h>

#include <cmath>

#include "sites/url_rules.h"
#include "platform/text/regex.h"
#include "sites/site_urls.h"

namespace tavix {

namespace WorkdayEmailVerification {

namespace {

// The tenant domain whose hosts each belong to one employer.
constexpr std::string_view kTenantDomain = "myworkdayjobs.com";
constexpr std::size_t kLinkLimit = 8192;

using site_urls::parse;
using site_urls::UriPtr;

// Percent-decoded text; none when it decodes to no valid UTF-8 text or holds an escaped NUL.
std::optional<std::string> decoded(const char* text) {
  char* result = g_uri_unescape_string(text, nullptr);
  if (result == nullptr) return std::nullopt;
  std::optional<std::string> value;
  if (g_utf8_validate(result, -1, nullptr)) value = result;
  g_free(result);
  return value;
}

// The percent-decoded path's non-empty segments, after a leading locale ("en-US"); none when
// the path does not decode.
std::optional<std::vector<std::string>> segmentsAfterLocale(const char* path) {
  auto segments = site_urls::decodedSegments(path);
  static const text::Regex locale("^[a-z]{2}-[A-Z]{2}$");
  if (segments && !segments->empty() && locale.matchesWhole(segments->front())) segments->erase(segments->begin());
  return segments;
}

std::optional<Target> targetOf(GUri* uri) {
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme == nullptr || std::string_view(scheme) != "https" || host == nullptr) return std::nullopt;
  const std::string lowerHost = site_urls::lowerCased(host);
  if (lowerHost == kTenantDomain || !url_rules::hostMatchesDomain(lowerHost, kTenantDomain)) return std::nullopt;
  if (g_uri_get_userinfo(uri) != nullptr) return std::nullopt;
  const int port = g_uri_get_port(uri);
  if (port != -1 && port != 443) return std::nullopt;
  const auto segments = segmentsAfterLocale(g_uri_get_path(uri));
  static const text::Regex tenant("^[A-Za-z0-9_-]{1,160}$");
  if (!segments || segments->empty() || !tenant.matchesWhole(segments->front())) return std::nullopt;
  return Target{lowerHost, segments->front()};
}

bool holdsControlOrFormat(const std::string& text) {
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    const GUnicodeType type = g_unichar_type(g_utf8_get_char(p));
    if (type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT) return true;
  }
  return false;
}

// A redirect value: a path on the expected tenant that a browser resolves to that same tenant.
bool isTenantPath(const std::string& value, const Target& expected) {
  if (!value.starts_with("/") || value.starts_with("//")) return false;
  if (value.find('\\') != std::string::npos || holdsControlOrFormat(value)) return false;
  // Dot segments are resolved by the browser after this check ("/Acme/../Other"): refuse them.
  for (const auto& segment : site_urls::segments(value.substr(0, value.find_first_of("?#")))) {
    if (segment == "." || segment == "..") return false;
  }
  const UriPtr uri = parse("https://" + expected.host + value);
  return uri && targetOf(uri.get()) == expected;
}

}  // namespace

std::optional<Target> target(std::string_view url) {
  const UriPtr uri = parse(url);
  return uri ? targetOf(uri.get()) : std::nullopt;
}

std::optional<std::string> activation(std::string_view link, std::string_view expected) {
  if (link.size() > kLinkLimit) return std::nullopt;
  const UriPtr uri = parse(link);
  if (!uri) return std::nullopt;
  const auto page = target(expected);
  if (!page || targetOf(uri.get()) != page) return std::nullopt;
  if (g_uri_get_fragment(uri.get()) != nullptr) return std::nullopt;
  const auto segments = segmentsAfterLocale(g_uri_get_path(uri.get()));
  static const text::Regex token("^[A-Za-z0-9_-]{16,2048}$");
  if (!segments || segments->size() != 3 || (*segments)[1] != "activate" || !token.matchesWhole((*segments)[2])) {
    return std::nullopt;
  }
  if (const char* query = g_uri_get_query(uri.get())) {
    const std::string_view items(query);
    if (items.find('&') != std::string_view::npos || items.find(';') != std::string_view::npos) return std::nullopt;
    const std::size_t equals = items.find('=');
    if (items.substr(0, equals) != "redirect") return std::nullopt;
    if (equals != std::string_view::npos) {
      const auto value = decoded(std::string(items.substr(equals + 1)).c_str());
      if (!value || !isTenantPath(*value, *page)) return std::nullopt;
    }
  }
  return std::string(link);
}

}  // namespace WorkdayEmailVerification

GmailVerificationChoice GmailVerificationChoice::fromJson(const json::Json& object) {
  GmailVerificationChoice choice;
  choice.id = json::required<std::string>(object, "id");
  const double seconds = json::required<double>(object, "received_at");
  if (!std::isfinite(seconds)) throw json::DecodingError(json::DecodingError::Kind::dataCorrupted, "not a date", {std::string("received_at")});
  choice.receivedAt = Date(std::chrono::milliseconds(std::llround(seconds * 1000)));
  return choice;
}

GmailVerificationResolution GmailVerificationResolution::fromJson(const json::Json& object) {
  GmailVerificationResolution resolution;
  resolution.found = json::required<bool>(object, "found");
  resolution.url = json::optional<std::string>(object, "url");
  resolution.code = json::optional<std::string>(object, "code");
  resolution.recipient = json::optional<std::string>(object, "recipient");
  resolution.message = json::optional<std::string>(object, "message");
  resolution.requiresManual = json::optional<bool>(object, "requires_manual");
  resolution.choices = json::optional<std::vector<GmailVerificationChoice>>(object, "choices");
  return resolution;
}

}  // namespace tavix
