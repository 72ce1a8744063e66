// The step's work on the application tab before approved filling (scan_and_attach_work.h).
#include "browser/preparation/scan_and_attach_work.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/page_replies.h"
#include "browser/preparation/application_agent_work.h"
#include "browser/sign_in/workday_sign_in.h"
#include "scripts/resume_upload.h"
#include "scripts/workday_experience.h"
#include "browser/agent/application_page_recovery.h"
#include "sites/application_routes.h"

namespace tavix::ScanAndAttachWork {

namespace {

bool isTrue(const json::Json& object, const char* key) {
  if (!object.is_object()) return false;
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Workday's own account steps, as the login inspection names them.
const std::set<std::string>& accountStates() {
  static const std::set<std::string> states{"email-choice", "credentials", "registration",
                                            "registration-error", "error", "verification"};
  return states;
}

}  // namespace

std::string resumeFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool redirectedAwayFromJob(const Job& job, const EmbeddedBrowserSnapshot& step) {
  return LeverApplicationRoute::leftSelectedJob(job.targetURL, step.url);
}

Task<bool> hasNativeWorkdayAccountStep(BrowserModel& tab) {
  const char* uri = webkit_web_view_get_uri(tab.webView());
  if (!uri || !*uri) co_return false;
  const std::optional<std::string> origin = tab.signIn().workdaySignInOrigin(uri);
  if (!origin) co_return false;
  const WorkdayLoginInspection inspection = co_await tab.signIn().inspectWorkdayLogin(*origin, "");
  co_return accountStates().count(inspection.state) > 0;
}

Task<bool> replaceDraftResume(BrowserModel& tab, EmbeddedBrowserSnapshot step, std::string name, std::string hash) {
  co_return co_await ApplicationPageRecovery::replaceDraftResume(tab.webFrames(), step.url, name, hash,
                                                                 tab.applicationFrame);
}

std::optional<std::string> backControl(const EmbeddedBrowserSnapshot& step) {
  std::optional<std::string> found;
  int count = 0;
  for (const auto& control : step.controls) {
    if (control.final || control.forbidden.value_or(false)) continue;
    if (control.label.size() != 4) continue;
    std::string lowered = control.label;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered != "back") continue;
    ++count;
    found = control.id;
  }
  if (count != 1) return std::nullopt;
  return found;
}

bool reviewStep(const EmbeddedBrowserSnapshot& step) {
  return step.final && step.missing.empty() && !std::ranges::any_of(step.controls, ApplicationAgentWork::isAdvanceControl);
}

bool returnsToResumeStep(bool verifyingResume, bool workday, const EmbeddedBrowserSnapshot& step, int returnsMade) {
  return verifyingResume && workday && !step.hasResume && !reviewStep(step) && backControl(step).has_value() &&
         returnsMade < kMostReturnsToResumeStep;
}

EmbeddedBrowserAction returnToResumeClick(const std::string& target) {
  EmbeddedBrowserAction action;
  action.kind = "click";
  action.target = target;
  action.message = kReturnToResumeClickMessage;
  return action;
}

void clearScanState(BrowserModel& tab) {
  tab.form().scannedFields.clear();
  tab.form().plan.set(std::nullopt);
  tab.form().answerDrafts.set({});
}

std::int64_t resumeAnswerCount(const std::optional<FieldPlan>& plan) {
  if (!plan) return 0;
  return std::count_if(plan->planned.begin(), plan->planned.end(), [](const PlannedField& field) {
    return field.source.value_or("").find("résumé") != std::string::npos;
  });
}

json::Json scanEventResult(bool succeeded, const BrowserModel& tab, std::chrono::system_clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - start);
  json::Json result = json::Json::object();
  result["succeeded"] = succeeded;
  result["field_count"] = static_cast<std::int64_t>(tab.form().scannedFields.size());
  result["answer_count"] = resumeAnswerCount(tab.form().plan.get());
  result["elapsed_ms"] = static_cast<std::int64_t>(elapsed.count());
  return result;
}

std::string pausedScanMessage(const BrowserModel& tab) {
  const auto& state = tab.form().assistState.get();
  const std::string reason =
      state.kind == ApplicationForm::AssistState::Case::failed ? state.message : std::string(kScannerCouldNotRead);
  return "Form preparation paused after recovery. " + reason + " Check this application in Review.";
}

Task<bool> uploadResume(BrowserModel& tab, std::string bytes, std::string fileName,
                        std::vector<std::string> previousUploadNames) {
  co_return co_await tab.attachment().uploadResumeBytes(bytes, fileName, std::nullopt, std::nullopt, true,
                                                        previousUploadNames);
}

Task<bool> lastUploadReused(BrowserModel& tab) {
  json::Json answer;
  try {
    answer = co_await tab.callInApplicationFrame(scripts::kLastUploadReusedScript);
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    co_return false;
  }
  co_return answer.is_boolean() && answer.get<bool>();
}

Task<std::optional<bool>> keepExistingResumeForReview(BrowserModel& tab, std::string fileName) {
  json::Json arguments = json::Json::object();
  arguments["resumeFilename"] = fileName;
  json::Json answer;
  try {
    answer = co_await tab.callInApplicationFrame(scripts::preserveExistingResumeForReviewScript(), std::move(arguments));
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    co_return std::nullopt;
  }
  if (!answer.is_boolean()) co_return std::nullopt;
  co_return answer.get<bool>();
}

Task<std::string> refusedUploadMessage(BrowserModel& tab) {
  std::optional<std::string> blocked = co_await tab.attachment().uploadBlockMessage();
  co_return blocked ? *blocked : std::string(kUploadNotAcknowledged);
}

json::Json attachEventResult(bool uploaded, bool reused) {
  json::Json result = json::Json::object();
  result["succeeded"] = uploaded;
  result["resume_attached"] = uploaded;
  result["reused"] = reused;
  return result;
}

json::Json expansionArguments(const FieldPlan& plan, bool familyByAddress) {
  json::Json arguments = json::Json::object();
  arguments["workCount"] = plan.summary.work_history_count.value_or(0);
  arguments["educationCount"] = plan.summary.education_history_count.value_or(0);
  arguments["familyByAddress"] = familyByAddress;
  return arguments;
}

std::string historyShortSentence(const std::string& title, std::int64_t shown, std::int64_t target) {
  std::string section = title;
  if (!section.empty()) section[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(section[0])));
  const std::int64_t missing = target > shown ? target - shown : 0;
  return section + ": " + std::to_string(missing) + " of your résumé's " + std::to_string(target) +
         (target == 1 ? " entry" : " entries") + (missing == 1 ? " is" : " are") + " not on the page; add " +
         (missing == 1 ? "it" : "them") + " before submitting";
}

ExpansionAnswer readExpansionAnswer(const json::Json& answer) {
  ExpansionAnswer read;
  read.blocked = textOf(answer, "blocked").value_or("");
  read.added = isTrue(answer, "added");
  read.editing = isTrue(answer, "editing");
  read.saved = isTrue(answer, "saved");
  const json::Json* shortList = answer.is_object() && answer.contains("short") ? &answer.at("short") : nullptr;
  if (shortList && shortList->is_array()) {
    for (const json::Json& section : *shortList) {
      const std::optional<std::string> kind = textOf(section, "kind");
      const std::optional<std::string> title = textOf(section, "title");
      if (!kind || !title || !section.contains("shown") || !section.contains("target")) continue;
      if (!section.at("shown").is_number_integer() || !section.at("target").is_number_integer()) continue;
      read.shortSections[*kind] = historyShortSentence(*title, section.at("shown").get<std::int64_t>(),
                                                       section.at("target").get<std::int64_t>());
    }
  }
  const json::Json* metList = answer.is_object() && answer.contains("met") ? &answer.at("met") : nullptr;
  if (metList && metList->is_array()) {
    for (const json::Json& kind : *metList) {
      if (kind.is_string()) read.metSections.push_back(kind.get<std::string>());
    }
  }
  return read;
}

Task<ExpansionAnswer> expandWorkdayEntries(BrowserModel& tab, FieldPlan plan) {
  const json::Json answer = co_await tab.callInApplicationFrame(
      "return await " + scripts::workdayResumeEntryExpansionScript(), expansionArguments(plan, tab.addsHistoryRows()));
  co_return readExpansionAnswer(answer);
}

Task<ExpansionAnswer> saveTimelineEntry(BrowserModel& tab, FieldPlan plan) {
  json::Json arguments = expansionArguments(plan, tab.addsHistoryRows());
  arguments["operation"] = "save";
  const json::Json answer =
      co_await tab.callInApplicationFrame("return await " + scripts::workdayResumeEntryExpansionScript(), arguments);
  co_return readExpansionAnswer(answer);
}

HistoryInspection readHistoryInspection(const json::Json& answer) {
  HistoryInspection read;
  read.blocked = textOf(answer, "blocked");
  read.changed = isTrue(answer, "changed");
  read.opened = isTrue(answer, "opened");
  read.editing = isTrue(answer, "editing");
  read.recognized = isTrue(answer, "recognized");
  read.unsavedNote = isTrue(answer, "unsaved") && isTrue(answer, "noted");
  return read;
}

}  // namespace tavix::ScanAndAttachWork
