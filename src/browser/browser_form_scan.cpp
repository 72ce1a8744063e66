// The embedded form scan the preparation driver awaits at every application step: it starts the
// ordinary scan-and-plan in the background and waits, under the caller's stop test, a page-change
// guard and a deadline, until the form assistant reaches a final state.
#include "browser/browser_model.h"

namespace tavix {

namespace {

using Clock = std::chrono::steady_clock;

Task<void> runScan(std::shared_ptr<BrowserModel> model, std::shared_ptr<bool> completed, bool discoverOptions) {
  try {
    co_await model->scanAndPlan(true, discoverOptions);
  } catch (...) {
  }
  *completed = true;
}

bool stillScanning(const BrowserModel::AssistState& state) {
  return state.kind == BrowserModel::AssistState::Case::scanning ||
         state.kind == BrowserModel::AssistState::Case::drafting;
}

}  // namespace

Task<bool> BrowserModel::scanEmbeddedForm(std::chrono::milliseconds timeout, bool discoverOptions,
                                          std::function<void()> check) {
  auto self = shared_from_this();
  const std::string revision = pageRevision;
  const Clock::time_point deadline = Clock::now() + timeout;
  auto completed = std::make_shared<bool>(false);
  assistState = AssistState::scanning();
  TaskHandle<void> scan = spawn(runScan(self, completed, discoverOptions));
  struct CancelOnExit {
    TaskHandle<void> handle;
    ~CancelOnExit() { handle.cancel(); }
  } cancelOnExit{scan};

  std::exception_ptr failure;
  try {
    while (!*completed || stillScanning(assistState.get())) {
      check();
      if (pageRevision != revision) throw CancellationError();
      if (Clock::now() >= deadline) {
        recordScanDiagnostic(nativeScanStage, "timedOut");
        assistState = AssistState::failed("Form scanning timed out.");
        break;
      }
      co_await sleepFor(std::chrono::milliseconds(50));
    }
    check();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (pageRevision == revision) {
      recordScanDiagnostic(nativeScanStage, "cancelled", failure);
      scanRequestID.reset();
      abortFieldScan();
      assistState = AssistState::failed("Form scanning stopped.");
    }
    std::rethrow_exception(failure);
  }
  if (assistState.get().kind == AssistState::Case::planned) co_return true;
  scanRequestID.reset();
  abortFieldScan();
  scannedFields.clear();
  plan = std::nullopt;
  reviewedAnswerIDs.clear();
  answerDrafts = std::map<std::string, std::string>{};
  applicationFrame.reset();
  co_return false;
}

}  // namespace tavix
