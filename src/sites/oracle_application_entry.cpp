/*
 * Recognises Oracle candidate pages and decides what may be done on them: open the application,
 * accept the email terms, or use a verification code. supports() takes any subdomain of the Oracle
 * cloud domain, whereas the Apply control and the verification request are limited to one employer
 * host through specialEmployerPath(). A verification request remembers the requisition path of its
 * starting page, and matches() compares later pages with it. Each check answers false or none when
 * an address cannot be read or does not fit.
 */
#include "sites/oracle_application_entry.h"

#include <glib.h>

#include <algorithm>

#include "platform/bundle/bundle.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"
#include "scripts/oracle_entry.h"
#include "sites/site_urls.h"

namespace tavix {

namespace {

// Held without a leading dot; supports() adds it before comparing.
constexpr std::string_view kOracleCloudDomain = "oraclecloud.com";
// The one employer whose Candidate Experience posting page gets its own Apply rule.
constexpr std::string_view kSpecialEmployerHost = "eeho.fa.us2.oraclecloud.com";

using site_urls::lowerCased;
using site_urls::parse;
using site_urls::UriPtr;

// The path of an https address on the special-cased employer's host (exact host, no user, no
// port but 443); none otherwise.
std::optional<std::string> specialEmployerPath(std::string_view url) {
  const UriPtr uri = parse(url);
  if (!uri) return std::nullopt;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if (!scheme || std::string_view(scheme) != "https" || !host || std::string_view(host) != kSpecialEmployerHost) {
    return std::nullopt;
  }
  if (g_uri_get_userinfo(uri.get()) != nullptr) return std::nullopt;
  const int port = g_uri_get_port(uri.get());
  if (port != -1 && port != 443) return std::nullopt;
  return std::string(g_uri_get_path(uri.get()));
}

// Cuts a page's path down to its job. /hcmUI/CandidateExperience/en/sites/CX_1/job/123/apply/email
// gives the part up to /job/123. The lookahead demands a slash or the end after the digits, so
// /job/123a gives none instead of a shortened number.
std::optional<std::string> requisition(std::string_view page) {
  const auto path = specialEmployerPath(page);
  if (!path) return std::nullopt;
  static const text::Regex pattern(R"(^/hcmUI/CandidateExperience/en/sites/CX(?:_\d+)?/job/\d+(?=/|$))");
  const auto match = pattern.firstMatch(*path);
  if (!match) return std::nullopt;
  return match->text;
}

}  // namespace

// An answer without "terms" reads as empty text; the other members are asked for as required.
OracleEntryState OracleEntryState::fromJson(const json::Json& object) {
  return OracleEntryState{json::required<std::string>(object, "id"), json::required<std::string>(object, "url"),
                          json::required<std::string>(object, "stage"), json::required<std::string>(object, "error"),
                          json::optional<std::string>(object, "terms").value_or("")};
}

std::optional<OracleVerificationRequest> OracleVerificationRequest::make(std::string_view page,
                                                                         std::string_view recipient, Date sentAfter) {
  auto found = requisition(page);
  if (!found) return std::nullopt;
  // The recipient is trimmed and lower-cased once here, so the request holds it in one form.
  return OracleVerificationRequest(text::lowercased(text::trimWhitespaceAndNewlines(recipient)), sentAfter,
                                   std::move(*found));
}

// Holds for any page under the same job, from the posting to its apply steps. The site segment is
// part of the path, so the same number under another CX site does not match.
bool OracleVerificationRequest::matches(std::string_view page) const {
  const auto found = requisition(page);
  return found && *found == requisition_;
}

namespace OracleApplicationEntry {

std::string_view employerHost() { return kSpecialEmployerHost; }

bool supports(std::optional<std::string_view> url) {
  if (!url) return false;
  const UriPtr uri = parse(*url);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if (!scheme || std::string_view(scheme) != "https" || !host) return false;
  const std::string lowered = lowerCased(host);
  // The added dot means a host must be a real subdomain: neither the bare domain nor a longer name
  // that merely ends in the same letters passes.
  if (!lowered.ends_with("." + std::string(kOracleCloudDomain))) return false;
  static const text::Regex applyRoute("/CandidateExperience/.+/job/[^/]+/apply(?:/|$)");
  static const text::Regex postingRoute("^/hcmUI/CandidateExperience/[A-Za-z-]+/sites/[A-Za-z0-9_-]+/job/[0-9]+/?$");
  const std::string path = g_uri_get_path(uri.get());
  // The apply route may sit anywhere in the path, while the posting route must be the entire path.
  return applyRoute.search(path) || postingRoute.matchesWhole(path);
}

bool mayAcceptEmailTerms(std::optional<std::string_view> url, bool preference,
                         const std::vector<std::string>& authorizedHosts, bool requireInteractiveApproval) {
  // Required interactive approval comes first and overrides both the preference and the host list.
  if (requireInteractiveApproval || !supports(url)) return false;
  if (preference) return true;
  // supports() has already parsed this address, so the result is used without another null check.
  const UriPtr uri = parse(*url);
  const char* host = g_uri_get_host(uri.get());
  const std::string lowered = host ? lowerCased(host) : std::string();
  // The page's host is lower-cased but the list is not, so its entries must be in lower case to
  // match.
  if (std::find(authorizedHosts.begin(), authorizedHosts.end(), lowered) == authorizedHosts.end()) return false;
  // Without the preference, a listed host is accepted only on the email step itself; a trailing
  // slash or a further segment gives false.
  return std::string_view(g_uri_get_path(uri.get())).ends_with("/apply/email");
}

bool mayAcceptEmailTerms(std::optional<std::string_view> url, bool preference) {
  const Bundle& bundle = Bundle::main();
  std::vector<std::string> hosts;
  // The list counts only as a whole: one entry that is not a string leaves hosts empty, and then
  // only the preference can allow acceptance.
  if (const auto list = bundle.object("TavixAutomaticOracleEmailTermsHosts");
      list && list->is_array() && std::all_of(list->begin(), list->end(), [](const auto& h) { return h.is_string(); })) {
    for (const auto& host : *list) hosts.push_back(host.template get<std::string>());
  }
  return mayAcceptEmailTerms(url, preference, hosts, bundle.isTrue("TavixRequireInteractiveTermsApproval"));
}

// Spaces and hyphens are dropped before the length is checked, so "123-456" gives "123456". Three
// digits, eleven digits or any letter give none.
std::optional<std::string> validCode(std::string_view code) {
  static const text::Regex removed(R"([\s-]+)");
  static const text::Regex digits("^[0-9]{4,10}$");
  std::string kept = removed.replacingMatches(code, "");
  if (!digits.matchesWhole(kept)) return std::nullopt;
  return kept;
}

// Finds the control that opens the application from a posting page. A page that already has a
// form, is final or lies beyond the posting gives none.
std::optional<EmbeddedBrowserControl> applicationEntry(const EmbeddedBrowserSnapshot& snapshot) {
  const auto path = specialEmployerPath(snapshot.url);
  if (!path || snapshot.hasForm || snapshot.final) return std::nullopt;
  static const text::Regex posting(R"(/job/\d+/?$)");
  if (!posting.search(*path)) return std::nullopt;
  static const text::Regex apply("^apply(?: now| for (?:this )?job)?$", {.caseInsensitive = true});
  std::vector<const EmbeddedBrowserControl*> candidates;
  for (const auto& control : snapshot.controls) {
    // A control that does not say whether it is forbidden counts as allowed.
    if (!control.final && !control.forbidden.value_or(false) && apply.matchesWhole(control.label)) {
      candidates.push_back(&control);
    }
  }
  if (candidates.empty()) return std::nullopt;
  // Repeated buttons with the same label are taken as one choice and the first is returned.
  // "Apply" beside "Apply now" is undecided, so the result is none.
  const std::string first = text::lowercased(text::trimWhitespaceAndNewlines(candidates.front()->label));
  for (const auto* candidate : candidates) {
    if (text::lowercased(text::trimWhitespaceAndNewlines(candidate->label)) != first) return std::nullopt;
  }
  return *candidates.front();
}

const std::string& script() { return scripts::oracleEntryScript(); }

}  // namespace OracleApplicationEntry

}  // namespace tavix
