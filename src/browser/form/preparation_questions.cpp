// The questions a preparation still asks after a fill: the page's report of answerable fields left
// unanswered or invalid, and the one context-only planner request that may answer required manual
// questions from the applicant's saved Context.
#include "answers/auto_apply_question.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "platform/async/cancellation.h"
#include "scripts/application_flow.h"
#include "browser/page_script_error.h"
#include "cloud/desktop_service_error.h"
#include "sites/application_question_recovery.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

constexpr const char* kUnreadableMissingQuestions =
    "Could not read which questions the page still shows unanswered. Scan the page again.";

// The candidates the page still shows unanswered or invalid (every one of them due, or only those
// the page or the plan makes due).
Task<std::vector<PlannedField>> stillMissingOnPage(std::shared_ptr<BrowserModel> browser,
                                                   std::vector<PlannedField> candidates, bool everyFieldDue) {
  // The candidates were taken by value, so this list and the coroutine's own copy both outlast the
  // page call, and the filter below works on the same fields that were sent.
  json::Json fields = json::Json::array();
  for (const auto& field : candidates) fields.push_back(field.toJson());
  json::Json arguments = json::Json::object();
  arguments["fields"] = std::move(fields);
  // The key is sent only when true. Without it the script reports just the fields that the page or
  // the plan makes due.
  if (everyFieldDue) arguments["everyFieldDue"] = true;
  const json::Json result =
      co_await browser->callInApplicationFrame(scripts::missingAutoApplyAnswersScript(), std::move(arguments));
  // An answer that is no list of identifiers says nothing about the page: it must not pass for a
  // page with every question answered.
  const std::optional<std::set<std::string>> missing = ApplicationQuestionRecovery::reportedMissingIDs(result);
  if (!missing) throw DesktopServiceError::server(kUnreadableMissingQuestions);
  // What is left keeps its incoming order. Reported identifiers that match no candidate are
  // ignored, and an empty report leaves an empty list: nothing is missing.
  std::erase_if(candidates, [&](const PlannedField& field) { return !missing->contains(field.id); });
  co_return candidates;
}

}  // namespace

// Planned fields are asked about along with the editable manual ones, since a planned answer may
// still show as unanswered or invalid on the page. With no answerable candidate the page is not
// called at all.
Task<std::vector<PlannedField>> ApplicationForm::missingAutoApplyQuestions() {
  auto self = browser().shared_from_this();
  std::vector<PlannedField> candidates;
  if (const auto& current = plan.get()) candidates = current->planned;
  for (auto& field : editableManualFields()) candidates.push_back(std::move(field));
  std::erase_if(candidates, [](const PlannedField& field) { return !AutoApplyQuestion::answerable(field); });
  if (candidates.empty()) co_return std::vector<PlannedField>{};
  co_return co_await stillMissingOnPage(std::move(self), std::move(candidates), false);
}

// Looks only at manual fields and treats each one as due, so an optional question can be reported
// here too.
Task<std::vector<PlannedField>> ApplicationForm::questionsLeftToTheApplicant() {
  auto self = browser().shared_from_this();
  std::vector<PlannedField> candidates;
  if (const auto& current = plan.get()) {
    for (const PlannedField& field : current->manual) {
      if (AutoApplyQuestion::leftToTheApplicant(field)) candidates.push_back(field);
    }
  }
  if (candidates.empty()) co_return candidates;
  co_return co_await stillMissingOnPage(std::move(self), std::move(candidates), true);
}

// Moves required manual questions into the plan when saved Context answers them. The search object
// belongs to the caller and remembers, per address and field, what was asked, matched or failed,
// so repeated calls reuse earlier replies.
Task<ApplicationForm::SavedContextRecovery> ApplicationForm::recoverSavedContext(
    std::vector<PlannedField> unanswered, ApplicationQuestionRecovery::ContextSearch& search,
    std::function<void()> check) {
  using Key = ApplicationQuestionRecovery::ContextSearch::Key;
  auto self = browser().shared_from_this();
  const std::shared_ptr<DesktopService> service = browser().service();
  if (!service || !plan.get()) co_return SavedContextRecovery{};

  std::set<std::string> requested;
  for (const auto& field : unanswered) requested.insert(field.id);
  std::set<std::string> wanted;
  for (const auto& field : plan.get()->manual) {
    const std::string reason = field.reason.value_or("");
    // A stored answer that fits no available option is editable by the user but is not searched
    // for here, and neither are optional or history fields.
    if (field.required.value_or(false) && !field.historySection && requested.contains(field.id) &&
        (reason == "No approved answer is stored." || reason == ApplicationQuestionRecovery::missingWorkExample)) {
      wanted.insert(field.id);
    }
  }
  std::vector<FormField> targets;
  for (const auto& field : scannedFields) {
    if (wanted.contains(field.id)) targets.push_back(field);
  }
  if (targets.empty()) co_return SavedContextRecovery{};

  // Address, revision and scan request are copied before the wait, so the comparison after it can
  // tell whether the page or the scan changed meanwhile.
  const std::string address = browser().address.get();
  const std::string revision = browser().pageRevision;
  const std::optional<std::string> requestID = scanRequestID;
  const auto key = [&](const FormField& field) { return Key(address, field); };
  std::vector<FormField> unsearched;
  for (const auto& target : targets) {
    // A key counts as searched before the request goes out, so a failed request is not repeated
    // for it. If A was searched earlier and the targets are A and B, only B is sent.
    if (search.searched.insert(key(target)).second) unsearched.push_back(target);
  }

  SavedContextRecovery result;
  if (!unsearched.empty()) {
    std::exception_ptr failure;
    try {
      preparation().preparationMessage = std::string("Matching unanswered questions to saved Context…");
      const PlanResponse reply =
          co_await service->plan(address, unsearched, true, true, preparation().embeddedRunID);
      // An exception thrown here lands in the catch below. Cancellation is passed on from there;
      // for another error the check runs again outside the try.
      check();
      if (browser().pageRevision != revision || scanRequestID != requestID) throw CancellationError();
      for (const auto& target : unsearched) {
        for (const auto& planned : reply.plan.planned) {
          // Gemini drafts and blank values do not count as matches. The loop goes on past them, so
          // a later usable entry for the same field is still taken.
          if (planned.id != target.id || planned.isGeminiDraft() || !nilIfBlank(planned.value)) continue;
          search.matched.insert_or_assign(key(target), planned);
          result.newlyMatched.insert(target.id);
          break;
        }
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      if (isCancellation(failure)) throw CancellationError();
      check();
      if (browser().pageRevision != revision || scanRequestID != requestID) throw CancellationError();
      // One failure defers the whole batch and is not thrown on: the caller learns of it through
      // the deferred identifiers.
      for (const auto& target : unsearched) search.unavailable.insert(key(target));
      browser().dependencies().diagnostics->recordNativeDiagnostic(browser(), "planning", "failed", failure);
      result.newlyMatched.clear();
    }
  }

  std::vector<PlannedField> found;
  // Covers all targets, including those searched in an earlier call, so a remembered match also
  // reaches a plan drafted since.
  for (const auto& target : targets) {
    if (search.unavailable.contains(key(target))) result.deferred.insert(target.id);
    // An answer the user has reviewed is not replaced by a match.
    if (reviewedAnswerIDs.contains(target.id)) continue;
    const auto match = search.matched.find(key(target));
    if (match == search.matched.end()) continue;
    PlannedField answer;
    answer.id = target.id;
    answer.label = target.label;
    answer.type = target.type;
    answer.value = match->second.value;
    answer.source = match->second.source;
    answer.options = match->second.options;
    answer.referralSources = match->second.referralSources;
    answer.required = target.required;
    found.push_back(std::move(answer));
  }
  if (found.empty()) co_return SavedContextRecovery{false, {}, std::move(result.deferred)};

  FieldPlan next = *plan.get();
  std::set<std::string> foundIDs;
  for (const auto& field : found) {
    foundIDs.insert(field.id);
    next.planned.push_back(field);
  }
  // A found field leaves the manual list as it joins the planned one, so it is not listed twice.
  // With 5 planned, 3 manual and 2 found, the counts become 7 and 1.
  std::erase_if(next.manual, [&](const PlannedField& field) { return foundIDs.contains(field.id); });
  next.summary.safe = static_cast<std::int64_t>(next.planned.size());
  next.summary.manual = static_cast<std::int64_t>(next.manual.size());
  next.summary.ignored = static_cast<std::int64_t>(next.ignored.size());
  plan = std::move(next);
  answerDrafts.modify([&](auto& drafts) {
    // Assignment is needed here: drafting already stored an empty draft for an editable manual
    // field, and emplace would keep it.
    for (const auto& field : found) drafts[field.id] = field.value.value_or("");
  });
  // True also when each match came from an earlier call; newlyMatched names only those from this
  // request.
  result.matched = true;
  co_return result;
}

}  // namespace tavix
