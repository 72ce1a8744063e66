// The fill run: the fields to write, the payload with drafts and today's date, one fill-script call
// in the application frame, the nine native phases, then the finish (fill_outcome.cpp).
//
// The Workday phases hand their items to the widget drivers (workday_phases.cpp). A phase whose
// driver has not come yet keeps its place in the order and every item handed to it counts as not
// filled, with its label among the failures, so a field is never reported as filled that nobody
// wrote.
#include <algorithm>

#include "browser/agent/workday_native_input.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/page_replies.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform/text/text.h"
#include "scripts/fill_script.h"
#include "scripts/native_widgets.h"
#include "sites/application_answers.h"

namespace tavix {

namespace {

// The native lists of the fill result in the order their phases run, with the label a failure of
// each records: the sent field's, else the item's own (dates), else the prompt's (skills).
struct NativePhase {
  const char* list;
  enum class Label { field, item, prompt } label;
};

constexpr NativePhase kNativePhases[] = {
    {"nativeCountries", NativePhase::Label::field},      {"nativeWorkdayTextareas", NativePhase::Label::field},
    {"nativeCareerSources", NativePhase::Label::field},  {"nativeTextInputs", NativePhase::Label::field},
    {"nativeSmartQuestions", NativePhase::Label::field}, {"nativeSmartHistory", NativePhase::Label::field},
    {"nativeLocations", NativePhase::Label::field},      {"nativeDates", NativePhase::Label::item},
    {"nativeSkills", NativePhase::Label::prompt},
};

int integerOf(const json::Json& result, const char* key) {
  const auto found = result.find(key);
  if (found == result.end() || !found->is_number_integer()) return 0;
  return found->get<int>();
}

// The items of a native list; none when the list is missing or holds anything but records.
std::vector<json::Json> recordsOf(const json::Json& result, const char* key) {
  const auto found = result.find(key);
  if (found == result.end() || !found->is_array()) return {};
  for (const auto& item : *found) {
    if (!item.is_object()) return {};
  }
  return found->get<std::vector<json::Json>>();
}

void writeChoiceDiagnostics(const json::Json& result) {
  const std::vector<json::Json> records = recordsOf(result, "choiceDiagnostics");
  if (records.empty()) return;
  const auto folder = folders::home() / ".corvane" / "diagnostics";
  try {
    files::createDirectories(folder);
  } catch (...) {
    // The write below reports nothing either.
  }
  try {
    files::writeAtomically(folder / "workday-degree.json", json::Json(records).dump(2));
  } catch (...) {
    // Diagnostics never stop a fill.
  }
}

}  // namespace

Task<void> FormFiller::fillCurrentPlan(bool automatically, std::optional<std::set<std::string>> onlyFieldIDs) {
  auto self = browser().shared_from_this();  // the run outlives no model
  fieldRetryLimitCount = 0;
  if (!form().plan.get()) co_return;
  const FieldPlan currentPlan = *form().plan.get();
  FillRun run;
  run.automatically = automatically;
  run.revision = browser().pageRevision;

  std::vector<PlannedField> candidates = currentPlan.planned;
  for (auto& field : ApplicationForm::editableManualFields(currentPlan)) candidates.push_back(std::move(field));
  for (const auto& field : candidates) {
    if (onlyFieldIDs && !onlyFieldIDs->contains(field.id)) continue;
    if (text::isBlank(form().answerDraft(field))) continue;
    run.selected.push_back(field);
  }
  if (run.selected.empty()) co_return;
  const int attempted = static_cast<int>(run.selected.size());
  fieldFillCounts = FillCounts{attempted, 0, attempted};
  form().assistState = ApplicationForm::AssistState::filling();
  (void)WorkdayNativeInput::focus(browser().webView());

  try {
    // Payload: today's date wins over any draft of a current-date field; other values go untrimmed.
    const FieldPlan dated = ApplicationSystemDate::applying(currentPlan, form().scannedFields,
                                                         ApplicationSystemDate::today());
    std::map<std::string, PlannedField> systemDates;
    for (const auto& field : dated.planned) {
      if (ApplicationSystemDate::isSystemField(field)) systemDates.emplace(field.id, field);
    }
    json::Json planJSON = json::Json::array();
    for (const auto& field : run.selected) {
      auto date = systemDates.find(field.id);
      run.sent.push_back(date != systemDates.end() ? date->second : field.replacingValue(form().answerDraft(field)));
      planJSON.push_back(run.sent.back().toJson());
    }
    // The page receives the plan as a call argument; only valid UTF-8 text travels.
    try {
      (void)planJSON.dump();
    } catch (const json::Json::type_error&) {
      throw DesktopServiceError::invalidResponse();
    }
    scripts::FillScriptSwitches switches;
    switches.inspectChoices = WorkdayNativeInput::structureDiagnosticsEnabled();
    switches.nativeDates = true;
    switches.requireCurrentIdentity = true;
    switches.phenomCareersHost = scripts::phenomCareersHost();
    const std::optional<std::string> attemptScope = automatically ? preparation().embeddedRunID : std::nullopt;
    json::Json arguments = scripts::fillScriptArguments(planJSON, attemptScope, switches);

    const json::Json value =
        co_await browser().callInApplicationFrame("return await " + scripts::fillScript(), std::move(arguments));
    run.result = value.is_object() ? value : json::Json::object();
    run.resultIsRecord = value.is_object();
    fieldRetryLimitCount = integerOf(run.result, "retryLimitCount");
    if (switches.inspectChoices) writeChoiceDiagnostics(run.result);
    run.filled = integerOf(run.result, "filled");
    if (auto failed = run.result.find("failed"); failed != run.result.end() && failed->is_array()) {
      for (const auto& label : *failed) {
        if (label.is_string()) run.failedLabels.push_back(label.get<std::string>());
      }
    }
    if (browser().pageRevision != run.revision) co_return;

    auto token = co_await currentCancellation();
    const std::weak_ptr<BrowserModel> weakSelf = self;
    const std::string revision = run.revision;
    const std::function<void()> pageCheck = [weakSelf, token, revision] {
      if (token->isCancelled()) throw CancellationError();
      auto model = weakSelf.lock();
      if (!model) throw CancellationError();
      model->preparation().checkPreparationPage(revision);
      if (auto owner = model->tabOwner(); owner && owner->activeBrowser().get() != model.get()) {
        throw CancellationError();
      }
    };
    for (const auto& phase : kNativePhases) {
      // Each driver family takes only its own lists (a named result: GCC 12 mishandles a co_await
      // inside a condition).
      const bool workdayDriven = co_await runWorkdayPhase(run, phase.list, pageCheck);
      if (workdayDriven) continue;
      const bool widgetDriven = co_await runSiteWidgetPhase(run, phase.list, pageCheck);
      if (widgetDriven) continue;
      runNativePhase(run, phase.list, static_cast<int>(phase.label), pageCheck);
    }
  } catch (const std::exception& error) {
    if (browser().pageRevision == run.revision) form().assistState = ApplicationForm::AssistState::failed(error.what());
    co_return;
  }
  co_await finishFill(std::move(run));
}

void FormFiller::runNativePhase(FillRun& run, const char* list, int labelKind, const std::function<void()>& pageCheck) {
  for (const auto& item : recordsOf(run.result, list)) {
    const auto id = textOf(item, "id");
    const auto value = textOf(item, "value");
    if (!id || !value) continue;
    const auto sent = std::find_if(run.sent.begin(), run.sent.end(), [&](const PlannedField& field) {
      return field.id == *id;
    });
    if (sent == run.sent.end()) continue;
    ++run.handedOff;
    // The driver would check the page before its first step; without a driver the item stays
    // unwritten and is recorded as not filled.
    pageCheck();
    switch (static_cast<NativePhase::Label>(labelKind)) {
      case NativePhase::Label::field:
        run.failedLabels.push_back(sent->label);
        break;
      case NativePhase::Label::item:
        run.failedLabels.push_back(textOf(item, "label").value_or("Date"));
        break;
      case NativePhase::Label::prompt:
        run.failedLabels.push_back(textOf(item, "fieldLabel").value_or("Skills"));
        break;
    }
  }
}

}  // namespace tavix
