// The order of a preparation run: the start with the employer sign-in, the résumé tailoring once, then
// the step loop, whose passes each run the step gate and the stages after it, at most
// `options.passLimit` times; a pass whose page moved on under it counts as one and the next looks again.
// Every error of the guarded region leaves through the run's failure exit;
// the clean-up runs on every way out.
#include "browser/preparation/preparation_driver.h"

#include <array>
#include <exception>
#include <optional>

#include "browser/browser_model.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"

namespace tavix {

namespace {

constexpr const char* kStepLimitMessage = "Reached the application step limit. Your progress is saved in this tab.";
// Passes in a row that leave the page just as the one before left it: the page does not take the
// step the run keeps trying, and the run ends instead of trying it until the step limit.
constexpr int kMostUnchangedPasses = 12;

// The page as a pass left it: the pass's latest observation without its own identity; none when
// the pass read no page (a gate that waited for the next step or recovered the page first).
std::string pageAfterPass(const PreparationRun& run) {
  if (!run.observation) return {};
  json::Json seen = run.observation->toJson();
  seen.erase("id");
  return seen.dump();
}

std::string unchangedPageMessage(const PreparationRun& run) {
  const std::string doing = run.tab ? run.tab->preparation().preparationMessage.get() : std::string();
  std::string message = "Stopped: this page stayed the same through " + std::to_string(kMostUnchangedPasses) +
                        " tries at its step";
  if (!doing.empty()) message += " (last: \u201c" + doing + "\u201d)";
  return message + ". Finish the application yourself in this tab, or check it and prepare it again.";
}

using Stage = Task<StageOutcome> (*)(PreparationRun&);

// One application step: the gate, then the stages after it until one ends the pass.
Task<StageOutcome> runPass(PreparationRun& run) {
  const StageOutcome gate = co_await stepGate(run);
  if (gate != StageOutcome::nextStage) co_return gate;
  if (run.options.afterGate) co_return co_await run.options.afterGate(run);
  static constexpr std::array<Stage, 4> kAfterGate{scanAndAttach, approvedFillAndRescan, recoverContextAndFormAgent,
                                                  applicationAgent};
  for (Stage stage : kAfterGate) {
    const StageOutcome outcome = co_await stage(run);
    if (outcome != StageOutcome::nextStage) co_return outcome;
  }
  co_return StageOutcome::nextPass;
}

Task<void> drive(PreparationRun& run) {
  const StageOutcome opened = co_await openAndSignIn(run);
  if (opened == StageOutcome::finished) co_return;
  const StageOutcome tailored = co_await tailorResume(run);
  if (tailored == StageOutcome::finished) co_return;
  std::string lastPage;
  int unchangedPasses = 0;
  for (run.pass = 0; run.pass < run.options.passLimit; ++run.pass) {
    // Each pass reads the page afresh: an observation an earlier pass left is none of this one's.
    run.observation.reset();
    // A page that moved on under the pass is looked at again: the next gate waits for it to load.
    const std::optional<StageOutcome> pass = co_await run.unlessPageChanged(runPass(run));
    if (pass == StageOutcome::finished) co_return;
    // The next gate follows the shown tab (one that Apply opened); the guard holds for it first.
    run.followShownTab();
    // Only a pass that read the page counts towards the unchanged ones; one whose page moved on
    // starts them again, one that read nothing (the wait for a loading next step) leaves them.
    std::string page = pass ? pageAfterPass(run) : std::string();
    if (pass && page.empty()) continue;
    unchangedPasses = !page.empty() && page == lastPage ? unchangedPasses + 1 : 0;
    lastPage = std::move(page);
    if (unchangedPasses + 1 >= kMostUnchangedPasses) {
      co_await run.finish(false, unchangedPageMessage(run));
      co_return;
    }
  }
  co_await run.finish(false, kStepLimitMessage);
}

// Runs the run's clean-up however the driver call ends, also when its frame is destroyed.
struct CleanUpOnExit {
  PreparationRun& run;
  ~CleanUpOnExit() { run.cleanUp(); }
};

}  // namespace

Task<void> prepareInsideTavix(BrowserModel& model, std::optional<BrowserReviewRun> resuming,
                              PreparationOptions options) {
  const std::unique_ptr<PreparationRun> run =
      co_await PreparationRun::begin(model, std::move(resuming), std::move(options));
  const CleanUpOnExit cleanUp{*run};
  std::exception_ptr failure;
  try {
    co_await drive(*run);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_await run->failureExit(failure);  // always throws
}

}  // namespace tavix
