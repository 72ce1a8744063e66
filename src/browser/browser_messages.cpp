// The "vornApply" channel: messages that page scripts post, each checked against the frame that
// posted it (the web extension binds the frame; the page cannot choose it) before it is believed.
#include <algorithm>

#include "browser/browser_model.h"
#include "browser/page_script_error.h"
#include "browser/browser_url_rules.h"
#include "platform/async/cancellation.h"
#include "platform/text/regex.h"
#include "platform_ui/web/web_messages.h"

namespace tavix {

namespace {

Task<void> handling(std::shared_ptr<BrowserModel> model, Task<void> work) {
  try {
    co_await work;
  } catch (...) {
    // A message's handling reports what matters through the model's state; nothing is answered.
  }
}

std::string describe(const std::exception_ptr& error) { return describeError(error, "Unknown error"); }

}  // namespace

void BrowserModel::userContentController(const std::string& name, const json::Json& body, const FrameInfo& frame) {
  if (name != webmsg::kMessageHandlerName || !body.is_object()) return;
  spawn(handling(shared_from_this(), handleMessage(body, frame)));
}

Task<void> BrowserModel::handleMessage(json::Json body, FrameInfo frame) {
  const auto type = body.find("type");
  if (type == body.end() || !type->is_string()) co_return;
  const std::string kind = type->get<std::string>();

  if (kind == "linkedin-selected-job") {
    if (!frame.isMainFrame || !isLinkedInPage()) co_return;
    const auto job = body.find("job");
    if (job == body.end() || !job->is_object()) co_return;
    std::map<std::string, std::string> posted;
    for (const auto& [key, value] : job->items()) {
      if (!value.is_string()) co_return;
      posted[key] = value.get<std::string>();
    }
    std::optional<Job> made = LinkedInSelectedJob::makeJob(posted, selectedJob.get());
    if (!made) co_return;
    if (!selectedJob.get() || made->url != selectedJob.get()->url) resetApplicationState();
    selectedJob = *made;
  } else if (kind == "teaching-click") {
    const auto label = body.find("label");
    auto integer = [&](const char* key) {
      const auto value = body.find(key);
      return value != body.end() && value->is_number_integer() ? value->get<int>() : 0;
    };
    const std::string text = label != body.end() && label->is_string() ? label->get<std::string>() : "browser control";
    if (!captureTeachingCorrection) co_return;
    if (captureTeachingCorrection(text, integer("x"), integer("y"))) {
      preparationMessage = std::string("Correction recorded · the next run will include this reward example.");
    }
  } else if (kind == "frame-scan-result") {
    co_await handleFrameScanResult(body, frame);
  } else if (kind == "frame-upload-target") {
    const auto found = body.find("found");
    if (found != body.end() && found->is_boolean() && found->get<bool>()) {
      uploadTargetFound_ = true;
      co_return;
    }
    // Every iframe of the page is asked; only the application frame's "no", or a "no" from every
    // frame asked, means that the form has no upload control.
    if (uploadTargetFound_) co_return;
    if (applicationFrame) {
      if (!frame.sameFrame(*applicationFrame)) co_return;
    } else {
      refusedUploadFrames_.insert({frame.processToken, frame.frameId});
      const std::string revision = pageRevision;
      const json::Json asked = co_await callInMainFrame(
          "return [...document.querySelectorAll('iframe')].filter((frame) => frame.contentWindow).length;");
      if (revision != pageRevision || uploadTargetFound_ || !asked.is_number_integer() ||
          static_cast<std::size_t>(asked.get<std::int64_t>()) > refusedUploadFrames_.size()) {
        co_return;
      }
    }
    pendingUploads.clear();
    documentReadyForPage = false;
    assistState = AssistState::failed("No résumé upload field was found in the embedded form.");
  }
}

Task<void> BrowserModel::handleFrameScanResult(const json::Json& body, const FrameInfo& frame) {
  const auto requestID = body.find("requestID");
  if (requestID == body.end() || !requestID->is_string() || !scanRequestID ||
      requestID->get<std::string>() != *scanRequestID) {
    co_return;
  }
  if (assistState.get().kind != AssistState::Case::scanning) co_return;
  if (frame.isMainFrame || frame.url.empty()) co_return;
  const std::optional<std::string> host = browser::normalizedHost(frame.url);
  if (!host) co_return;
  if (!trustedApplicationHosts.contains(*host) && !browser::isRecognizedApplicationHost(*host)) co_return;
  if (browser::isJobBoardFrameHost(*host)) co_return;

  json::Json fields = json::Json::array();
  if (const auto sent = body.find("fields"); sent != body.end() && sent->is_array() &&
                                            std::all_of(sent->begin(), sent->end(), [](const auto& f) { return f.is_object(); })) {
    fields = *sent;
  }
  const auto navigation = body.find("applicationNavigation");
  static const text::Regex icimsJobPath("^/jobs/\\d+(?:/|$)");
  const bool navigates = fields.empty() && navigation != body.end() && navigation->is_boolean() &&
                         navigation->get<bool>() && browser::isICIMSHost(*host) &&
                         icimsJobPath.search(browser::urlPath(frame.url));
  if (fields.empty() && !navigates) co_return;

  const std::string remembered = *scanRequestID;
  planUsesEmbeddedFrame = true;
  applicationFrame = frame;
  applicationFrameURL = frame.url;
  if (navigates) {
    scannedFields.clear();
    answerDrafts = std::map<std::string, std::string>{};
    plan = FieldPlan{};
    reviewedAnswerIDs.clear();
    assistState = AssistState::planned();
    co_return;
  }
  std::exception_ptr failure;
  try {
    co_await draftPlan(std::move(fields), scanUsesContextOnly);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || scanRequestID != remembered) co_return;
  if (isCancellation(failure)) {
    if (recordNativeDiagnostic) recordNativeDiagnostic(nativeScanStage, "cancelled", failure);
  } else {
    const std::string message = describe(failure);
    if (recordNativeDiagnostic) recordNativeDiagnostic(nativeScanStage, "failed", failure);
    assistState = AssistState::failed(message);
  }
}

}  // namespace tavix
