// The value rules of a preparation run; see preparation_rules.h.
#include "browser/preparation/preparation_rules.h"

#include <array>

#include "sites/url_rules.h"
#include "platform/text/regex.h"
#include "sites/oracle_application_entry.h"
#include "sites/site_urls.h"

namespace tavix::PreparationRules {

namespace {

// Job boards whose postings are applied for by hand, never prepared.
constexpr std::array<std::string_view, 2> kManualOnlyJobBoards{"indeed.com", "dice.com"};
// The applicant-tracking service whose job pages load their application in a frame.
constexpr std::string_view kFramedApplicationService = "icims.com";

bool onDomain(std::string_view host, std::string_view domain) {
  return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                            host[host.size() - domain.size() - 1] == '.');
}

// Controls neither final nor forbidden whose whole label matches `pattern`, any case.
std::vector<const EmbeddedBrowserControl*> candidates(const EmbeddedBrowserSnapshot& snapshot,
                                                      const text::Regex& pattern) {
  std::vector<const EmbeddedBrowserControl*> found;
  for (const EmbeddedBrowserControl& control : snapshot.controls) {
    if (control.final || control.forbidden.value_or(false)) continue;
    if (pattern.search(control.label)) found.push_back(&control);
  }
  return found;
}

}  // namespace

std::optional<EmbeddedBrowserControl> applyControl(const EmbeddedBrowserSnapshot& snapshot) {
  static const std::array<text::Regex, 2> kPatterns{
      // The manual choice, its caption alone or followed by the line saying what it does.
      text::Regex("^(?:apply manually|enter manually)(?:\\s.*)?$", {.caseInsensitive = true}),
      text::Regex("^apply(?: now| for (?:this )?job)?$", {.caseInsensitive = true})};
  for (const text::Regex& pattern : kPatterns) {
    const auto found = candidates(snapshot, pattern);
    if (found.size() == 1) return *found.front();
    if (found.size() > 1) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> contextEmail(const std::optional<ApplicantContext>& context) {
  if (!context) return std::nullopt;
  for (const ContextProfileField& field : context->profileFields) {
    if (field.key == "personal.email") return field.value;
  }
  return std::nullopt;
}

std::optional<std::string> approvedEmail(const std::optional<ApplicantContext>& context,
                                         const std::optional<FieldPlan>& plan) {
  if (auto email = contextEmail(context)) return email;
  if (!plan) return std::nullopt;
  static const text::Regex kEmailLabel(R"(\bemail(?: address)?\b)", {.caseInsensitive = true});
  for (const PlannedField& field : plan->planned) {
    if (kEmailLabel.search(field.label)) return field.value;
  }
  return std::nullopt;
}

bool isManualOnlyJobBoard(std::string_view url) {
  const std::optional<std::string> host = site_urls::host(url);
  if (!host || host->empty()) return false;
  const std::string lowered = site_urls::lowerCased(*host);
  for (std::string_view board : kManualOnlyJobBoards) {
    if (onDomain(lowered, board)) return true;
  }
  return false;
}

bool isEmployerOracleHost(std::optional<std::string_view> host) {
  return host && *host == OracleApplicationEntry::employerHost();
}

bool mayInspectWhileLoading(std::string_view url) {
  const std::optional<std::string> host = url_rules::normalizedHost(url);
  if (!host || !onDomain(*host, kFramedApplicationService)) return false;
  const site_urls::UriPtr uri = site_urls::parse(url);
  if (!uri) return false;
  static const text::Regex kJobPath(R"(^/jobs/\d+(?:/|$))");
  return kJobPath.search(g_uri_get_path(uri.get()));
}

}  // namespace tavix::PreparationRules
