// The form agent's work (form_agent_work.h).
#include "browser/preparation/form_agent_work.h"

#include <algorithm>
#include <chrono>

#include "answers/auto_apply_question.h"
#include "browser/agent/page_agent.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/preparation/approved_fill_work.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "platform/text/text.h"
#include "sites/application_question_recovery.h"
#include "sites/location_choice.h"

namespace tavix::FormAgentWork {

namespace {

using namespace std::chrono_literals;

// An absent id is looked up as the empty string, so it matches only when the set itself holds "".
bool contains(const std::set<std::string>& ids, const std::optional<std::string>& id) {
  return ids.contains(id.value_or(""));
}

}  // namespace

bool isPendingControl(const std::set<std::string>& pending, const EmbeddedBrowserControl& control) {
  return contains(pending, control.fieldID);
}

bool isPendingValue(const std::set<std::string>& pending, const EmbeddedApprovedValue& value) {
  return contains(pending, value.fieldID);
}

bool isPendingField(const std::set<std::string>& pending, const PlannedField& field) {
  return pending.contains(field.id);
}

// For example, with `pending` {a, b}, controls for a and c and approved values for a and b, the
// view keeps the control for a and both values. The control for b need not be on the page: one
// entry left in each of the three lists is enough for a view.
std::optional<EntryView> narrowToOpenEntry(const EmbeddedBrowserSnapshot& step,
                                           const std::vector<PlannedField>& approved,
                                           const std::set<std::string>& pending) {
  // The view starts as a copy of the step, so the erasures below leave the caller's snapshot
  // whole.
  EntryView view{step, {}};
  std::erase_if(view.step.controls, [&](const auto& control) { return !isPendingControl(pending, control); });
  std::erase_if(view.step.approved, [&](const auto& value) { return !isPendingValue(pending, value); });
  std::ranges::copy_if(approved, std::back_inserter(view.missing),
                       [&](const PlannedField& field) { return isPendingField(pending, field); });
  if (view.step.controls.empty() || view.step.approved.empty() || view.missing.empty()) return std::nullopt;
  return view;
}

bool needsApplicant(const PlannedField& question, const ApplicantAnswers& answers) {
  // A field whose lookup is unfinished doesn't hold up the turn; `turnHead` can still ask about
  // the other questions.
  if (answers.deferred.contains(question.id)) return false;
  if (question.reason == ApplicationQuestionRecovery::missingWorkExample) return false;
  if (ApplicationLocationChoice::alreadyAnswered(question, answers.context)) return false;
  return !answers.answeredPopupKeys.contains(AutoApplyQuestion::key(question, answers.jobURL));
}

std::string agentLabel(const PlannedField& question, const EmbeddedBrowserSnapshot& step) {
  if (step.fieldLabels) {
    if (const auto found = step.fieldLabels->find(question.id); found != step.fieldLabels->end()) return found->second;
  }
  // The cut counts graphemes rather than bytes, so it can't split an accented letter or a
  // multi-byte character.
  return text::graphemePrefix(question.label, kLabelLength);
}

TurnHead turnHead(bool turnLeft, const std::vector<PlannedField>& missing, const std::vector<PlannedField>& approved,
                  const ApplicantAnswers& answers, const EmbeddedBrowserSnapshot& step) {
  if (!turnLeft) return {};
  const ApplicationQuestionRecovery::Partition split = ApplicationQuestionRecovery::partition(missing, approved);
  // One question waiting for the applicant stops the whole turn, even when others have answers.
  // With two supplied and one unanswered, the agent is asked with two labels if the unanswered one
  // is deferred, and not at all if it needs the applicant.
  if (std::ranges::any_of(split.unanswered, [&](const auto& question) { return needsApplicant(question, answers); })) {
    return {};
  }
  if (split.supplied.empty()) return {};
  TurnHead head{true, {}};
  for (const PlannedField& question : split.supplied) head.labels.push_back(agentLabel(question, step));
  return head;
}

void checkActionTarget(const EmbeddedBrowserAction& action, const EmbeddedBrowserSnapshot& step) {
  if (!action.target) return;
  const auto control = std::ranges::find(step.controls, *action.target, &EmbeddedBrowserControl::id);
  // This has to come before the next check, which dereferences `control`.
  if (control == step.controls.end()) throw DesktopServiceError::server(kForeignTargetMessage);
  // An unset `forbidden` counts as not forbidden.
  if (control->final || control->forbidden.value_or(false)) throw DesktopServiceError::server(kFinalControlMessage);
}

json::Json actionRecord(bool succeeded, std::int64_t turns) {
  return json::Json{{"succeeded", succeeded}, {"turn", turns}};
}

json::Json handOverRecord(bool formReadable, const EmbeddedBrowserSnapshot& step, std::size_t missingCount,
                          bool resumeAttached) {
  json::Json record = json::Json::object();
  record["succeeded"] = formReadable;
  record["has_form"] = step.hasForm;
  record["resume_attached"] = resumeAttached;
  // The counts are cast from `std::size_t` so that they are stored as signed JSON integers.
  record["missing_count"] = static_cast<std::int64_t>(missingCount);
  record["control_count"] = static_cast<std::int64_t>(step.controls.size());
  return record;
}

// `fields` and `check` are taken by value, so they live in the coroutine's frame across its
// suspensions.
Task<EmbeddedBrowserSnapshot> refillRecovered(BrowserModel& tab, std::set<std::string> fields,
                                              std::function<void()> check) {
  // `tab` is only a reference; this shared pointer keeps the tab alive while the coroutine is
  // suspended.
  auto self = tab.shared_from_this();
  co_await tab.fill().fillCurrentPlan(true, std::move(fields));
  // The guard returns nothing, so it can stop the refill only by throwing. Running first, it takes
  // precedence over a fill failure.
  check();
  ApprovedFillWork::throwWhenFillFailed(tab);
  co_await sleepFor(400ms);
  // The run may have changed during the pause, so the guard is asked again before the page is
  // read. It isn't asked after the observation.
  check();
  co_return co_await tab.agent().embeddedObservation();
}

}  // namespace tavix::FormAgentWork
