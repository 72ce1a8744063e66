#include "sites/page_state_rules.h"

#include <algorithm>
#include <set>

#include "sites/url_rules.h"
#include "answers/auto_apply_question.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

// An Apply control; the manual choice of a "Start Your Application" dialog may carry a line saying
// what it does under its caption ("Apply Manually  Enter your information yourself").
const text::Regex& applyEntryPattern() {
  static const text::Regex pattern("^(?:apply(?: now| for (?:this )?job)?|apply manually(?:\\s.*)?)$", {.caseInsensitive = true});
  return pattern;
}

bool showsAllowedControl(const EmbeddedBrowserSnapshot& snapshot, const text::Regex& caption) {
  return std::any_of(snapshot.controls.begin(), snapshot.controls.end(), [&](const auto& control) {
    return !control.final && !control.forbidden.value_or(false) && caption.matchesWhole(control.label);
  });
}

bool showsApplyEntry(const EmbeddedBrowserSnapshot& snapshot) {
  return showsAllowedControl(snapshot, applyEntryPattern());
}

// A control that moves the application on to its next step.
bool showsProgressControl(const EmbeddedBrowserSnapshot& snapshot) {
  static const text::Regex progress(
      "^(?:apply(?: now| manually| for (?:this )?job)?|autofill with resum[eé]|start (?:your )?application|next|"
      "continue|done|save (?:and|&) continue|review(?: application)?)$",
      {.caseInsensitive = true});
  return showsAllowedControl(snapshot, progress);
}

// The page can still be moving on by itself: no form, no final control, no block, not gone.
bool mayStillChange(const EmbeddedBrowserSnapshot& snapshot) {
  return !snapshot.hasForm && !snapshot.final && snapshot.blocked.empty() && !isUnavailableJob(snapshot);
}

// The non-button controls as "type|label" texts, label white space collapsed, lower-cased.
std::set<std::string> formSignature(const EmbeddedBrowserSnapshot& snapshot) {
  static const std::set<std::string> buttons = {"button", "submit", "reset", "a", "option"};
  std::set<std::string> signature;
  for (const auto& control : snapshot.controls) {
    const std::string type = text::lowercased(control.type);
    if (buttons.contains(type)) continue;
    static const text::Regex whitespace("\\s+");
    const std::string label = text::trimWhitespaceAndNewlines(whitespace.replacingMatches(control.label, " "));
    signature.insert(type + "|" + text::lowercased(label));
  }
  return signature;
}

}  // namespace

bool isUnavailableJob(const EmbeddedBrowserSnapshot& snapshot) {
  static const text::Regex gone(
      "the page you are looking for (?:does(?:n't| not) exist|was not found)|the job that you were looking for "
      "either does not exist or is no longer open|(?:this|the) (?:job|position|posting) (?:is no longer "
      "(?:available|open)|has been (?:filled|closed)|is closed)",
      {.caseInsensitive = true});
  return !snapshot.hasForm && !snapshot.final && !showsApplyEntry(snapshot) && gone.search(snapshot.text);
}

bool isPendingWorkdayPosting(const EmbeddedBrowserSnapshot& snapshot) {
  const std::optional<std::string> host = url_rules::lowerCasedHost(snapshot.url);
  if (!host || !url_rules::isWorkdayTenantHost(*host)) return false;
  const std::string path = url_rules::urlPath(snapshot.url);
  if (path.find("/job/") == std::string::npos || path.find("/apply") != std::string::npos) return false;
  return mayStillChange(snapshot) && !showsApplyEntry(snapshot);
}

bool isLoadingApplicationStep(const EmbeddedBrowserSnapshot& snapshot) {
  if (!mayStillChange(snapshot)) return false;
  static const text::Regex loadingText("\\bloading\\b", {.caseInsensitive = true});
  static const text::Regex applyPath("/apply(?:/|$)");
  static const text::Regex errorText("something went wrong|error code|no longer available|job (?:not found|closed)",
                                     {.caseInsensitive = true});
  const std::optional<std::string> host = url_rules::lowerCasedHost(snapshot.url);
  const bool workdayApplyStep = host && url_rules::isWorkdayTenantHost(*host) &&
                                applyPath.search(url_rules::urlPath(snapshot.url)) && !errorText.search(snapshot.text);
  return (loadingText.search(snapshot.text) || workdayApplyStep) && !showsProgressControl(snapshot);
}

bool canResumeNativePreparation(const EmbeddedBrowserSnapshot& snapshot, const EmbeddedBrowserSnapshot& after) {
  if (!snapshot.hasForm || snapshot.final || !snapshot.blocked.empty()) return false;
  return !after.hasForm || formSignature(snapshot) != formSignature(after);
}

std::vector<std::string> unscannedQuestions(const EmbeddedBrowserSnapshot& snapshot,
                                            const std::vector<FormField>& fields) {
  if (!snapshot.hasForm || !snapshot.blocked.empty()) return {};
  const auto normalized = [](const std::string& label) { return AutoApplyQuestion::normalized(label); };
  std::set<std::string> scanned;
  for (const auto& field : fields) scanned.insert(normalized(field.label));
  std::set<std::string> unboundRequired;
  for (const auto& label : snapshot.unboundRequiredLabels.value_or(std::vector<std::string>{})) {
    unboundRequired.insert(normalized(label));
  }
  std::vector<std::string> questions;
  for (const auto& label : snapshot.missing) {
    std::string question = normalized(label);
    if (!scanned.contains(question) || unboundRequired.contains(question)) questions.push_back(std::move(question));
  }
  for (const auto& label : snapshot.unboundDisclosureLabels.value_or(std::vector<std::string>{})) {
    questions.push_back(normalized(label));
  }
  const auto staleList = snapshot.staleFieldIDs.value_or(std::vector<std::string>{});
  const std::set<std::string> stale(staleList.begin(), staleList.end());
  std::set<std::string> found;
  for (const auto& field : fields) {
    if (!stale.contains(field.id)) continue;
    questions.push_back(normalized(field.label));
    found.insert(field.id);
  }
  questions.insert(questions.end(), stale.size() - found.size(), std::string());
  // Byte order of UTF-8 is code-point order.
  std::sort(questions.begin(), questions.end());
  return questions;
}

bool hasUnscannedQuestions(const EmbeddedBrowserSnapshot& snapshot, const std::vector<FormField>& fields) {
  return !unscannedQuestions(snapshot, fields).empty();
}

}  // namespace tavix
