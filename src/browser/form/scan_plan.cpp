// Scan and plan: where the selected job's form is (the main document, an application frame asked
// through the frame bridge, or the application page the posting links to or frames), the Workday
// experience-step check before it, and the hand-over of the fields to plan drafting. Also the two
// tokens that retire late results and the form signature (the page guard of preparation steps is
// the preparation state's: preparation_state.cpp).
#include <gio/gio.h>

#include <algorithm>
#include <chrono>

#include "browser/agent/page_agent.h"
#include "browser/browser_model.h"
#include "browser/attachment/document_attachment.h"
#include "browser/form/application_form.h"
#include "browser/page_script_error.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/async/signal_wait.h"
#include "platform/async/spawn.h"
#include "platform/crypto/random.h"
#include "platform/text/text.h"
#include "scripts/frame_bridge.h"
#include "scripts/linked_in.h"
#include "scripts/scan_fields.h"
#include "sites/application_routes.h"
#include "sites/page_state_rules.h"

namespace tavix {

using namespace tavix::scripts;

namespace {

// The field scanner's result when it is a list of objects; anything else found nothing.
json::Json scannedList(const json::Json& result) {
  if (!result.is_array()) return json::Json::array();
  for (const auto& item : result) {
    if (!item.is_object()) return json::Json::array();
  }
  return result;
}

std::optional<std::string> currentURL(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || *uri == '\0') return std::nullopt;
  return std::string(uri);
}

// The application-page search's answer as an absolute web address, or none.
std::optional<std::string> applicationPage(const json::Json& found) {
  if (!found.is_string()) return std::nullopt;
  const std::string text = found.get<std::string>();
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return std::nullopt;
  char* written = g_uri_to_string(uri);
  std::string absolute = written ? written : "";
  g_free(written);
  g_uri_unref(uri);
  if (absolute.empty()) return std::nullopt;
  return absolute;
}

}  // namespace

void ApplicationForm::recordScanDiagnostic(const std::string& stage, const std::string& outcome, std::exception_ptr error) {
  browser().dependencies().diagnostics->recordNativeDiagnostic(browser(), stage, outcome, std::move(error));
}

bool ApplicationForm::scanIsCurrent(const std::string& revision, const std::string& requestID) const {
  return browser().pageRevision == revision && scanRequestID == requestID;
}

void ApplicationForm::failScan(const std::exception_ptr& error, const std::string& revision, const std::string& requestID) {
  if (!scanIsCurrent(revision, requestID)) return;
  const std::string message = describeError(error, "Unknown error");
  recordScanDiagnostic(nativeScanStage, isCancellation(error) ? "cancelled" : "failed", error);
  assistState = AssistState::failed(message);
}

void ApplicationForm::showLinkedInMissingAnswers(const std::vector<std::string>& missing) {
  // Names written in other canonically equivalent forms ("é" as one character or as "e" and its
  // accent) are one name: each is compared, sorted and shown in its composed form, and UTF-8's byte
  // order is the order of the Unicode scalar values.
  std::vector<std::string> texts;
  for (const auto& entry : missing) {
    std::string trimmed(text::trimmedView(entry));
    if (!trimmed.empty()) texts.push_back(text::nfc(trimmed));
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  if (texts.empty()) texts.emplace_back("Review the required fields on this application step");
  review().applicationReview = ApplicationReview{texts, false, false};
  review().showsApplicationReview = true;
  std::string message = "Needs your answer: ";
  for (std::size_t index = 0; index < texts.size(); ++index) message += (index ? ", " : "") + texts[index];
  preparation().preparationMessage = message;
  assistState = AssistState::failed(message);
}

namespace {

// A page call of the scan, given what is left of the scan's time to read the page: a call that has
// not settled by then (a page whose own `then` keeps every result) is stopped with TimeoutError.
template <class T>
Task<T> readBefore(std::chrono::steady_clock::time_point deadline, Task<T> reading) {
  const auto left = std::max(std::chrono::milliseconds::zero(), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                    deadline - std::chrono::steady_clock::now()));
  co_return co_await withTimeout(left, std::move(reading));
}

}  // namespace

Task<void> ApplicationForm::scanAndPlan(bool contextOnly, std::optional<bool> discoverOptions) {
  auto self = browser().shared_from_this();  // the scan outlives no model
  nativeScanStage = "scan";
  nativeScanFieldCount = 0;
  nativeScanPlannedCount = 0;
  recordScanDiagnostic("scan", "started");
  scanUsesContextOnly = contextOnly;

  const std::optional<Job> job = browser().selectedJob.get();
  if (!job) {
    recordScanDiagnostic("scan", "blocked");
    assistState = AssistState::failed("Choose a job before scanning the form.");
    co_return;
  }
  if (!job->policy.isGuided()) {
    recordScanDiagnostic("scan", "blocked");
    assistState = AssistState::failed(job->policy.reason);
    co_return;
  }

  const std::string revision = browser().pageRevision;
  const bool saved = co_await answerAutosaver.flush();
  if (co_await isCancelled()) co_return;
  const std::optional<Job>& selected = browser().selectedJob.get();
  if (browser().pageRevision != revision || !selected || selected->id != job->id) co_return;
  if (!saved) {
    recordScanDiagnostic("planning", "blocked");
    assistState = AssistState::failed("Your edited answers could not be saved to Context. Retry saving before scanning.");
    co_return;
  }

  if (!preparation().isPreparingApplication.get() && !review().isReviewingApplication.get()) {
    attachment().preparedResume.reset();
    attachment().preparedResumeHash.reset();
    review().applicationReview = std::nullopt;
    review().showsApplicationReview = false;
    preparation().preparationPageURL.reset();
  }
  const std::string requestID = crypto::randomUuid();
  scanRequestID = requestID;
  browser().applicationFrame.reset();
  browser().applicationFrameURL = currentURL(browser().webView());
  plan = std::nullopt;
  assistState = AssistState::scanning();
  const bool eagerOptionDiscovery = discoverOptions.value_or(!contextOnly);
  // Whoever asked for the scan, its reading of the page ends by this time; the plan request keeps
  // to its own time-out.
  const auto readDeadline = std::chrono::steady_clock::now() + scanReadTimeout;

  std::exception_ptr failure;
  bool timedOut = false;
  try {
    std::optional<WorkdayStepInspection> inspection;
    if (browser().isWorkdayApplication()) {
      nativeScanStage = "historyStructure";
      inspection = co_await readBefore(readDeadline, agent().inspectWorkdayExperienceStep(true));
      if (!scanIsCurrent(revision, requestID)) co_return;
      if (inspection && !inspection->blocked.empty()) {
        recordScanDiagnostic("historyStructure", "blocked");
        showLinkedInMissingAnswers(inspection->blocked);
        co_return;
      }
    }

    nativeScanStage = "fields";
    json::Json scanArguments = json::Json::object();
    scanArguments["eagerOptionDiscovery"] = eagerOptionDiscovery;
    const json::Json scanned = co_await readBefore(
        readDeadline, browser().callInMainFrame("return await " + scanFieldsScript(), std::move(scanArguments)));
    if (!scanIsCurrent(revision, requestID)) co_return;
    json::Json fields = scannedList(scanned);
    if (!fields.empty()) {
      planUsesEmbeddedFrame = false;
      co_await draftPlan(std::move(fields), contextOnly);
      co_return;
    }
    // A step without questions, planned with nothing to answer: a recognised Workday step, or the
    // review step of LinkedIn's Easy Apply modal (the review pass rescans it like any other step).
    bool withoutQuestions = inspection && inspection->recognized;
    if (!withoutQuestions && browser().isLinkedInPage()) {
      Task<json::Json> probing = browser().callInMainFrame(scripts::linkedInEasyApplyReviewStepScript());
      const json::Json reviewStep = co_await readBefore(readDeadline, std::move(probing));
      if (!scanIsCurrent(revision, requestID)) co_return;
      withoutQuestions = reviewStep == true;
    }
    if (withoutQuestions) {
      scannedFields.clear();
      answerDrafts = std::map<std::string, std::string>{};
      planUsesEmbeddedFrame = false;
      plan = FieldPlan{};
      assistState = AssistState::planned();
      recordScanDiagnostic("scan", "succeeded");
      co_return;
    }

    nativeScanStage = "frame";
    json::Json askArguments = json::Json::object();
    askArguments["requestID"] = requestID;
    askArguments["eagerOptionDiscovery"] = eagerOptionDiscovery;
    awaitFrameScanResults(requestID, true);
    const json::Json asked = co_await readBefore(
        readDeadline, browser().callInMainFrame("return " + requestFrameScanScript(), std::move(askArguments)));
    if (!scanIsCurrent(revision, requestID)) co_return;
    // An application frame answers with "frame-scan-result", drafted by the message handler; each
    // frame asked answers once.
    if (asked.is_number_integer() && asked.get<int>() > 0) {
      expectFrameScanAnswers(asked.get<int>());
      co_return;
    }
    if (preparation().isPreparingApplication.get()) {
      throw DesktopServiceError::server("Open the application form before preparing it. No fields were found on this page.");
    }

    const json::Json found =
        co_await readBefore(readDeadline, browser().callInMainFrame("return " + embeddedApplicationURLScript()));
    // The answer of a page that is gone neither navigates the tab nor speaks for the new page.
    if (!scanIsCurrent(revision, requestID)) co_return;
    const std::optional<std::string> destination = applicationPage(found);
    if (destination && destination != currentURL(browser().webView())) {
      browser().prepareForNavigation(*destination, true);
      browser().pendingRescanAfterNavigation = true;
      browser().address = *destination;
      browser().loadURL(*destination);
      assistState = AssistState::scanning();
      co_return;
    }
    plan = std::nullopt;
    answerDrafts = std::map<std::string, std::string>{};
    assistState = AssistState::failed("No application fields were found on this page.");
    recordScanDiagnostic("fields", "blocked");
    co_return;
  } catch (const TimeoutError&) {
    timedOut = true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (timedOut) {
    if (scanIsCurrent(revision, requestID)) failUnfinishedScan();
    co_return;
  }
  failScan(failure, revision, requestID);
}

Task<void> ApplicationForm::scanForUser() {
  auto self = browser().shared_from_this();
  const std::string revision = browser().pageRevision;
  const auto started = std::chrono::steady_clock::now();
  const bool pastDeadline = co_await race(userScanOutcome(revision), scanningPastDeadline(started));
  if (pastDeadline && browser().pageRevision == revision) failUnfinishedScan();
}

Task<bool> ApplicationForm::userScanOutcome(std::string revision) {
  co_await scanAndPlan(false, std::nullopt);
  // An application frame was asked, or the tab was sent to the application page: the answer
  // comes later, or not at all.
  const std::optional<std::string> requestID = scanRequestID;
  while (requestID && scanIsCurrent(revision, *requestID) && assistState->kind == AssistState::Case::scanning) {
    (void)co_await nextEmissionWithin(assistState.willChange(), std::chrono::milliseconds(100));
  }
  co_return false;
}

Task<bool> ApplicationForm::scanningPastDeadline(std::chrono::steady_clock::time_point started) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(started + userScanTimeout - std::chrono::steady_clock::now());
    if (left > std::chrono::milliseconds::zero()) {
      co_await sleepFor(std::min(left, std::chrono::milliseconds(100)));
      continue;
    }
    switch (assistState->kind) {
      case AssistState::Case::drafting:
        // The plan request keeps to its own time-out, which is longer than the deadline.
        co_await sleepFor(std::chrono::milliseconds(100));
        break;
      case AssistState::Case::idle:
      case AssistState::Case::scanning:
        co_return true;
      default:
        co_return false;  // it has its outcome
    }
  }
}

void ApplicationForm::failUnfinishedScan() {
  // A frame asked that never answered leaves the quiet frame's step the one there is.
  if (quietFrame_ && assistState->kind == AssistState::Case::scanning) {
    settleQuietFrame(true);
    if (assistState->kind == AssistState::Case::planned) return;
  }
  recordScanDiagnostic(nativeScanStage, "timedOut");
  const bool frameFailed = frameScanFailed_;
  scanRequestID.reset();
  frameScanQuestion_.close();
  frameScanErrorQuestion_.close();
  frameScanFailed_ = false;
  browser().pendingRescanAfterNavigation = false;
  browser().abortFieldScan();
  assistState = AssistState::failed(frameFailed ? "The form in the page's application frame could not be read."
                                                : "Form scanning timed out.");
}

std::vector<std::string> ApplicationForm::semanticScannedFieldSignature() const {
  std::vector<std::string> signature;
  signature.reserve(scannedFields.size());
  for (const auto& field : scannedFields) {
    const std::string parts[] = {field.label, field.name, field.tag, field.type,
                                 field.required ? "required" : "optional"};
    std::string descriptor;
    for (std::size_t index = 0; index < std::size(parts); ++index) {
      if (index > 0) descriptor += '\0';
      descriptor += text::lowercased(text::trimmedView(parts[index]));
    }
    signature.push_back(std::move(descriptor));
  }
  std::sort(signature.begin(), signature.end());
  return signature;
}

}  // namespace tavix
