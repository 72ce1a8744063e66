#include "sites/page_state_rules.h"

#include "browser/browser_url_rules.h"
#include "platform/text/regex.h"

namespace tavix {

namespace {

const text::Regex& applyEntryPattern() {
  static const text::Regex pattern("^apply(?: now| manually| for (?:this )?job)?$", {.caseInsensitive = true});
  return pattern;
}

bool showsApplyEntry(const EmbeddedBrowserSnapshot& snapshot) {
  for (const auto& control : snapshot.controls) {
    if (!control.final && !control.forbidden.value_or(false) && applyEntryPattern().matchesWhole(control.label)) {
      return true;
    }
  }
  return false;
}

}  // namespace

WorkdayStepInspection WorkdayStepInspection::fromJson(const json::Json& object) {
  WorkdayStepInspection inspection;
  inspection.recognized = json::required<bool>(object, "recognized");
  inspection.blocked = json::required<std::vector<std::string>>(object, "blocked");
  return inspection;
}

bool isUnavailableJob(const EmbeddedBrowserSnapshot& snapshot) {
  static const text::Regex gone(
      "the page you are looking for (?:does(?:n't| not) exist|was not found)|the job that you were looking for "
      "either does not exist or is no longer open|(?:this|the) (?:job|position|posting) (?:is no longer "
      "(?:available|open)|has been (?:filled|closed)|is closed)",
      {.caseInsensitive = true});
  return !snapshot.hasForm && !snapshot.final && !showsApplyEntry(snapshot) && gone.search(snapshot.text);
}

bool isPendingWorkdayPosting(const EmbeddedBrowserSnapshot& snapshot) {
  const std::optional<std::string> host = browser::lowerCasedHost(snapshot.url);
  if (!host || !browser::isWorkdayTenantHost(*host)) return false;
  const std::string path = browser::urlPath(snapshot.url);
  if (path.find("/job/") == std::string::npos || path.find("/apply") != std::string::npos) return false;
  return !snapshot.hasForm && !snapshot.final && !isUnavailableJob(snapshot) && snapshot.blocked.empty() &&
         !showsApplyEntry(snapshot);
}

}  // namespace tavix
