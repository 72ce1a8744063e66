// Per-page application state: the reset every navigation makes (of the main frame, and of the
// application frame once a scan found the form there), the scan abort, and calls into the page.
#include <glib.h>

#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/page_script_error.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/async/wait_ledger.h"
#include "platform/crypto/random.h"

namespace tavix {

namespace {

// Page functions are bounded by their callers' own deadlines and cancellation; this is a backstop
// for a page that never settles.
constexpr std::chrono::milliseconds kPageCallBackstop{600'000};

constexpr const char* kAbortScanScript =
    "if(window.__vornApplyFieldScan) window.__vornApplyFieldScan.cancelled=true;"
    "if(window.__vornApplyFieldFill) window.__vornApplyFieldFill.cancelled=true;";

FrameInfo mainFrameTarget(const WebFrames& frames) {
  FrameInfo target = frames.mainFrame().value_or(FrameInfo{});
  target.isMainFrame = true;
  target.documentGeneration = 0;
  return target;
}

Task<json::Json> callFrame(WebFrames& frames, FrameInfo target, std::string body, json::Json arguments,
                           wait_ledger::Where where, bool isolated = false) {
  const wait_ledger::Span waited(wait_ledger::Kind::pageCall, where);
  const bool bound = target.documentGeneration != 0;
  try {
    if (isolated) {
      co_return co_await frames.callIsolated(target, std::move(body), std::move(arguments), kPageCallBackstop);
    }
    co_return co_await frames.call(target, std::move(body), std::move(arguments), kPageCallBackstop);
  } catch (const FrameCallError& error) {
    if (error.kind() == FrameCallError::Kind::kScript) throw PageScriptError(error.what());
    // A call bound to a document that its frame no longer shows ran nowhere.
    if (bound && error.pageMovedOn()) {
      throw DesktopServiceError::server(kApplicationPageChanged);
    }
    throw;
  }
}

Task<void> ignoringResult(std::shared_ptr<BrowserModel> model, Task<json::Json> call) {
  try {
    co_await call;
  } catch (...) {
  }
}

}  // namespace

PageScriptError::PageScriptError(const std::string& reported)
    : std::runtime_error(reported.rfind("Error: ", 0) == 0 ? reported.substr(7) : reported) {}

bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
    return true;
  } catch (...) {
    return false;
  }
}

Task<json::Json> BrowserModel::callInMainFrame(std::string body, json::Json arguments, wait_ledger::Where where) {
  return callFrame(*webFrames_, mainFrameTarget(*webFrames_), std::move(body), std::move(arguments), where);
}

Task<json::Json> BrowserModel::callInApplicationFrame(std::string body, json::Json arguments,
                                                      wait_ledger::Where where) {
  if (!applicationFrame) return callInMainFrame(std::move(body), std::move(arguments), where);
  // The document the scan read, whose host was checked: never whatever the frame shows now.
  return callFrame(*webFrames_, *applicationFrame, std::move(body), std::move(arguments), where);
}

Task<json::Json> BrowserModel::callIsolatedInApplicationFrame(std::string body, json::Json arguments,
                                                              wait_ledger::Where where) {
  const FrameInfo target = applicationFrame ? *applicationFrame : mainFrameTarget(*webFrames_);
  return callFrame(*webFrames_, target, std::move(body), std::move(arguments), where, /*isolated=*/true);
}

Task<json::Json> BrowserModel::callInFrame(FrameInfo frame, std::string body, json::Json arguments,
                                           wait_ledger::Where where) {
  return callFrame(*webFrames_, std::move(frame), std::move(body), std::move(arguments), where);
}

void BrowserModel::applicationFrameChanged(const FrameInfo& frame, bool gone) {
  if (!applicationFrame || !frame.sameFrame(*applicationFrame)) return;
  if (!gone && frame.documentGeneration == applicationFrame->documentGeneration) return;
  // What was scanned, planned, prepared and queued belongs to the frame's old document: the page
  // changed, as after a navigation of the main frame, whose document stays loaded.
  const bool loaded = applicationPageLoaded;
  const bool committed = applicationDocumentCommitted;
  const auto& awaiting = review().awaitingSubmissionResultUntil;
  const bool confirming = awaiting && *awaiting > g_get_monotonic_time() && review().canConfirmApplied.get();
  const bool interrupted = form().assistStateIsTaken();
  resetApplicationState();
  applicationPageLoaded = loaded;
  applicationDocumentCommitted = committed;
  // The work that ran on the old document ends with the reset; the user learns why.
  if (interrupted) form().assistState = ApplicationForm::AssistState::failed(kApplicationPageChanged);
  // After the submit click the frame moves on to the site's answer, where the watch looks for it.
  if (confirming && !gone) review().followSubmittedFrame(frame);
}

void BrowserModel::resetApplicationState() {
  // A verification prompt belongs to the page it was asked for; the root browser shows it. Another
  // tab's page that changes leaves it (a batch's other tab must not end this one's preparation).
  const std::shared_ptr<BrowserModel> owner = tabOwner_.lock();
  BrowserModel& prompter = owner ? *owner : *this;
  const std::optional<ApplicationVerificationRequest>& asked = prompter.prompts().applicationVerification.get();
  if (!asked || asked->pageRevision.empty() || asked->pageRevision == pageRevision) {
    prompter.dependencies_.siteSessions->cancelApplicationVerification(prompter);
  }
  applicationPageLoaded = false;
  applicationDocumentCommitted = false;
  // The work of the old page ends with its session (each task resumes later, from the main queue).
  pageSession_->cancel();
  pageSession_ = tabScope_->makeChild();
  pageRevision = crypto::randomUuid();
  applicationFrame.reset();
  applicationFrameURL.reset();
  teachingClickQuestion_.reset();
  for (BrowserComponent* component : components_) component->resetForPage();
}

void BrowserModel::abortFieldScan() {
  auto self = shared_from_this();
  spawn(ignoringResult(self, callInMainFrame(kAbortScanScript)));
  if (applicationFrame) spawn(ignoringResult(self, callInApplicationFrame(kAbortScanScript)));
}

}  // namespace tavix
