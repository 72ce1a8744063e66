// The "vornApply" channel: messages that page scripts post, each checked against the frame that
// posted it (the web extension binds the frame; the page cannot choose it) before it is believed.
//
// Any frame of any page can post anything, as often as it likes. Only the kinds the browser asked for
// reach it (page_questions.h: the selected job of a LinkedIn page, an upload-target request it
// sent, a scan request it made), each within its own bound and once per
// frame's document where one answer is all a question takes; the rest stay in the web process.
// What arrives is checked and handled at once, without waiting and without calling into the page,
// from the frames asked, and the one piece of work a message can start (drafting the plan of a
// frame's scan) runs one at a time.
//
// The teaching click is no page message: a page could post one, or arm itself, whenever it liked.
// The web extension arms it in its own script world and reports the user's trusted click itself
// (WebFrames::armTeachingClick, signalTeachingClick), so a "teaching-click" a page posts is never heard.
#include <algorithm>

#include "browser/browser_model.h"
#include "browser/attachment/document_attachment.h"
#include "browser/form/application_form.h"
#include "sites/url_rules.h"
#include "browser/page_questions.h"
#include "browser/page_script_error.h"
#include "browser/preparation_state.h"
#include "platform/async/cancellation.h"
#include "platform_ui/web/web_messages.h"
#include "sites/application_routes.h"

namespace tavix {

void BrowserModel::userContentController(const std::string& name, const json::Json& body, const FrameInfo& frame) {
  if (name != webmsg::kMessageHandlerName || !body.is_object()) return;
  const auto type = body.find("type");
  if (type == body.end() || !type->is_string()) return;
  const std::string& kind = type->get_ref<const std::string&>();
  if (kind == "linkedin-selected-job") {
    handleSelectedJobMessage(body, frame);
  } else if (kind == "frame-scan-result") {
    handleFrameScanResult(body, frame);
  } else if (kind == "frame-scan-error") {
    handleFrameScanError(body, frame);
  } else if (kind == "frame-upload-target") {
    attachment().handleFrameUploadTarget(body, frame);
  }
}

// A frame's failed scan only names the failure when nothing else answers in time: the scan waits
// for another frame, its caller, or its deadline. Its message is the page's and is not shown.
void BrowserModel::handleFrameScanError(const json::Json& body, const FrameInfo& frame) {
  const auto requestID = body.find("requestID");
  const std::optional<std::string>& scanRequestID = form().scanRequestID;
  if (frame.isMainFrame || requestID == body.end() || !requestID->is_string() || !scanRequestID ||
      requestID->get<std::string>() != *scanRequestID) {
    return;
  }
  if (form().assistState.get().kind == ApplicationForm::AssistState::Case::scanning) {
    form().frameScanFailed_ = true;
    form().heardFrameScanAnswer();
  }
}

void BrowserModel::handleSelectedJobMessage(const json::Json& body, const FrameInfo& frame) {
  if (!frame.isMainFrame || !isLinkedInPage()) return;
  const auto job = body.find("job");
  if (job == body.end() || !job->is_object()) return;
  std::map<std::string, std::string> posted;
  for (const auto& [key, value] : job->items()) {
    if (!value.is_string()) return;
    posted[key] = value.get<std::string>();
  }
  std::optional<Job> made = LinkedInSelectedJob::makeJob(posted, selectedJob.get());
  if (!made) return;
  if (!selectedJob.get() || made->url != selectedJob.get()->url) resetApplicationState();
  selectedJob = *made;
}

// ---- Teaching click ----

Task<bool> BrowserModel::armTeachingClick() {
  const std::optional<FrameInfo> main = webFrames_->mainFrame();
  if (!main) co_return false;
  TeachingClickQuestion question{pageRevision, {*main}};
  const bool embedded = applicationFrame && !applicationFrame->isMainFrame && webFrames_->isCurrent(*applicationFrame);
  if (embedded) question.armed.push_back(*applicationFrame);
  const FrameInfo lastArmed = question.armed.back();
  // Open before arming: the user may click as soon as a frame is armed.
  teachingClickQuestion_ = std::move(question);
  auto self = shared_from_this();
  const bool armed = co_await webFrames_->armTeachingClick(*main);
  if (embedded) {
    try {
      (void)co_await webFrames_->armTeachingClick(lastArmed);
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      // The application frame went or changed document; the main frame stays armed.
    }
  }
  co_return armed;
}

void BrowserModel::handleTeachingClick(const json::Json& body, const FrameInfo& frame) {
  auto& question = teachingClickQuestion_;
  if (!question || question->revision != pageRevision) return;  // nothing was armed on this page
  const bool armed = std::any_of(question->armed.begin(), question->armed.end(),
                                 [&](const FrameInfo& asked) { return asked.sameDocument(frame); });
  if (!armed) return;
  // One armed click is consumed by the first click reported, whichever armed frame reports it.
  question.reset();
  const auto label = body.find("label");
  auto integer = [&](const char* key) {
    const auto value = body.find(key);
    return value != body.end() && value->is_number_integer() ? value->get<int>() : 0;
  };
  const std::string text = label != body.end() && label->is_string() ? label->get<std::string>() : "browser control";
  if (dependencies_.teaching->captureTeachingCorrection(text, integer("x"), integer("y"))) {
    preparation().preparationMessage = std::string("Correction recorded · the next run will include this reward example.");
  }
}

// ---- Frame scan results ----

void BrowserModel::handleFrameScanResult(const json::Json& body, const FrameInfo& frame) {
  const auto requestID = body.find("requestID");
  const std::optional<std::string>& scanRequestID = form().scanRequestID;
  if (requestID == body.end() || !requestID->is_string() || !scanRequestID ||
      requestID->get<std::string>() != *scanRequestID) {
    return;
  }
  if (form().assistState.get().kind != ApplicationForm::AssistState::Case::scanning) return;
  if (frame.isMainFrame || frame.url.empty()) return;
  // Every frame asked answers once; a quiet frame's answer waits for the others'. The answer is
  // counted once it has been handled, so that fields it brings are taken first.
  struct Heard {
    ApplicationForm& form;
    ~Heard() { form.heardFrameScanAnswer(); }
  } heard{form()};
  const std::optional<std::string> host = url_rules::normalizedHost(frame.url);
  if (!host) return;
  if (!trustedApplicationHosts.contains(*host) && !url_rules::isRecognizedApplicationHost(*host)) return;
  if (url_rules::isJobBoardFrameHost(*host)) return;

  json::Json fields = json::Json::array();
  if (const auto sent = body.find("fields"); sent != body.end() && sent->is_array() &&
                                            std::all_of(sent->begin(), sent->end(), [](const auto& f) { return f.is_object(); })) {
    fields = *sent;
  }
  // A frame of an application's site that shows the way into its application (a posting framed on
  // the employer's page, its Apply control or Application tab) holds the application, though it
  // asks nothing yet: the run follows that way inside it.
  const auto navigation = body.find("applicationNavigation");
  const bool navigates = fields.empty() && navigation != body.end() && navigation->is_boolean() && navigation->get<bool>();
  // A step of the application frame that asks nothing (a résumé-only step, a review step) is its
  // step all the same: planned with nothing to answer, not waited on until the scan times out.
  const auto step = body.find("stepWithoutQuestions");
  const bool withoutQuestions = fields.empty() && step != body.end() && step->is_boolean() && step->get<bool>();
  if (fields.empty() && !navigates && !withoutQuestions) return;
  // A frame with nothing to answer is the step only when no other frame of the request has fields.
  if (fields.empty()) return form().takeQuietFrameScanResult(frame);
  form().takeFrameScanResult(std::move(fields), frame, false);
}

}  // namespace tavix
