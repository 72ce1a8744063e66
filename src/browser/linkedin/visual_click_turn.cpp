// The visual-model click turn on a LinkedIn Easy Apply step, its prompt context, the resume of a
// proposal still waiting for the user's verdict, and the Teach action.
#include "browser/linkedin/visual_click_turn.h"

#include <glib.h>

#include "browser/agent/page_agent.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/page_replies.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/crypto/random.h"
#include "scripts/linked_in.h"
#include "service/desktop_service.h"
#include "sites/visual_model_reply.h"

namespace tavix {

namespace {

constexpr const char* kNoPointRationale = "Vellom did not return a valid normalized click coordinate.";
constexpr const char* kClickedRationale =
    "The proposed coordinate mapped to the allowlisted continuation control and was recorded as a positive training example.";
constexpr const char* kTaughtAfterRefusal =
    "The unsafe model coordinate and the user's correction were saved for preference training.";
constexpr const char* kTaughtAfterNoPoint =
    "The invalid model output and the user's correction were saved for preference training.";
constexpr const char* kUseTeachingClick = "Use the user's teaching click";
constexpr const char* kRestoredNegative =
    "The restored proposal received negative reward and remains part of the preference-training record.";

// Two labels "Email" and "Phone" give "Email, Phone". An empty list gives `whenEmpty`, so the
// prompt states that there is nothing instead of leaving a gap.
std::string joined(const std::vector<std::string>& labels, const char* whenEmpty) {
  if (labels.empty()) return whenEmpty;
  std::string text;
  for (const auto& label : labels) text += (text.empty() ? "" : ", ") + label;
  return text;
}

// A strict reading of a script's answer: a missing key, null, the number 1 and the string "true"
// all count as false. Only a JSON true can report a click or an acceptance.
bool isTrue(const json::Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Runs the click gate at a point of the 0–1000 grid, in the tab's application frame, in the web
// extension's own script world: a page that replaced the built-ins the gate reads labels, boxes
// and points with, or the functions it finds on window, cannot steer what it refuses or clicks.
Task<json::Json> runGate(BrowserModel& tab, std::int64_t x, std::int64_t y) {
  json::Json arguments = json::Json::object();
  arguments["x"] = x;
  arguments["y"] = y;
  // With `execute` set, one call both judges the point and clicks, so the page has no time to
  // change between two calls. The callers learn the outcome from `accepted` and `clicked`.
  arguments["execute"] = true;
  Task<json::Json> gating = tab.callIsolatedInApplicationFrame(scripts::uiTarsSafeLinkedInClickScript(), std::move(arguments));
  json::Json result = co_await std::move(gating);
  co_return result;
}

}  // namespace

Task<VisualProposalResponse> ServiceVisualProposer::visualProposal(std::string prompt, std::string jpeg) {
  // The strong reference stays in the coroutine frame, so the service lives until its reply is in
  // even if the workspace releases it meanwhile.
  std::shared_ptr<DesktopService> service = service_.lock();
  if (!service) throw DesktopServiceError::backendUnavailable(VisualClickTurn::kServiceGone);
  co_return co_await service->visualProposal(std::move(prompt), std::move(jpeg));
}

void LearningStepAssistance::recordLearningState(BrowserModel& model, const Job& job, int step,
                                                 const std::string& state, const std::string& action,
                                                 const std::string& rationale) {
  // A temporary turn is enough here because recording finishes before the statement ends. The
  // visual-model call below suspends, so it has to keep its turn in a named pointer.
  VisualClickTurn(model.weak_from_this(), store_, proposer_).recordLearningState(job, step, state, action, rationale);
}

Task<bool> LearningStepAssistance::advanceStepWithVisualModel(BrowserModel& model, const Job& job, int step) {
  // The turn keeps the tab weakly and lives as long as this call.
  auto turn = std::make_shared<VisualClickTurn>(model.weak_from_this(), store_, proposer_);
  Task<bool> advancing = turn->advanceLinkedInStep(job, step);
  co_return co_await std::move(advancing);
}

VisualClickTurn::VisualClickTurn(std::weak_ptr<BrowserModel> browser, std::shared_ptr<BrowserLearningStore> store,
                                 std::weak_ptr<VisualProposer> proposer)
    : browser_(std::move(browser)), store_(std::move(store)), proposer_(std::move(proposer)) {}

// Turns a tab that is gone into a cancellation, so the turn unwinds without showing the user an
// error. uiTarsContext and teachNextBrowserClick lock the tab themselves because they can do
// without it.
std::shared_ptr<BrowserModel> VisualClickTurn::lockedBrowser() const {
  std::shared_ptr<BrowserModel> tab = browser_.lock();
  if (!tab) throw CancellationError();  // the tab closed under the turn
  return tab;
}

// The two-line output format asked for here is what advanceLinkedInStep parses for the thought and
// the point, so the text and the parsers must change together. The text ends with the heading of
// the context, which is appended directly.
const std::string& VisualClickTurn::instruction() {
  static const std::string text =
      "You are a GUI agent viewing the current LinkedIn Easy Apply browser screenshot.\n"
      "Choose the single visible control that safely continues the open application to its next non-final step.\n"
      "Never choose Submit application, Apply, Sign in, verification, CAPTCHA, messaging, navigation, or a "
      "background job card.\n"
      "Output exactly two lines:\n"
      "Thought: one short sentence\n"
      "Action: click(start_box='<|box_start|>(x,y)<|box_end|>')\n"
      "Coordinates are integers from 0 to 1000. If no safe Next, Continue, Review, or Review application control "
      "is visible, output Action: call_user().\n"
      "\n"
      "Current application context:\n";
  return text;
}

// Also works without a tab or a plan: the lists then stay empty and print their fallback words.
// Only field labels are taken from the form; an answer's text is tested for being blank but not
// copied into the context.
std::string VisualClickTurn::uiTarsContext(const Job& job, std::int64_t step) const {
  std::vector<std::string> approved, drafts, missing;
  bool resumeReady = false;
  if (std::shared_ptr<BrowserModel> tab = browser_.lock()) {
    if (const std::optional<FieldPlan>& plan = tab->form().plan.get()) {
      // Each planned field goes into exactly one of the two lists, so an unreviewed draft is not
      // presented to the model as approved.
      for (const PlannedField& field : plan->planned) (field.isGeminiDraft() ? drafts : approved).push_back(field.label);
      for (const PlannedField& field : ApplicationForm::editableManualFields(*plan)) {
        if (!nilIfBlank(std::string_view(tab->form().answerDraft(field)))) missing.push_back(field.label);
      }
    }
    resumeReady = tab->attachment().preparedResume.has_value();
  }
  // The literal 8 repeats ManualPreparation::kLinkedInStepLimit, and the two must change together.
  // Step 3 reads "Automation loop step: 3 of at most 8 form pages."
  return "Task: progress through this Easy Apply form without final submission.\n"
         "Job: " + job.displayTitle() + " at " + job.company + ", " + job.displayLocation() + ".\n" +
         "Automation loop step: " + std::to_string(step) + " of at most 8 form pages.\n" +
         "Approved context fields: " + joined(approved, "none on this page") + ".\n" +
         "Drafts awaiting review: " + joined(drafts, "none") + ".\n" +
         "Missing answers: " + joined(missing, "none detected") + ".\n" +
         "Tailored résumé ready: " + (resumeReady ? "yes" : "no") + ".\n" +
         "Allowed visual action: one enabled Next, Continue, Review, or Review application control only.\n" +
         "Reviewed action memory:\n" + store_->guidanceSummary(4);
}

// The context is built anew at the moment of recording, so it describes the form as it is then.
// The event id is dropped because no verdict is awaited for a plain state.
void VisualClickTurn::recordLearningState(const Job& job, std::int64_t step, const std::string& state,
                                          const std::string& action, const std::string& rationale) {
  (void)store_->record(job, step, "state", state, action, rationale, uiTarsContext(job, step));
}

Task<bool> VisualClickTurn::advanceLinkedInStep(Job job, std::int64_t step) {
  co_await checkCancellation();
  // A proposal of this job that still waits for a verdict is settled first, without a new
  // screenshot or model request. One that belongs to another job is left waiting and the turn goes
  // on.
  if (std::optional<BrowserLearningEvent> pending = store_->awaitingFeedbackEvent(); pending && pending->jobID == job.id) {
    co_return co_await resumePendingLearningFeedback(std::move(*pending), std::move(job), step);
  }
  std::shared_ptr<BrowserModel> tab = lockedBrowser();
  std::string jpeg;
  try {
    jpeg = co_await tab->agent().embeddedScreenshot();
  } catch (const DesktopServiceError&) {
    // Only a service error is reworded; a cancellation or any other exception passes through
    // unchanged.
    throw DesktopServiceError::server(kCaptureFailed);
  }
  // Taken once, before the request, and used for both the prompt and the proposal's record, so the
  // record holds the context the model was really given.
  const std::string context = uiTarsContext(job, step);
  std::optional<std::string> screenshotPath;
  try {
    // The random name keeps the frames of different turns apart.
    screenshotPath = store_->saveFrame(jpeg, crypto::randomUuid()).string();
  } catch (...) {
    // A frame that cannot be saved leaves the events without a screenshot; the turn goes on.
  }
  const std::string prompt = instruction() + context;
  std::shared_ptr<VisualProposer> proposer = proposer_.lock();
  if (!proposer) throw DesktopServiceError::backendUnavailable(kServiceGone);
  const VisualProposalResponse reply = co_await proposer->visualProposal(prompt, jpeg);
  g_message("VornApply visual proposal from %s (%s thinking): %s", reply.model.c_str(), reply.thinkingLevel.c_str(),
            reply.output.c_str());
  const std::optional<std::string> thought = parseUITARSThought(reply.output);
  const std::optional<UITARSPoint> point = parseUITARSClick(reply.output);
  // Returns the event id that markCorrect and awaitFeedback need. It captures by reference, so it
  // must not outlive this coroutine's locals. Without a point both coordinates are stored as
  // absent, not as 0, which would be a real place on the grid.
  auto recordProposal = [&](const std::string& state, const std::string& action, const std::string& rationale) {
    return store_->record(job, step, std::string(BrowserLearningEvent::kProposalPhase), state, action, rationale,
                          context, reply.model, reply.thinkingLevel, reply.output, thought, screenshotPath,
                          point ? std::optional<std::int64_t>(point->x) : std::nullopt,
                          point ? std::optional<std::int64_t>(point->y) : std::nullopt);
  };

  if (!point) {
    // Recorded before the mode is looked at, so an empty proposal is kept outside learning mode
    // too; the turn then just reports that nothing was clicked.
    const std::string id = recordProposal("no-action", "Ask for guidance", kNoPointRationale);
    if (!store_->learningMode()) co_return false;
    lockedBrowser()->preparation().preparationMessage = std::string(kNoSafeActionLearning);
    const BrowserLearningFeedback feedback = co_await store_->awaitFeedback(id);
    // Only a negative verdict that comes with the user's own click counts as progress. Any other
    // verdict, approval included, ends in the error below, since there is no point that could be
    // carried out.
    if (feedback.reward < 0 && feedback.correctedByUser) {
      recordLearningState(job, step, "user-corrected", kUseTeachingClick, kTaughtAfterNoPoint);
      co_return true;
    }
    throw DesktopServiceError::server(kNoSafeAction);
  }

  const json::Json gate = co_await runGate(*lockedBrowser(), point->x, point->y);
  if (!gate.is_object()) co_return false;
  g_message("VornApply Vellom click gate: %s", gate.dump().c_str());
  const bool clicked = isTrue(gate, "clicked");
  // A click implies acceptance, so an answer that reports only `clicked` still takes the approved
  // branch.
  const bool accepted = isTrue(gate, "accepted") || clicked;
  const std::string label = textOf(gate, "label").value_or("Continue");
  if (accepted) {
    const std::string id = recordProposal(
        "guard-approved", "Propose " + label,
        "Vellom used the screenshot and application context; code mapped its coordinate to the enabled " + label +
            " control.");
    // Accepted but not clicked: the proposal stays recorded without a positive mark, and the
    // caller is told that the step did not move.
    if (!clicked) co_return false;
    // Marked correct only after a real click, so the positive example rests on an executed action
    // and not on a mere acceptance.
    store_->markCorrect(id);
    recordLearningState(job, step, "action-executed", "Click " + label, kClickedRationale);
    co_return true;
  }
  const std::string id = recordProposal(
      "guard-rejected", "Reject model coordinate",
      "The proposed coordinate did not map to a permitted enabled continuation control: " +
          textOf(gate, "reason").value_or("unknown reason") + ".");
  if (!store_->learningMode()) co_return false;
  lockedBrowser()->preparation().preparationMessage = std::string(kBlockedLearning);
  const BrowserLearningFeedback feedback = co_await store_->awaitFeedback(id);
  // Approval cannot override the gate: a refused point that the user approves still ends in
  // kBlocked. Only the teaching click moves the step on.
  if (feedback.reward < 0 && feedback.correctedByUser) {
    recordLearningState(job, step, "user-corrected", kUseTeachingClick, kTaughtAfterRefusal);
    co_return true;
  }
  throw DesktopServiceError::server(kBlocked);
}

// The arguments are taken by value because the coroutine may wait long for the verdict, and
// references to the caller's objects could dangle by then.
Task<bool> VisualClickTurn::resumePendingLearningFeedback(BrowserLearningEvent event, Job job, std::int64_t step) {
  // Must match the state text that advanceLinkedInStep records. The other proposal states,
  // "no-action" and "guard-rejected", are both restored as blocked.
  const bool approvedByGate = event.state == "guard-approved";
  lockedBrowser()->preparation().preparationMessage =
      approvedByGate ? "Learning mode · restored pending " + event.action + ". Review it before continuing."
                     : std::string("Learning mode · restored a blocked proposal. Teach the correct browser click.");
  const BrowserLearningFeedback feedback = co_await store_->awaitFeedback(event.id);
  // A reward of zero or more counts as approval here and goes on to the gate.
  if (feedback.reward < 0) {
    if (feedback.correctedByUser) {
      recordLearningState(job, step, "user-corrected", "Use the restored teaching click", kRestoredNegative);
      co_return true;
    }
    recordLearningState(job, step, "user-rejected", "Stop after rejected restored action", kRestoredNegative);
    throw DesktopServiceError::server(kRestoredRejected);
  }
  // A proposal without a point has nothing to run, and one the gate refused must not become
  // clickable by approval. This check also makes the dereferences below valid.
  if (!approvedByGate || !event.proposedX || !event.proposedY) throw DesktopServiceError::server(kRestoredCannotApprove);
  // The old approval is not enough: the stored point goes through the gate again, because the page
  // may have changed during the wait.
  const json::Json gate = co_await runGate(*lockedBrowser(), *event.proposedX, *event.proposedY);
  const bool clicked = gate.is_object() && isTrue(gate, "clicked");
  const std::string label = (gate.is_object() ? textOf(gate, "label") : std::nullopt).value_or(event.action);
  if (clicked) {
    recordLearningState(job, step, "restored-action-executed", "Click " + label,
                        "The approved proposal was restored, revalidated against the current page, and executed.");
    co_return true;
  }
  recordLearningState(job, step, "restored-action-blocked", "Recheck " + label,
                      "The current page no longer matches the restored coordinate, so the safety gate blocked it.");
  throw DesktopServiceError::server(kRestoredPageChanged);
}

Task<void> VisualClickTurn::teachNextBrowserClick(std::string note) {
  const std::optional<BrowserLearningEvent> pending = store_->awaitingFeedbackEvent();
  if (!pending) co_return;
  // The store is armed before the tab, because a teaching click is handed to the store as the
  // correction it has armed; a click heard earlier would find none.
  store_->armCorrection(pending->id, note);
  std::shared_ptr<BrowserModel> tab = browser_.lock();
  if (!tab) co_return;
  try {
    (void)co_await tab->armTeachingClick();
  } catch (const CancellationError&) {
    // Rethrown so that the catch-all below does not swallow a cancellation.
    throw;
  } catch (...) {
    // The correction stays armed in the store; the message still tells the user what to do.
  }
  tab->preparation().preparationMessage = std::string(kTeachingMessage);
}

}  // namespace tavix
