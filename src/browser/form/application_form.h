// ApplicationForm: the form of the page: scan and plan, the assist state, answer drafts and the answer autosaver.
// A component of the tab (browser_component.h). Its members live in this folder:
//   plan_state.cpp     the plan and assist state: manual-field rules, approved answers, consent
//                      default, whether an operation owns the assist state, the per-page reset
//   scan_plan.cpp      scan-and-plan, the currency of a scan, the form signature
//   plan_draft.cpp     plan drafting: the plan request and the answers laid over its reply, and
//                      the drafting of an application frame's scan result
//   answer_drafts.cpp  answer drafts and the answer autosaver with its published state
//   preparation_questions.cpp  the missing-question scan and saved-Context recovery
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answers/saved_context_search.h"
#include "browser/browser_component.h"
#include "browser/form/answer_memory_autosaver.h"
#include "model/form_field.h"
#include "model/plan.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform/observation/published.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"

namespace tavix {

class ApplicationForm : public BrowserComponent {
 public:
  // Where scan, plan and fill stand; the messages are shown unchanged.
  struct AssistState {
    enum class Case { idle, scanning, drafting, planned, filling, complete, failed };
    Case kind = Case::idle;
    std::string message;  // complete and failed only

    static AssistState idle() { return {}; }
    static AssistState scanning() { return {Case::scanning, {}}; }
    static AssistState drafting() { return {Case::drafting, {}}; }
    static AssistState planned() { return {Case::planned, {}}; }
    static AssistState filling() { return {Case::filling, {}}; }
    static AssistState complete(std::string text) { return {Case::complete, std::move(text)}; }
    static AssistState failed(std::string text) { return {Case::failed, std::move(text)}; }
    bool operator==(const AssistState& other) const {
      const bool carries = kind == Case::complete || kind == Case::failed;
      return kind == other.kind && (!carries || message == other.message);
    }
  };

  ApplicationForm(BrowserModel& browser, ObservableObject& tabChanges);

  // Forgets the page's scan, plan, drafts and assist state.
  void resetForPage() override;

  // ---- Scan and plan (scan_plan.cpp, plan_draft.cpp) ----
  // Reads the selected job's form (main frame, application frame, or the application page the
  // posting links to) and has it planned; never throws, the outcome is in `assistState`.
  Task<void> scanAndPlan(bool contextOnly = false, std::optional<bool> discoverOptions = std::nullopt);
  // The scan the user asks for (the Scan action, the rescan after a scan's redirect), which no
  // caller waits on to its end: scanAndPlan(false), failed with a message of its own when it is
  // still reading the page `userScanTimeout` after it started (a page call that never returns, an
  // application frame that never answers, or one whose scan failed); a plan request under way
  // then keeps to its own time-out. Returns once the scan has an outcome.
  Task<void> scanForUser();
  std::chrono::milliseconds userScanTimeout{45'000};
  // How long any scan (the user's, a preparation's, the agent's) may read the page: a page call
  // still unsettled then stops the scan as "Form scanning timed out.".
  std::chrono::milliseconds scanReadTimeout{45'000};
  // Turns one scan's raw field objects into the published plan; throws, and publishes nothing
  // when it fails or the scan was superseded.
  Task<void> draftPlan(json::Json fields, bool contextOnly);
  // An application frame's answer to the current scan request, already checked by the tab's
  // message routing (`frame` is on an application host): the frame becomes the application frame
  // and its fields are drafted into the plan in a task of their own, one request at a time;
  // `withoutQuestions` (no fields: the frame moves on to its application, or shows a step that asks
  // nothing) plans nothing to answer.
  void takeFrameScanResult(json::Json fields, const FrameInfo& frame, bool withoutQuestions);
  // An application frame's answer that it shows a step asking nothing (no fields, and a control
  // that moves the step on): taken only when no other frame asked answers the same request with
  // fields, so it waits until every frame asked has answered (at once when their number is not
  // known).
  void takeQuietFrameScanResult(const FrameInfo& frame);
  // One frame's answer to the current scan request heard, whatever it says or whether it is taken.
  void heardFrameScanAnswer();
  // Makes `requestID` the current scan request and opens the questions its "frame-scan-result"
  // and "frame-scan-error" answer (one of each from each embedded frame's document); the frames
  // are asked after this. The last request's questions close. With `framesCounted`, a quiet
  // frame's answer waits for `expectFrameScanAnswers`.
  void awaitFrameScanResults(const std::string& requestID, bool framesCounted = false);
  // The number of frames the current scan request asked.
  void expectFrameScanAnswers(int frames);
  // One descriptor per field of the last scan, sorted; equal lists mean the same questions.
  [[nodiscard]] std::vector<std::string> semanticScannedFieldSignature() const;
  // Records a scan stage's outcome with the tab's diagnostics; the agent's embedded form scan
  // records its own stops through it.
  void recordScanDiagnostic(const std::string& stage, const std::string& outcome, std::exception_ptr error = nullptr);

  // ---- Plan and assist state (plan_state.cpp) ----
  [[nodiscard]] std::vector<PlannedField> effectiveApprovedFields() const;
  // The plan's manual fields the user may answer, in plan order.
  [[nodiscard]] static std::vector<PlannedField> editableManualFields(const FieldPlan& plan);
  // The same for the current plan (empty without one), and the manual fields that stay closed.
  [[nodiscard]] std::vector<PlannedField> editableManualFields() const;
  [[nodiscard]] std::vector<PlannedField> restrictedManualFields() const;
  // Some planned or editable manual field has a non-blank answer.
  [[nodiscard]] bool hasFillableAnswers() const;
  // Whether consent checkboxes may be ticked without asking: never when the bundle requires
  // interactive terms approval, else the account scope's stored preference.
  [[nodiscard]] static bool defaultAutomaticCheckboxesEnabled();
  // Whether a scan, a fill, a review or a preparation owns the assist state now.
  [[nodiscard]] bool assistStateIsTaken() const;

  // ---- Answer drafts and answer memory (answer_drafts.cpp) ----
  // The draft typed for the field (also when blank), else its planned value, else "".
  [[nodiscard]] std::string answerDraft(const PlannedField& field) const;
  // Stores `text` as the field's draft and marks the field reviewed, then records it: a row of a
  // work or education history section of the selected job goes to the answer overrides'
  // `recordHistoryAnswer` only; an employer-relative history question is queued as its
  // employer-scoped answer (with a selected job whose company is known); any other field is
  // queued, with `text` as its value, for the selected job's URL or else the current address. An
  // edit turns a `complete` assist state back to `planned`.
  void updateAnswerDraft(const std::string& text, const PlannedField& field);
  // Writes the planned value (or "") back as the draft, as an edit.
  void resetAnswerDraft(const PlannedField& field);
  // The draft differs from the planned value (absent counts as "").
  [[nodiscard]] bool answerWasEdited(const PlannedField& field) const;
  // Saves the waiting edits now; the outcome shows in `answerMemoryState`.
  Task<void> retryAnswerAutosave();

  // ---- The questions a preparation still asks (preparation_questions.cpp) ----
  // The answerable planned and editable manual fields whose controls the page reports as still
  // unanswered or invalid, in that order; nothing without such fields (the page is not asked).
  // Script and page errors are thrown, and so is an answer of the page that is no list of
  // identifiers (it cannot tell that nothing is missing).
  Task<std::vector<PlannedField>> missingAutoApplyQuestions();
  // The manual fields the run names as its questions whatever their requiredness
  // (AutoApplyQuestion::leftToTheApplicant) that the page still shows unanswered, in plan order.
  Task<std::vector<PlannedField>> questionsLeftToTheApplicant();
  // What one saved-Context recovery found: whether answers were laid into the plan, the field ids
  // this call's planner request answered, and the ids of questions the planner could not be asked.
  struct SavedContextRecovery {
    bool matched = false;
    std::set<std::string> newlyMatched;
    std::set<std::string> deferred;
  };
  // Asks the planner once, from saved Context only, for the required manual questions among
  // `unanswered` that the last scan found on this page and `search` has not sent yet, and lays every
  // answer found so far for them into the plan and the drafts (never over a draft the user edited).
  // A failed request defers its questions; a navigation or rescan meanwhile throws
  // CancellationError, and `check` decides whether the preparation goes on.
  Task<SavedContextRecovery> recoverSavedContext(std::vector<PlannedField> unanswered,
                                                 ApplicationQuestionRecovery::ContextSearch& search,
                                                 std::function<void()> check);

  // ---- State ----
  // The plan of the last scan and the drafts of its answers: the views show them, the fill and the
  // review read them, the tab's navigation and the agent's embedded scan clear them.
  Published<std::optional<FieldPlan>> plan{tabChanges()};
  Published<std::map<std::string, std::string>> answerDrafts{tabChanges()};
  // The fields the user edited (`updateAnswerDraft`), whose drafts count as reviewed answers in
  // `effectiveApprovedFields`. A field stays marked while it has a draft, none without a plan.
  std::set<std::string> reviewedAnswerIDs;
  Published<AssistState> assistState{tabChanges()};
  // The scan whose results count now; the tab's message routing matches frame answers to it.
  std::optional<std::string> scanRequestID;
  std::vector<FormField> scannedFields;
  // The plan's fields are those an application frame answered (tests read it).
  bool planUsesEmbeddedFrame = false;
  // The fill, the popup answers and the agent's actions queue to and flush it.
  AnswerMemoryAutosaver answerAutosaver;
  // The state of `answerAutosaver`, published as it reports it: the edits typed in the answer
  // editors and the popup answers queued to it.
  Published<AnswerMemoryAutosaver::State> answerMemoryState{tabChanges()};
  // Shows what the user must still complete as the review's missing list (trimmed, sorted, without
  // blanks or repeats) and fails the assist state; the scan of a blocked Workday step and the
  // multi-step preparation stop with it.
  void showLinkedInMissingAnswers(const std::vector<std::string>& missing);

  // The scan's progress, for the preparation diagnostics.
  std::string nativeScanStage = "scan";
  int nativeScanFieldCount = 0;
  int nativeScanPlannedCount = 0;

 private:
  // The tab connects the answer memory once it is shared (connectAnswerMemory needs its weak reference).
  friend class BrowserModel;

  [[nodiscard]] bool scanIsCurrent(const std::string& revision, const std::string& requestID) const;
  // A user's scan to its outcome (false), and its deadline: true once it has passed while the
  // page is still read.
  Task<bool> userScanOutcome(std::string revision);
  Task<bool> scanningPastDeadline(std::chrono::steady_clock::time_point started);
  // Ends a user's scan that is still scanning at its deadline.
  void failUnfinishedScan();
  void failScan(const std::exception_ptr& error, const std::string& revision, const std::string& requestID);
  // Publishes the autosaver's state and keeps the reviewed marks to the drafts.
  void connectAnswerMemory();
  Task<void> draftFrameScanResult(json::Json fields, std::string requestID);

  // The scan asked for answers from Context only; an application frame's result is drafted so.
  bool scanUsesContextOnly = false;
  // The scan request whose frame result is being drafted into a plan: further answers to it start
  // no second draft; a newer request's answer does.
  std::optional<std::string> draftingScanRequest_;
  WebFrames::OpenQuestion frameScanQuestion_;
  WebFrames::OpenQuestion frameScanErrorQuestion_;
  // An embedded frame asked by the current scan request reported that its scan failed; the scan
  // still waits for another frame's answer, until its deadline.
  bool frameScanFailed_ = false;
  // The frames the current scan request asked (unknown until the request says), the answers heard
  // from them, and the first frame that answered it shows a step asking nothing.
  std::optional<int> frameAnswersAwaited_;
  int frameAnswersHeard_ = 0;
  std::optional<FrameInfo> quietFrame_;
  // Takes the quiet frame's answer when every frame asked has answered without fields.
  void settleQuietFrame(bool whatever = false);
};

}  // namespace tavix
