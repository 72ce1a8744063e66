// BrowserModel: one tab of the embedded browser with its own web view, and the owner of the child
// tabs opened from it.
//
// Owner: the workspace holds the two root browsers, a root holds its child tabs, the auto-apply
// driver holds its workers. The model owns its web view, the view's frame tracker and the view's
// signal handlers; the view never holds the model. Main thread only.
//
// The class is one type whose members come in families, each in its own source file:
//   browser_model.cpp         construction, the web view and its configuration, the four commands
//   browser_tabs.cpp          tabs, child browsers, job selection
//   browser_navigation.cpp    typed navigation, the navigation decision, navigation state
//   browser_delegates.cpp     load events, policy, new windows, window close, file chooser
//   browser_messages.cpp      the "vornApply" page messages
//   browser_page_state.cpp    the per-page reset, the scan abort, page calls
//   browser_form_scan.cpp     the embedded form scan the preparation driver awaits
//   form/                     the form (ApplicationForm, form/application_form.h): scan and plan,
//                             the plan and assist state, answer drafts and the answer autosaver;
//                             the page guard of preparation steps is defined in form/scan_plan.cpp
//   browser_fill.cpp          the fill run: selection, payload, the fill script, the native phases
//   browser_fill_outcome.cpp  the fill's finish: counts, summary, learned answers
//   browser_fill_safe.cpp     safe-field filling and its reveal loop
//   browser_observation.cpp   observation, the initial observation, screenshots, readiness waits
//   browser_actions.cpp       agent action execution and the Workday continuation
//   browser_workday.cpp       the Workday page test and experience-step inspection
//   browser_review.cpp        the review pass and the submit click
//   browser_confirmation.cpp  the submission's confirmation and the record as applied
//   browser_diagnostics.cpp   native preparation diagnostics
//   browser_auto_apply_questions.cpp  the end-of-batch questions popup
//   browser_prompts.cpp       the Workday sign-in and verification-code prompts
//   browser_attachment.cpp    résumé availability, the résumé upload and its receipts, the
//                             document hand-off and the check that the site detected a file
// Later layers add their families the same way (a new .cpp, members declared here).
// What the tab takes from other subsystems (documents, answer memory and overrides, the tour,
// teaching, site sessions, diagnostics) is handed in at construction as BrowserDependencies
// (browser_dependencies.h): the workspace gives the root browser its own, a tab passes its own on.
#pragma once

#include <webkit2/webkit2.h>
#include <sigc++/sigc++.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "browser/auto_apply_question.h"
#include "browser/browser_component.h"
#include "browser/browser_dependencies.h"
#include "browser/embedded_browser_scheduling.h"
#include "browser/native_preparation_diagnostic.h"
#include "browser/resume_attachment_store.h"
#include "browser/website_data_store.h"
#include "model/form_field.h"
#include "model/job.h"
#include "model/plan.h"
#include "model/wire_agent.h"
#include "model/wire_declared.h"
#include "model/wire_review.h"
#include "platform/async/task.h"
#include "platform/crypto/random.h"
#include "platform/observation/published.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"
#include "platform_ui/web/worker_window.h"
#include "service/service_records.h"
#include "sites/action_waits.h"
#include "sites/page_state_rules.h"
#include "sites/prompt_requests.h"

namespace tavix {

class DesktopService;

// The failure of work whose page (or application frame) moved on to another document.
inline constexpr const char* kApplicationPageChanged = "The application page changed. Prepare the current page again.";

// What the review pass found (answer memory layer); decoded from the review script's result.
struct ApplicationReview {
  std::vector<std::string> missing;
  bool canSubmit = false;
  bool submitted = false;
  bool operator==(const ApplicationReview&) const = default;
};

// The reveal loop of safe-field filling: scan, then fill, settle and scan again until a scan gives
// the signature of the one before it (true), or a signature comes back or the deadline passes
// (false). The deadline is tested before each pass; errors of the three steps are passed on.
namespace ApplicationPreparation {
using Signature = std::vector<std::string>;
Task<bool> fillRevealedFields(std::chrono::milliseconds timeout, std::optional<Signature> initial,
                              std::function<Task<Signature>()> scan, std::function<Task<void>()> fill,
                              std::function<Task<void>()> settle);
}  // namespace ApplicationPreparation

// The text of a finished fill: "Filled N approved field(s)." with " Could not verify: …." when
// labels failed and " Added N reviewed Vellom answer(s) to Context." when answers were learned.
[[nodiscard]] std::string fillSummary(int filled, const std::vector<std::string>& failedLabels, int learned);
// The counts of a finished fill. `failedLabels` are those the script and the native phases
// recorded; the fields nobody confirmed join them: every sent field that the script neither filled,
// failed nor handed off (when the script's `filled` cannot account for them all), and every sent
// field when the script answered no result record (then every one of them is named, as none can be
// told apart as written). `failed` is attempted minus filled, or the recorded failures when more.
struct FillTally {
  int attempted = 0;
  int filled = 0;
  int failed = 0;
  std::vector<std::string> failedLabels;
  bool operator==(const FillTally&) const = default;
};
[[nodiscard]] FillTally tallyFill(const std::vector<PlannedField>& sent, const json::Json& result,
                                  bool resultIsRecord, int filled, std::vector<std::string> failedLabels);
// The finished fill whose learned answers could not be saved.
[[nodiscard]] std::string fillLearningFailureSummary(int filled, const std::vector<std::string>& failedLabels);

class BrowserModel : public ObservableObject, public std::enable_shared_from_this<BrowserModel> {
 public:
  struct FillCounts {
    int attempted = 0;
    int filled = 0;
    int failed = 0;
    bool operator==(const FillCounts&) const = default;
  };

  // The only way to make one. A child tab gets the owner's dependencies and data store and, for a
  // page-opened window, WebKit's configuration; a worker gets its owner's dependencies and stores.
  // Throws std::invalid_argument when a dependency is missing.
  [[nodiscard]] static std::shared_ptr<BrowserModel> create(
      std::shared_ptr<DesktopService> service, BrowserDependencies dependencies,
      std::shared_ptr<WebsiteDataStore> websiteDataStore = nullptr,
      std::optional<PopupConfiguration> popupConfiguration = std::nullopt);
  ~BrowserModel() override;
  BrowserModel(const BrowserModel&) = delete;
  BrowserModel& operator=(const BrowserModel&) = delete;

  // ---- Construction and commands ----
  [[nodiscard]] WebKitWebView* webView() const { return webView_; }
  [[nodiscard]] WebFrames& webFrames() const { return *webFrames_; }
  [[nodiscard]] const std::shared_ptr<WebsiteDataStore>& websiteDataStore() const { return websiteDataStore_; }
  [[nodiscard]] std::shared_ptr<DesktopService> service() const { return service_.lock(); }
  void setService(const std::shared_ptr<DesktopService>& service) { service_ = service; }
  // The subsystems this tab depends on, as its maker handed them in.
  [[nodiscard]] const BrowserDependencies& dependencies() const { return dependencies_; }

  // ---- Lifetimes ----
  // Work bound to the page the tab shows (a scan, a fill, a review pass, the rescan after a
  // redirect) runs in the page session, which ends at every page change (`resetApplicationState`)
  // and cancels that work. Other work of the tab (a submission and its confirmation, a preparation
  // that navigates) runs in the tab scope, which ends at `closeTab` and at the workspace's teardown
  // and takes the page session with it. Work started after the scope ended is cancelled at once.
  // The handle is the caller's to keep or drop.
  TaskHandle<void> runInPage(Task<void> work);
  TaskHandle<void> runInTab(Task<void> work);
  // Ends the tab scope of this tab and of its child tabs.
  void endTabScope();
  [[nodiscard]] bool tabScopeEnded() const { return tabScope_->isCancelled(); }

  // ---- Feature components (browser_component.h), made with the tab ----
  [[nodiscard]] ApplicationForm& form() const { return *form_; }
  [[nodiscard]] FormFiller& fill() const { return *fill_; }
  [[nodiscard]] SubmissionReview& review() const { return *review_; }
  [[nodiscard]] DocumentAttachment& attachment() const { return *attachment_; }
  [[nodiscard]] PageAgent& agent() const { return *agent_; }
  [[nodiscard]] PreparationState& preparation() const { return *preparation_; }
  [[nodiscard]] BrowserPrompts& prompts() const { return *prompts_; }
  [[nodiscard]] PreparationDiagnostics& diagnostics() const { return *diagnostics_; }

  void goBack();
  void goForward();
  void reload();
  void stopLoading();

  // ---- Tabs ----
  [[nodiscard]] std::vector<std::shared_ptr<BrowserModel>> tabs();
  [[nodiscard]] std::shared_ptr<BrowserModel> activeBrowser();
  [[nodiscard]] std::string tabLabel() const;
  [[nodiscard]] std::shared_ptr<BrowserModel> tabOwner() const { return tabOwner_.lock(); }
  void selectTab(const std::string& id);
  std::shared_ptr<BrowserModel> openTab(const std::string& url, std::optional<PopupConfiguration> configuration,
                                        const std::shared_ptr<BrowserModel>& source);
  std::shared_ptr<BrowserModel> selectJobTab(const Job& job);
  void open(const Job& job);
  void closeTab(const std::string& id);
  void removeJobTabs(const std::optional<std::string>& jobID);
  void clearSelection();
  void updateSelectedJob(const Job& job);

  // ---- Navigation ----
  void navigate(std::optional<std::string> text = std::nullopt);
  void openCompanyCareers(const std::string& careersURL);
  [[nodiscard]] bool isLinkedInPage() const;
  // A frame on a Workday tenant job site shows the page.
  [[nodiscard]] bool isWorkdayApplication() const;
  // The two halves of a navigation the browser starts itself (also the form's, to the application
  // page a posting links to): the decision's state for `url`, then the load.
  void prepareForNavigation(const std::string& url, bool allowApplicationBridge);
  void loadURL(const std::string& url);

  // ---- Script messages ("vornApply") ----
  // A message posted by a frame of this view. It is checked and handled at once; only an accepted
  // frame-scan result goes on in a task of its own (its plan drafting), one at a time.
  void userContentController(const std::string& name, const json::Json& body, const FrameInfo& frame);
  // Arms learning mode's teaching click in the main frame and, when the application is embedded,
  // in its frame: the next click of the user there comes back as one "teaching-click", which goes
  // to the teaching dependency's `captureTeachingCorrection`. A teaching click is heard only from a frame armed here, once,
  // and while the page is the one it was armed on. Answers whether the main frame was armed.
  Task<bool> armTeachingClick();
  // Asks every iframe of the page to open its résumé upload control (the frame bridge's request).
  // Their "frame-upload-target" answers are heard only from the frames live when asking, once
  // each, until one opens its control or every frame asked has said no. Answers whether any
  // frame was asked.
  Task<bool> askFramesForUploadTarget();

  // ---- The page's application state and the work on its form (the form itself: form/application_form.h) ----
  void resetApplicationState();
  void abortFieldScan();
  // The guard after each suspension of a preparation step: CancellationError when the step must
  // end quietly (another page state, no guided job), DesktopServiceError when the tab shows another
  // page than the one prepared or the application frame another document than the one scanned.
  // Follows the prepared page to another address of its Workday requisition.
  void checkPreparationPage(const std::string& revision);
  // Writes the approved answers of the plan into the application frame and reports the outcome in
  // `assistState`, `fieldFillCounts` and `fieldRetryLimitCount`; never throws.
  Task<void> fillCurrentPlan(bool automatically, std::optional<std::set<std::string>> onlyFieldIDs);
  // Fills the approved answers after the edited ones reached Context: automatically one fill run;
  // by the user also the page check, the résumé (read, hashed, attached) and the reveal loop of
  // scan, fill and settle, one run at a time (`isFillingSafeFields`; a second start while one runs
  // does nothing). Never throws; the outcome is in `assistState`.
  Task<void> fillSafeFields(bool automatically = false);
  // The documents for filling: on a LinkedIn page a reusable tailored résumé first, else the job's
  // documents (with `baseResume`, the base résumé's). "Local service disconnected." without a service.
  Task<DocumentsResponse> preferredApplicationDocuments(Job job, bool baseResume);
  // Puts `preparedResume` into the page's résumé upload control: the upload script's own choice
  // first, then the control the local service picks among the page's file inputs; ends with a
  // one-second pause. Throws with the user's message when no control takes it. `bytes` are the
  // file's contents when the caller read them already; else they are read off the main thread.
  // The documents dependency's `attachResume` does it; `uploadPreparedResume` is the model's own.
  Task<void> attachPreparedResume(std::optional<std::string> bytes = std::nullopt);
  Task<void> uploadPreparedResume(std::optional<std::string> bytes);
  [[nodiscard]] std::string catalogPreparationAttemptID() const;

  // ---- Résumé and document attachment (browser_attachment.cpp) ----
  // Where the upload receipts are kept: the persistent data store's browsers share the default
  // store, others keep none. Child tabs use their owner's.
  std::shared_ptr<ResumeAttachmentStore> resumeAttachmentStore;
  // The posting URL of the job whose résumé card last reported a tailored résumé.
  Published<std::optional<std::string>> tailoredResumeJobURL{*this};
  // The selected job is the one with the tailored résumé.
  [[nodiscard]] bool hasTailoredResume() const;
  // The account scope that keys the upload receipts (and the Workday sign-ins and answers).
  [[nodiscard]] std::string workdayCredentialScope() const;
  // What the résumé card reports about the selected job (other jobs change nothing).
  void updateResumeAvailability(const Job& job, bool tailored);
  void resumeFilenameDidChange(const Job& job, const std::optional<std::string>& from,
                               const std::optional<std::string>& to);
  void resumeContentsDidChange(const Job& job, const std::optional<std::string>& from,
                               const std::optional<std::string>& to);
  // One upload of résumé bytes into the application frame's résumé control (or the chosen one),
  // reusing a verified receipt of the same file for this application; on a Workday draft it may
  // remove an earlier copy natively first. True when the page holds the file. After an upload it
  // marks the page and stores the receipt the page proves.
  Task<bool> uploadResumeBytes(std::string bytes, std::string filename,
                               std::optional<std::string> chosenUploadID = std::nullopt,
                               std::optional<std::string> chosenUploadLabel = std::nullopt,
                               bool replaceMatchingDraftResume = false,
                               std::vector<std::string> previousUploadFilenames = {});
  // After a refused upload: the user's message when an existing attachment has no receipt.
  Task<std::optional<std::string>> uploadBlockMessage();
  // The inspector's attach action: queues the job's résumé and cover letter for the page's own
  // chooser and presses the page's résumé upload control. Never throws; the outcome is in `assistState`.
  Task<void> attachDocuments();
  // After a file went to the page's chooser: checks, 800 ms later and in its own task, that the
  // page's file inputs hold a file of that name. The check speaks in `assistState` only when no
  // scan, fill, review or preparation owned it at the hand-off, and only while the state it set
  // ("Checking whether the website detected …") still stands.
  void verifyWebsiteDetectedFile(const std::string& fileName);
  // Queues documents for the page's own choosers: each goes to one chooser of the application
  // frame, first one first; what is still queued `uploadHandOffWindow` later is dropped.
  void queueUploads(std::vector<std::string> files);
  std::chrono::milliseconds uploadHandOffWindow{60'000};

  // ---- The agent's page layer ----
  Task<bool> scanEmbeddedForm(std::chrono::milliseconds timeout, bool discoverOptions,
                              std::function<void()> check);
  Task<EmbeddedBrowserSnapshot> embeddedObservation();
  Task<EmbeddedBrowserSnapshot> initialApplicationObservation(std::chrono::milliseconds timeout,
                                                              std::function<void()> check);
  // JPEG bytes of the visible page, 1,400 px wide, quality 75.
  Task<std::string> embeddedScreenshot();
  Task<EmbeddedActionReadiness> embeddedActionReadiness();
  Task<void> waitForEmbeddedActionReadiness(std::optional<EmbeddedActionReadiness> after,
                                            std::function<bool()> isCurrent);
  Task<void> executeEmbeddedAction(EmbeddedBrowserAction action, EmbeddedBrowserSnapshot snapshot);
  Task<std::optional<WorkdayStepInspection>> inspectWorkdayExperienceStep(bool expand);

  // Runs `body` as an async function in the application frame (the main frame when none). The call
  // is bound to the document the scan found there: when the frame shows another one, it runs
  // nowhere and throws kApplicationPageChanged.
  Task<json::Json> callInApplicationFrame(std::string body, json::Json arguments = json::Json::object());
  Task<json::Json> callInMainFrame(std::string body, json::Json arguments = json::Json::object());

  // ---- Stored state, in declaration order of the browser core ----
  const std::string tabID;
  bool isQueueJobTab = false;
  std::optional<std::string> careersURL;
  std::optional<std::string> returnTabID;
  Published<std::vector<std::shared_ptr<BrowserModel>>> childTabs{*this};
  Published<std::optional<std::string>> activeTabID{*this};
  std::map<std::string, sigc::connection> tabObservations;
  std::optional<PopupConfiguration> popupConfiguration;
  bool opensNextApplyNavigationInTab = false;
  std::optional<std::string> embeddedRunID;
  std::optional<std::string> embeddedPreparationID;
  std::string manualCatalogAttemptID;
  std::shared_ptr<BrowserModel> embeddedApplicationTab;
  std::unique_ptr<EmbeddedBrowserScheduling> embeddedScheduling;
  std::unique_ptr<WorkerWindow> autoApplyWorkerWindow;
  std::optional<std::string> embeddedUploadedResumeHash;
  std::optional<std::string> embeddedUploadedResumeName;
  Published<std::string> address{*this};
  Published<std::string> title{*this, "Application workspace"};
  Published<bool> isLoading{*this, false};
  Published<bool> canGoBack{*this, false};
  Published<bool> canGoForward{*this, false};
  Published<double> progress{*this, 0.0};
  // The failure of the last top-level load, as WebKit described it; none once another load starts.
  Published<std::optional<std::string>> loadFailure{*this};
  Published<std::optional<Job>> selectedJob{*this};
  FillCounts fieldFillCounts;
  int fieldRetryLimitCount = 0;
  Published<bool> documentReadyForPage{*this, false};
  Published<bool> isMarkingApplied{*this, false};
  Published<bool> canConfirmApplied{*this, false};
  Published<bool> isPreparingApplication{*this, false};
  Published<std::optional<BrowserReviewRun>> browserAutomationResult{*this};
  Published<bool> isPreparingInBrowser{*this, false};
  Published<std::string> preparationMessage{*this};
  Published<bool> showsApplicationReview{*this, false};
  Published<std::optional<ApplicationReview>> applicationReview{*this};
  Published<bool> isReviewingApplication{*this, false};
  // The user's safe-field filling (`fillSafeFields` not automatic) runs.
  Published<bool> isFillingSafeFields{*this, false};
  Published<bool> didRequestSubmission{*this, false};
  bool applicationPageLoaded = false;
  bool applicationDocumentCommitted = false;
  std::optional<TaskHandle<void>> preparationTask;
  std::exception_ptr preparationFailure;
  std::string pageRevision;
  std::optional<std::string> preparationPageURL;
  std::optional<FrameInfo> applicationFrame;
  std::optional<std::string> applicationFrameURL;
  std::optional<std::string> preparedResume;  // file path
  std::optional<std::string> preparedResumeHash;
  std::vector<std::string> pendingUploads;  // file paths, first one first
  std::optional<std::int64_t> awaitingSubmissionResultUntil;  // monotonic microseconds
  std::set<std::string> trustedApplicationHosts;
  bool pendingRescanAfterNavigation = false;

  // How long a load the browser starts may take to commit; a load that has not committed by then
  // is stopped and fails with the load-failure message.
  std::chrono::milliseconds loadTimeout{30'000};
  // Safe-field filling's limits: the reveal loop, one scan, and the pause after each fill.
  std::chrono::milliseconds revealTimeout{45'000};
  std::chrono::milliseconds scanTimeout{45'000};
  std::chrono::milliseconds settlePause{900};

  // Review and submission
  // The tab holds an application ready for review: on LinkedIn and Workday a submittable review,
  // elsewhere a prepared résumé and a plan. Computed on every read.
  [[nodiscard]] bool hasPreparedApplication() const;
  // Refills what changed (unless `submit`), asks the review script what is missing and publishes it
  // as the review card; with `submit` and nothing missing the script presses the site's submit
  // control once and the confirmation watch starts. Never throws.
  Task<void> reviewApplication(bool submit = false);
  // Refuses, with the user's sentence, to continue a saved review whose form another copy holds.
  static void requireOwnedApplicationReview(const BrowserReviewRun& run);
  // The résumé upload is asked for on LinkedIn and Workday only when the multi-step path set this.
  bool linkedInResumeUploadRequired = false;
  // How long after the submit click the page is watched for the employer's confirmation.
  std::chrono::milliseconds submissionConfirmationWindow{300'000};

  // Confirmation
  // Records the selected job as applied at the local service; a call while one runs does nothing.
  Task<void> confirmApplied();
  // Marks the job applied when the open confirmation window finds one of the confirmation phrases
  // in the application frame's text; silent on every failure. The finished-page hook's default.
  Task<void> detectSubmissionConfirmation();
  // The confirmation watch's pause between checks and its number of checks.
  std::chrono::milliseconds confirmationWatchInterval{1'000};
  int confirmationWatchChecks = 15;

  // Preparation diagnostics
  // Builds the record from the scan progress and the error and appends it to the run's file under
  // ~/.corvane/diagnostics/native-preparation when the bundle's TavixWorkdayStructureDiagnostics is
  // true and a run is known. Never fails. The workspace's diagnostics recorder reaches it.
  void recordPreparationDiagnostic(NativePreparationDiagnostic::Stage stage, NativePreparationDiagnostic::Outcome outcome,
                                   std::exception_ptr error = nullptr) noexcept;
  void recordNamedPreparationDiagnostic(const std::string& stage, const std::string& outcome,
                                        std::exception_ptr error) noexcept;

  // End-of-batch questions (browser_auto_apply_questions.cpp)
  // The open questions popup (the column shows it while set), its error text and whether its
  // answers are being saved. All popup state lives on the root browser: save, submit and keep in
  // Review called on a child tab act on its owner.
  Published<std::optional<AutoApplyQuestionRequest>> autoApplyQuestions{*this};
  Published<std::optional<std::string>> autoApplyQuestionError{*this};
  Published<bool> isSavingAutoApplyAnswers{*this, false};
  // The current batch; a submission writes nothing once it changed.
  std::string questionBatchID = crypto::randomUuid();
  // The popup answers of the batch, per job url under the field's override key, with the choices
  // they were given from, and the question keys answered through the popup.
  std::map<std::string, std::map<std::string, std::string>> popupAnswerOverrides;
  std::map<std::string, std::map<std::string, std::vector<FormOption>>> popupChoiceOverrides;
  std::set<std::string> answeredPopupKeys;
  // Opens the popup with the questions and waits for the user; `cancelled` when the calling task is
  // (or gets) cancelled. The batch side calls it on the root browser. Never throws.
  Task<AutoApplyQuestionResponse> requestAutoApplyAnswers(std::vector<AutoApplyQuestion> questions);
  // Closes the popup and hands the waiting batch the response, when one waits.
  void resolveAutoApplyQuestions(AutoApplyQuestionResponse response);
  // Closes the popup; a waiting batch gets `skip` (its applications stay unfinished in Review).
  void keepAutoApplyQuestionsInReview();
  // Checks and saves the popup's answers (Context through the local service), records them as the
  // batch's overrides and closes the popup with them; true when all of that happened. Failures are
  // published in `autoApplyQuestionError`. Never throws.
  Task<bool> submitAutoApplyQuestions(std::string requestID, std::map<std::string, std::string> answers);
  // The planner's suggestions for the draftable questions, by question id, each in its accepted
  // form. Throws CancellationError when this browser's popup does not (or no longer) shows the request.
  Task<std::map<std::string, std::string>> draftAutoApplyAnswers(std::string requestID,
                                                                 std::vector<AutoApplyQuestion> unanswered);
  // Keeps one typed or chosen answer before submission: a Context answer goes to the answer
  // autosaver; a blank answer withdraws the one waiting. Never throws.
  void saveAutoApplyQuestionDraft(const std::string& requestID, const AutoApplyQuestion& question,
                                  const std::string& raw);

  // Sign-in and verification prompts (browser_prompts.cpp)
  // The pending Workday sign-in and verification-code prompts; the column shows each while set.
  // A request waits for its answer and gets `cancelled` when the calling task is cancelled; skip
  // (the popups' way out, and every closing of their sheets) answers on the root browser.
  Published<std::optional<WorkdaySignInRequest>> workdaySignIn{*this};
  Task<WorkdaySignInResponse> requestWorkdaySignIn(WorkdaySignInRequest request);
  void resolveWorkdaySignIn(WorkdaySignInResponse response);
  void skipWorkdaySignIn();
  Published<std::optional<ApplicationVerificationRequest>> applicationVerification{*this};
  Task<ApplicationVerificationResponse> requestApplicationVerification(ApplicationVerificationRequest request);
  void resolveApplicationVerification(ApplicationVerificationResponse response);
  void skipApplicationVerification();

 private:
  friend class BrowserModelTestPeer;
  BrowserModel(std::shared_ptr<DesktopService> service, BrowserDependencies dependencies,
               std::shared_ptr<WebsiteDataStore> websiteDataStore, std::optional<PopupConfiguration> popupConfiguration);
  void buildWebView();
  // The core's own code names the tab as its components do.
  [[nodiscard]] BrowserModel& browser() { return *this; }
  [[nodiscard]] const BrowserModel& browser() const { return *this; }
  // Makes the components, in the order the per-page reset reaches them.
  void makeComponents();
  void attachTab(const std::shared_ptr<BrowserModel>& tab);
  void updateNavigationState();
  // WebKitGTK may learn a page's title after the load finished; the tab label follows it.
  void updateTitle();
  void startLoadTimer();
  void cancelLoadTimer();
  // The load timer's end: stops a load still running, noting why for its failure.
  void loadTimedOut();

  // Delegates (browser_delegates.cpp).
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void onClose(WebKitWebView* view, gpointer self);
  static gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer self);
  void navigationStarted();
  void mainFrameNavigationBegins(const std::string& destination);
  void navigationCommitted();
  void navigationFinished();
  void navigationFailed(const GError* error);
  bool decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void noteUnshownResponse(WebKitResponsePolicyDecision* decision);
  WebKitWebView* createWebView(WebKitNavigationAction* action);
  void runFileChooser(WebKitFileChooserRequest* request);
  std::shared_ptr<BrowserModel> ownerOrSelf();

  // Attachment (browser_attachment.cpp).
  Task<DocumentsResponse> jobDocuments(const Job& job, bool baseResume);
  Task<void> attachResumeToPage(std::string resume, std::string bytes);
  // The queue of `queueUploads` expires at this time (monotonic microseconds).
  std::int64_t pendingUploadsUntil_ = 0;

  // Page state (browser_page_state.cpp).
  // The application frame shows another document or went: the page changed.
  void applicationFrameChanged(const FrameInfo& frame, bool gone);
  // Reads the confirmation in the application frame, or in the frame that held it when the submit
  // click moved that frame on to the site's answer.
  Task<json::Json> callInConfirmationFrame(std::string body);
  sigc::connection frameDocuments_;
  sigc::connection framesGone_;
  std::optional<FrameInfo> submittedFrame_;

  // Messages (browser_messages.cpp).
  void handleSelectedJobMessage(const json::Json& body, const FrameInfo& frame);
  void handleTeachingClick(const json::Json& body, const FrameInfo& frame);
  void handleFrameScanResult(const json::Json& body, const FrameInfo& frame);
  void handleFrameUploadTarget(const json::Json& body, const FrameInfo& frame);
  void settleUploadTargetQuestion();

  // The fill run (browser_fill.cpp, browser_fill_outcome.cpp).
  struct FillRun {
    bool automatically = false;
    std::string revision;               // pageRevision when the run began
    std::vector<PlannedField> selected;  // the fields asked for, in plan order
    std::vector<PlannedField> sent;      // the same fields with the values written
    json::Json result = json::Json::object();
    bool resultIsRecord = false;  // the script answered with its result record
    int filled = 0;
    int handedOff = 0;  // native items naming a sent field
    std::vector<std::string> failedLabels;
  };
  void runNativePhase(FillRun& run, const char* list, int labelKind, const std::function<void()>& pageCheck);
  Task<void> finishFill(FillRun run);

  // Actions (browser_actions.cpp).
  Task<void> completeBoundFormInput(const json::Json& result, const EmbeddedBrowserAction& action,
                                    const std::string& revision);
  Task<void> completeNativeContinuation(const json::Json& result, const EmbeddedBrowserSnapshot& snapshot);
  Task<void> runCatalogRoute(const EmbeddedBrowserAction& action, const EmbeddedBrowserSnapshot& snapshot,
                             const std::string& revision);
  void setJavaScriptCanOpenWindows(bool allowed);

  std::weak_ptr<DesktopService> service_;
  BrowserDependencies dependencies_;
  // The tab scope, and the page session made from it anew at each page change.
  CancellationTokenPtr tabScope_ = CancellationToken::make();
  CancellationTokenPtr pageSession_ = tabScope_->makeChild();
  std::unique_ptr<ApplicationForm> form_;
  std::unique_ptr<FormFiller> fill_;
  std::unique_ptr<SubmissionReview> review_;
  std::unique_ptr<DocumentAttachment> attachment_;
  std::unique_ptr<PageAgent> agent_;
  std::unique_ptr<PreparationState> preparation_;
  std::unique_ptr<BrowserPrompts> prompts_;
  std::unique_ptr<PreparationDiagnostics> diagnostics_;
  std::vector<BrowserComponent*> components_;  // in the order made
  std::weak_ptr<BrowserModel> tabOwner_;
  std::shared_ptr<WebsiteDataStore> websiteDataStore_;
  WebKitWebView* webView_ = nullptr;  // owned reference
  WebKitUserContentManager* contentManager_ = nullptr;  // owned reference
  std::unique_ptr<WebFrames> webFrames_;
  sigc::connection pageMessages_;
  std::vector<gulong> viewHandlers_;
  guint loadTimer_ = 0;
  // The address the current main-frame navigation was decided for (the decision runs once).
  std::optional<std::string> decidedNavigation_;
  // The last link activation the policy allowed, matched to the main-frame navigation it starts.
  std::optional<std::string> lastLinkActivation_;
  // The address of the last committed main document.
  std::optional<std::string> committedURL_;
  // The current navigation failed: its load-finished event starts no finished-page work.
  bool navigationFailed_ = false;
  // Why WebKit will drop the current main-frame response (a content type it cannot show, such as a
  // proxy's empty error answer): the load then ends "interrupted by policy change", which is shown as
  // this failure instead of being taken for a cancelled load.
  std::optional<std::string> unshownResponse_;
  // Why the load timer stopped the current load: the "cancelled" failure that follows is shown as this.
  std::optional<std::string> timedOutLoad_;
  // The questions the browser put to the page's frames, whose answers come as page messages; an
  // answer counts only while its question is open and only on the page it was asked on.
  struct UploadTargetQuestion {
    std::uint64_t id = 0;
    std::string revision;                // pageRevision when asked
    std::vector<FrameInfo> unanswered;   // the frames asked that have not answered
    std::optional<std::size_t> framesAsked;  // the iframes the main document asked, once known
    std::size_t refusals = 0;
  };
  std::optional<UploadTargetQuestion> uploadTargetQuestion_;
  std::uint64_t lastUploadTargetQuestion_ = 0;
  struct TeachingClickQuestion {
    std::string revision;
    std::vector<FrameInfo> armed;  // the documents armed
  };
  std::optional<TeachingClickQuestion> teachingClickQuestion_;
  // The waiting side of each open prompt (at most one each).
  std::optional<Continuation<AutoApplyQuestionResponse>> questionContinuation_;
  std::optional<Continuation<WorkdaySignInResponse>> workdaySignInContinuation_;
  std::optional<Continuation<ApplicationVerificationResponse>> applicationVerificationContinuation_;
};

inline ApplicationForm& BrowserComponent::form() const { return browser_.form(); }
inline FormFiller& BrowserComponent::fill() const { return browser_.fill(); }
inline SubmissionReview& BrowserComponent::review() const { return browser_.review(); }
inline DocumentAttachment& BrowserComponent::attachment() const { return browser_.attachment(); }
inline PageAgent& BrowserComponent::agent() const { return browser_.agent(); }
inline PreparationState& BrowserComponent::preparation() const { return browser_.preparation(); }
inline BrowserPrompts& BrowserComponent::prompts() const { return browser_.prompts(); }
inline PreparationDiagnostics& BrowserComponent::diagnostics() const { return browser_.diagnostics(); }

}  // namespace tavix
