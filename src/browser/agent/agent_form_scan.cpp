// The embedded form scan the preparation driver awaits at every application step: it starts the
// ordinary scan-and-plan in the background and waits, under the caller's stop test, a page-change
// guard and a deadline, until the form assistant reaches a final state.
#include "browser/agent/page_agent.h"
#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/form/application_form.h"

namespace tavix {

namespace {

using Clock = std::chrono::steady_clock;

// The shared pointers are taken by value, so the model and the flag live as long as the scan does,
// even after the waiter has left. An exception from the scan is swallowed and the flag is still
// set, so the waiter learns the outcome from `assistState` alone.
Task<void> runScan(std::shared_ptr<BrowserModel> model, std::shared_ptr<bool> completed, bool discoverOptions) {
  try {
    co_await model->form().scanAndPlan(true, discoverOptions);
  } catch (...) {
  }
  *completed = true;
}

bool stillScanning(const ApplicationForm::AssistState& state) {
  return state.kind == ApplicationForm::AssistState::Case::scanning ||
         state.kind == ApplicationForm::AssistState::Case::drafting;
}

}  // namespace

Task<bool> PageAgent::scanEmbeddedForm(std::chrono::milliseconds timeout, bool discoverOptions,
                                       std::function<void()> check) {
  auto self = browser().shared_from_this();
  const std::string revision = browser().pageRevision;
  const Clock::time_point deadline = Clock::now() + timeout;
  auto completed = std::make_shared<bool>(false);
  // Set before the spawn, so a `planned` state left by an earlier scan can't be taken for this
  // one's result.
  form().assistState = ApplicationForm::AssistState::scanning();
  TaskHandle<void> scan = spawn(runScan(self, completed, discoverOptions));
  struct CancelOnExit {
    TaskHandle<void> handle;
    ~CancelOnExit() { handle.cancel(); }
  } cancelOnExit{scan};

  std::exception_ptr failure;
  try {
    // Both must hold to leave: the coroutine has ended and the state is neither `scanning` nor
    // `drafting`. The caller's stop test comes before the deadline, so a stop wins over a timeout;
    // with a `timeout` of 0, an unfinished scan fails in the first round.
    while (!*completed || stillScanning(form().assistState.get())) {
      check();
      if (browser().pageRevision != revision) throw CancellationError();
      if (Clock::now() >= deadline) {
        form().recordScanDiagnostic(form().nativeScanStage, "timedOut");
        form().assistState = ApplicationForm::AssistState::failed("Form scanning timed out.");
        break;
      }
      co_await sleepFor(std::chrono::milliseconds(50));
    }
    check();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // After a page change the form's state is left alone, since it may already belong to the new
    // page; the error is still rethrown.
    if (browser().pageRevision == revision) {
      form().recordScanDiagnostic(form().nativeScanStage, "cancelled", failure);
      form().scanRequestID.reset();
      browser().abortFieldScan();
      form().assistState = ApplicationForm::AssistState::failed("Form scanning stopped.");
    }
    std::rethrow_exception(failure);
  }
  // Whatever is not `planned`, the timeout above included, falls through: the partial results are
  // dropped, but `assistState` keeps its failure message.
  if (form().assistState.get().kind == ApplicationForm::AssistState::Case::planned) co_return true;
  form().scanRequestID.reset();
  browser().abortFieldScan();
  form().scannedFields.clear();
  form().plan = std::nullopt;
  form().reviewedAnswerIDs.clear();
  form().answerDrafts = std::map<std::string, std::string>{};
  browser().applicationFrame.reset();
  co_return false;
}

}  // namespace tavix
