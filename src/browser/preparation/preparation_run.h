// PreparationRun: one call of the preparation driver, which prepares the selected job's application in
// an embedded tab and stops before the final submission. The run object holds every value the driver's
// stages share for the whole call (the working tab, the local service's run, the prepared résumé and
// its flags, the attempted sign-ins, the Oracle entry progress, the next-step wait, the pass count);
// the stages (preparation_stages.h) take it by reference and nothing else keeps run state, so a second
// run on the same browsers never sees the first's.
//
// Owner: the driver call (preparation_driver.cpp) makes it with `begin` and keeps it until it returns.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/preparation/stage_outcome.h"
#include "browser/preparation/step_progress.h"
#include "model/job.h"
#include "model/wire_agent.h"
#include "model/wire_documents.h"
#include "model/wire_review.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "answers/saved_context_search.h"
#include "browser/sign_in/oracle_entry_steps.h"
#include "browser/sign_in/sent_code_entry.h"
#include "sites/oracle_application_entry.h"

namespace tavix {

class BrowserModel;
class DesktopService;
class EmbeddedBrowserScheduling;
class PreparationRun;

// The most application steps (passes of the step loop) one driver call takes.
inline constexpr int kPreparationPassLimit = 400;

// How a driver call may be varied; the defaults are the product's.
struct PreparationOptions {
  int passLimit = kPreparationPassLimit;
  // When set, runs in place of every stage after the step gate (the tests of the gate and the loop).
  std::function<Task<StageOutcome>(PreparationRun&)> afterGate;
};

// The résumé the tailoring stage prepared for this application, read once per driver call.
struct PreparedResume {
  DocumentsResponse documents;
  std::string path;   // the résumé PDF on disk
  std::string bytes;  // its contents
  std::string hash;   // SHA-256 of `bytes`, 64 lower-case hexadecimal digits
};

// The address the tab's web view shows; none when it shows none.
[[nodiscard]] std::optional<std::string> currentPageURL(const BrowserModel& tab);

// Whether `error` is a page call's that ended because the page moved on under it: the frame navigated
// to another document or went, or the application page changed.
[[nodiscard]] bool isPageChange(const std::exception_ptr& error);

class PreparationRun {
 public:
  // Texts of the run's own refusals and stops.
  static constexpr const char* kBusyMessage = "Choose a job and finish the current preparation first.";
  static constexpr const char* kCannotOpenMessage = "Could not open this application in Tavix.";
  static constexpr const char* kKeptResumeItem = "Verify the existing résumé attachment";
  static constexpr const char* kHistoryShortMessage =
      "Needs your attention before submission: the page does not hold every entry of your résumé history";
  static constexpr const char* kPreparingResumeMessage = "Preparing the résumé for this application…";

  // The start of a driver call up to the run at the local service: the guards, the popup answers
  // promoted into the Context, the Context loaded, the preparation id and the browser marked, the
  // working tab chosen (the remembered one while it is still open on the job, else a new tab at the
  // application's entry page) and its page kept running in the background. Throws, with nothing of the
  // run left behind, kBusyMessage, the owned-review and promotion errors, a cancellation, or
  // kCannotOpenMessage (after taking the browser's marks down again).
  static Task<std::unique_ptr<PreparationRun>> begin(BrowserModel& model, std::optional<BrowserReviewRun> resuming,
                                                     PreparationOptions options);

  PreparationRun(const PreparationRun&) = delete;
  PreparationRun& operator=(const PreparationRun&) = delete;
  ~PreparationRun();

  // The guard: throws CancellationError when this call is no longer the current preparation of its
  // job in its browser: the task was cancelled or the browser's tab scope ended; the browser holds
  // another preparation id or shows another job; the cloud account or its connection changed; and,
  // once the local service's run exists, the working tab is not the shown tab, holds another run or
  // shows another job. Never suspends, changes nothing.
  void check() const;
  // The step gate's working-tab rule: the shown tab becomes the working tab (an application that a
  // page opened in a new tab carries the run and its job), kept running and remembered as the
  // model's application tab, once `check` passes for it; when it does not, the working tab stays as
  // it was and the guard's error passes through. A shown tab of another site than the application's
  // (its page on no host the working tab trusts for the job, nor on an application or sign-in
  // site) is never followed: the run is cancelled.
  void followShownTab();
  // `check` as the argument of the long operations the driver awaits.
  [[nodiscard]] std::function<void()> checker() const;

  // The one rule for a page that moves on under a stretch of the run's work (a pass, a sign-in
  // pass): awaits `work` and answers none when it ended because the page changed, so that the caller
  // looks at the new page in its next pass. A page change is a page call's (`isPageChange`), or a
  // cancellation that a page check of the work threw while the run itself is still current (the
  // guard passes) and its working tab shows another page than when the work began. Every other
  // error, a stop of the run among them, is thrown on.
  template <typename T>
  Task<std::optional<T>> unlessPageChanged(Task<T> work);
  // Throws `failure` on as the end of the run, which no page change rule takes for a page change (a
  // stage's retries over a changing page are spent).
  [[noreturn]] void endWith(std::exception_ptr failure);

  // Reports the end of the run to the local service (not ready while a kept résumé waits for the
  // user), then shows the service's record on the browsers of the run, clears their preparing flags
  // and sets the message on the driver's browser and the working tab. Does nothing before the run
  // exists. Throws the guard's cancellation and the request's error; publishes nothing then.
  Task<void> finish(bool ready, std::string message, std::vector<std::string> missing = {});
  // Takes the held outcome of an Oracle entry step and acts on it: an e-mail or code it submitted
  // moves the page on (350 ms, then the next pass), a step that needs the user finishes the run. None
  // when the entry left the page to the stages (or no outcome is held).
  Task<std::optional<StageOutcome>> actOnOracleOutcome();
  // A milestone of the run at the local service; never fails, and does nothing before the run exists.
  Task<void> recordEvent(std::string event, json::Json result);
  // The employer's Workday sign-in for the working tab, lent the attempted sign-ins and the guard:
  // none to go on, or the message the run stops with.
  Task<std::optional<std::string>> signInToWorkdayIfNeeded();
  // The Oracle identity step on the working tab, lent the Oracle entry progress and the guard.
  // Whether the observation is of a page whose form is only the job's hosted application frame,
  // showing no control of its own: the frame's next step is still being drawn (the scan found
  // nothing in it yet). True, counted, while the page is to be read again (at most eight times in a
  // row) before the agent judges it; the count starts again at a page that shows controls.
  bool framedStepDrawing();
  // After framedStepDrawing(): waits on the page until one of its frames shows the controls of its
  // step and comes to rest (PageAgent::waitForFramedStep); frames that draw nothing by the wait's
  // deadline end the looks, so the next pass judges the page as it is.
  Task<void> awaitFramedStep();
  // The code a page of any other family asks for (sent_code_entry.h).
  Task<OracleEntryOutcome> enterSentCode(std::optional<std::string> approvedEmail);
  Task<OracleEntryOutcome> enterOracleApplication(std::optional<std::string> approvedEmail);
  // Keeps what the run learned of the application's steps on the working tab, for a later run that
  // continues this one (PreparationState::learnedSteps). Does nothing before the run exists.
  void keepLearnedSteps();
  // Shows a progress line on the driver's browser and the working tab.
  void setMessage(const std::string& message);

  // The exit every error of the guarded region takes: a cancellation stops the run at the local
  // service and publishes its saved review, then throws a new CancellationError; any other error of
  // a run that is still this browser's preparation is recorded as a failed flow diagnostic and
  // reported as a not-ready finish with the error's text, then thrown on unchanged.
  Task<void> failureExit(std::exception_ptr error);
  // Takes down the marks that still belong to this call: the scheduling override, the browser's
  // preparation id and flags (unless a newer run owns the browser), the working tab's flags (while it
  // holds this run). Runs once; later calls do nothing.
  void cleanUp() noexcept;

  // ---- The driver's variables ----
  BrowserModel& model;                      // the driver's browser (the owner browser or a worker)
  std::shared_ptr<BrowserModel> modelRef;  // keeps it alive for the call
  std::shared_ptr<DesktopService> service;
  const Job job;
  const std::optional<BrowserReviewRun> resuming;
  const std::string preparationID;
  const PreparationOptions options;
  bool autofill = true;
  std::optional<BrowserReviewRun> run;    // the local service's run, once started or resumed
  std::shared_ptr<BrowserModel> tab;      // the working tab; the step gate moves it to the shown tab
  std::shared_ptr<EmbeddedBrowserScheduling> scheduling;
  bool keptExistingResume = false;  // a résumé already on the page was kept for the user's review
  bool resumeUploaded = false;      // the prepared résumé was uploaded once in this run
  bool resumeAttached = false;      // the working tab's last upload is the prepared résumé
  std::optional<PreparedResume> resume;
  bool reusedDocuments = false;
  // No description could be read, on the page or at the local service: the master résumé was
  // prepared instead of a tailored one (the run's last message says what became of it).
  bool masterResumeInstead = false;
  std::set<std::string> attemptedSignIns;  // sites whose sign-in or e-mail verification was tried
  OracleEntryProgress oracleProgress;
  SentCodeProgress sentCodeProgress;  // the mailed codes of the other families' pages
  std::optional<std::chrono::steady_clock::time_point> nextStepWaitStart;
  // The gate's looks at each address that showed no application form (its entry followed, or the
  // page waited on), at most three an address.
  std::map<std::string, int> formlessLooks;
  // The agent stage's looks at a page whose form is only its application frame, drawing nothing yet.
  int framedStepLooks = 0;
  // The step gate's latest observation of the working tab and the outcome of its Oracle entry step,
  // for the stages after it.
  std::optional<EmbeddedBrowserSnapshot> observation;
  std::optional<OracleEntryOutcome> oracleOutcome;
  // What the scan-and-attach and approved-fill stages carry across passes and hand each other.
  StepProgress progress;
  int pass = 0;

 private:
  PreparationRun(BrowserModel& model, std::shared_ptr<DesktopService> service, Job job,
                 std::optional<BrowserReviewRun> resuming, PreparationOptions options);

  // The working tab and the revision of the page it shows, taken when a stretch of work begins.
  struct PageMark {
    const BrowserModel* tab = nullptr;
    std::string revision;
  };
  [[nodiscard]] PageMark markPage() const;
  [[nodiscard]] bool pageMovedOn(const PageMark& before, const std::exception_ptr& error);

  CancellationTokenPtr cancellation_;
  std::exception_ptr endingFailure_;  // what `endWith` threw
  std::optional<std::string> accountSubject_;
  bool connected_ = false;
  bool cleanedUp_ = false;

 public:
  // Form agent
  // The run's saved-Context lookups: every step's recovery reads and adds to them, so no question of
  // a page is looked up twice in one run.
  ApplicationQuestionRecovery::ContextSearch contextSearch;
  // The step's questions whose saved-Context lookup did not finish; they never wait for the applicant.
  std::set<std::string> deferredQuestions;

  // Application agent
  // The application agent's failed actions since its last successful one, across passes.
  std::int64_t failedActionCount = 0;
};

template <typename T>
Task<std::optional<T>> PreparationRun::unlessPageChanged(Task<T> work) {
  const PageMark before = markPage();
  std::exception_ptr failure;
  try {
    co_return co_await std::move(work);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!pageMovedOn(before, failure)) std::rethrow_exception(failure);
  co_return std::nullopt;
}

}  // namespace tavix
