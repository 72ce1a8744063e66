// The fill run's Workday phases: the items the fill script left to native input on a Workday form
// go to their widget drivers (browser/agent/workday_widget_drivers.h) one at a time, in list
// order, and each driver's answer is booked as filled or as a failure under its label.
//   nativeWorkdayTextareas  role descriptions and sponsorship details, typed natively
//   nativeCareerSources     "How did you hear about us?", answered with the careers site
//   nativeDates             date spin-buttons, verified and retried once; a lost date stops the fill
//   nativeSkills            the Skills and Field of Study prompts, with progress and their event
#include "browser/agent/workday_widget_drivers.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/page_replies.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "service/desktop_service.h"
#include "sites/application_answers.h"
#include "sites/application_question_recovery.h"
#include "sites/workday_widget_rules.h"

namespace tavix {

namespace {

constexpr const char* kDatesNotRetained =
    "Workday did not retain the reviewed dates after verification. Preparation paused before continuing; no extra "
    "résumé was uploaded.";

// The items of a native list; none when the list is missing or holds anything but records.
std::vector<json::Json> itemsOf(const json::Json& result, const std::string& key) {
  const auto found = result.find(key);
  if (found == result.end() || !found->is_array()) return {};
  if (!std::all_of(found->begin(), found->end(), [](const auto& item) { return item.is_object(); })) return {};
  // Copies the records out of the run's result, so a phase that suspends between items walks a
  // list of its own and holds no reference into `run.result`.
  return found->get<std::vector<json::Json>>();
}

// A date request the plan still stands behind: a résumé history date or today's date.
const PlannedField* approvedDate(const std::vector<PlannedField>& sent, const json::Json& request) {
  const auto id = textOf(request, "id");
  const auto value = textOf(request, "value");
  if (!id || !value) return nullptr;
  const PlannedField* field = WorkdayHandOff::sentField(sent, *id, *value);
  // An id and value that match a sent field are not enough: a field that is neither a history date
  // nor a system date is refused here, and its request is never typed.
  if (!field || !(field->historySection || ApplicationSystemDate::isSystemField(*field))) return nullptr;
  return field;
}

// The values a skills prompt receives: the distinct lines of the résumé skills, or the one field of
// study.
std::vector<std::string> promptValues(const std::string& fieldLabel, const std::string& value) {
  // Only the exact label "Skills" is split. A field of study such as "Economics, Finance" stays
  // one entry, comma included, and is searched for as a whole.
  if (fieldLabel == "Skills") return WorkdaySkillKeyboard::skillsOf(value);
  return std::vector<std::string>(1, value);
}

}  // namespace

// The answer tells only whether `list` names one of the four phases, not how its items fared: an
// empty or wholly failed list still gives true. Failures are booked in `run.failedLabels`, and an
// exception from a phase passes through to the caller.
Task<bool> FormFiller::runWorkdayPhase(FillRun& run, const std::string& list, const std::function<void()>& pageCheck) {
  if (list == "nativeWorkdayTextareas") {
    co_await runWorkdayTextareas(run, pageCheck);
  } else if (list == "nativeCareerSources") {
    co_await runWorkdayCareerSources(run, pageCheck);
  } else if (list == "nativeDates") {
    co_await runWorkdayDates(run, pageCheck);
  } else if (list == "nativeSkills") {
    co_await runWorkdaySkills(run, pageCheck);
  } else {
    co_return false;
  }
  co_return true;
}

Task<void> FormFiller::runWorkdayTextareas(FillRun& run, const std::function<void()>& pageCheck) {
  const std::vector<json::Json> items = itemsOf(run.result, "nativeWorkdayTextareas");
  for (const auto& item : items) {
    const auto id = textOf(item, "id");
    const auto value = textOf(item, "value");
    if (!id || !value) continue;
    const PlannedField* field = WorkdayHandOff::sentField(run.sent, *id, *value);
    const auto flag = item.find("sponsorshipDetails");
    // The type is checked before `get<bool>()`, which throws on a value of another type. A missing
    // flag, or the string "true", therefore counts as false.
    const bool sponsorship = flag != item.end() && flag->is_boolean() && flag->get<bool>();
    if (!field || !WorkdayHandOff::historyTextEligible(*field, sponsorship)) continue;
    const std::string label = field->label;
    // Counted only once the item has passed its checks. From here it ends either in `filled` or in
    // `failedLabels`, unless the driver throws; items skipped above appear in none of the three.
    ++run.handedOff;
    // Named before the await: GCC 12 destroys a temporary made inside the awaited expression twice.
    WidgetPage page{&browser().webFrames(), browser().applicationFrame};
    auto typing = WorkdayHistoryTextInput::fill(std::move(page), *id, *value, sponsorship, pageCheck);
    const bool typed = co_await std::move(typing);
    if (typed) {
      ++run.filled;
    } else {
      run.failedLabels.push_back(label);
    }
  }
}

Task<void> FormFiller::runWorkdayCareerSources(FillRun& run, const std::function<void()>& pageCheck) {
  const std::vector<json::Json> items = itemsOf(run.result, "nativeCareerSources");
  for (const auto& item : items) {
    const auto id = textOf(item, "id");
    const auto value = textOf(item, "value");
    if (!id || !value) continue;
    const PlannedField* field = WorkdayHandOff::sentField(run.sent, *id, *value);
    if (!field) continue;
    // There are two ways in: the applicant's own answer, or an approved referral preference. The
    // way taken also decides below how the choice label is found and whether an exact option is
    // allowed.
    const bool ownAnswer = WorkdayHandOff::applicantsOwnAnswer(*field);
    if (!ownAnswer && !ApplicationQuestionRecovery::approvedReferralPreference(*field)) continue;
    // A copy, because the label is still needed after the driver has suspended this coroutine.
    const PlannedField sent = *field;
    ++run.handedOff;
    const WidgetPage page{&browser().webFrames(), browser().applicationFrame};
    const std::optional<std::string> choiceLabel = ownAnswer ? WorkdayHandOff::ownAnswerChoiceLabel(sent, *value)
                                                             : WorkdayHandOff::approvedChoiceLabel(sent, *value);
    // An own answer without a choice label is booked as failed before the driver is started. An
    // approved preference without one goes on, and the driver receives the empty optional.
    if (ownAnswer && !choiceLabel) {
      run.failedLabels.push_back(sent.label);
      continue;
    }
    std::optional<std::string> employer;
    // Without a selected job the employer stays empty and the driver is still called.
    if (const auto& job = browser().selectedJob.get()) employer = WorkdayHandOff::employerName(job->company, job->url);
    const bool exact = ownAnswer || ApplicationQuestionRecovery::allowsExactReferralOption(sent);
    const bool chosen =
        co_await WorkdayCareerSourceInput::fill(page, *id, choiceLabel, employer, exact, pageCheck);
    if (chosen) {
      ++run.filled;
    } else {
      run.failedLabels.push_back(sent.label);
    }
  }
}

// Works in passes over the approved requests: type each date, ask the page which ones it lost,
// type those again, ask once more. The request list is built once, so both checks cover the same
// dates and leave out any that were not approved.
Task<void> FormFiller::runWorkdayDates(FillRun& run, const std::function<void()>& pageCheck) {
  json::Json requests = json::Json::array();
  const std::vector<json::Json> items = itemsOf(run.result, "nativeDates");
  for (const auto& item : items) {
    if (approvedDate(run.sent, item)) requests.push_back(item);
  }
  // Builds a new page value for each driver call, so each call gets the application frame as it
  // stands then and not the one from before the first date.
  auto page = [&] { return WidgetPage{&browser().webFrames(), browser().applicationFrame}; };
  for (const auto& request : requests) {
    const CancellationTokenPtr token = co_await currentCancellation();
    // Looked at before each date, so a cancelled run stops between two dates instead of typing the
    // rest. A missing token means there is nothing to cancel.
    if (token && token->isCancelled()) throw CancellationError();
    const auto domID = textOf(request, "domID");
    if (!domID || !approvedDate(run.sent, request)) continue;
    ++run.handedOff;
    auto typing = WorkdayDateKeyboard::fill(page(), *domID, *textOf(request, "value"), pageCheck);
    const bool typed = co_await std::move(typing);
    if (typed) {
      ++run.filled;
    } else {
      run.failedLabels.push_back(textOf(request, "label").value_or("Date"));
    }
  }
  // Asked after the last date is typed, so a date the driver reported as typed but the page
  // dropped later is found too.
  const std::vector<std::string> lost = co_await WorkdayDateKeyboard::mismatches(page(), requests);
  for (const auto& request : requests) {
    // Dates that held are not typed again. The retry's own answer is discarded because the second
    // check decides: if three dates were typed and two are lost, those two are retyped, and one
    // still lost is enough to throw.
    if (std::find(lost.begin(), lost.end(), textOf(request, "id").value_or("")) == lost.end()) continue;
    (void)co_await WorkdayDateKeyboard::fill(page(), textOf(request, "domID").value_or(""),
                                             textOf(request, "value").value_or(""), pageCheck);
  }
  const std::vector<std::string> stillLost = co_await WorkdayDateKeyboard::mismatches(page(), requests);
  if (!stillLost.empty()) {
    throw DesktopServiceError::server(kDatesNotRetained);
  }
}

Task<void> FormFiller::runWorkdaySkills(FillRun& run, const std::function<void()>& pageCheck) {
  const std::vector<json::Json> items = itemsOf(run.result, "nativeSkills");
  for (const auto& item : items) {
    const auto id = textOf(item, "id");
    const auto domID = textOf(item, "domID");
    const auto value = textOf(item, "value");
    if (!id || !domID || !value) continue;
    const PlannedField* field = WorkdayHandOff::sentField(run.sent, *id, *value);
    // A sent field that is no skills prompt gives no label and is skipped uncounted. The label
    // then steers the splitting of the value, the progress text and whether an event is recorded.
    const auto fieldLabel = field ? WorkdayHandOff::skillsPromptLabel(*field) : std::nullopt;
    if (!fieldLabel) continue;
    ++run.handedOff;
    const std::vector<std::string> skills = promptValues(*fieldLabel, *value);
    // The progress callback holds the tab weakly: it does not keep a closed tab alive, and a
    // report that comes after the tab is gone does nothing.
    const std::weak_ptr<BrowserModel> model = browser().shared_from_this();
    auto progress = [model, label = *fieldLabel](int done, int total) {
      if (auto browser = model.lock()) {
        browser->preparation().preparationMessage = WorkdayHandOff::skillsProgressMessage(label, done, total);
      }
    };
    WidgetPage page{&browser().webFrames(), browser().applicationFrame};
    auto typing = WorkdaySkillKeyboard::fill(std::move(page), *domID, skills, *fieldLabel,
                                             preparation().catalogPreparationAttemptID(), *id, pageCheck, progress);
    const WorkdaySkillKeyboard::Result result = co_await std::move(typing);
    // One selected value is enough to count the prompt as filled. With five skills, two selected
    // and three unavailable, the event below carries succeeded true, attempted 5, field_count 2
    // and missing_count 3.
    if (result.selected > 0) {
      ++run.filled;
    } else {
      run.failedLabels.push_back(*fieldLabel);
    }
    if (*fieldLabel != "Skills") continue;
    std::optional<BrowserReviewRun> record = preparation().browserAutomationResult.get();
    // A tab without a run record of its own reports under the record of its owner tab, if there is
    // one.
    if (!record) {
      if (auto owner = browser().tabOwner()) record = owner->preparation().browserAutomationResult.get();
    }
    auto service = browser().service();
    // The event needs a run to belong to and a service to take it. Without either it is left out,
    // and the booking above stands.
    if (!record || !service) continue;
    json::Json outcome = json::Json::object();
    outcome["succeeded"] = result.selected > 0;
    outcome["attempted"] = static_cast<int>(skills.size());
    outcome["field_count"] = result.selected;
    outcome["missing_count"] = result.unavailable;
    co_await service->recordEmbeddedEvent(record->id, "fill-resume-skills", std::move(outcome), std::nullopt);
  }
}

}  // namespace tavix
