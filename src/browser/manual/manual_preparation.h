// ManualPreparation: the preparation of the application shown in one tab without the preparation
// driver. A one-page form is scanned and planned while the résumé is tailored (or a tailored one is
// reused), then filled until it stops revealing questions, the résumé attached and the review pass
// run; a Workday or LinkedIn application is walked step by step from Context, each step scanned,
// filled, given the résumé when it asks for one, and continued through its single continuation
// control, up to the final step's review. Neither path ever submits: the review pass runs with
// `submit` false and the last click stays with the user.
//
// A component of the tab (browser_component.h). The run's state is the tab's preparation state
// (`preparation()`: task, message, failure, prepared page) with the prepared résumé of
// `attachment()`. A run keeps the tab's page revision from its start; once that changes (the page's
// application state was reset, the tab navigated) the run ends at its next check and publishes
// nothing. Main thread only.
//   one_page_preparation.cpp    prepareApplication, the one-page run and its three phases, the wrapper
//   multi_step_preparation.cpp  the multi-step run
//   step_page_wait.cpp          the wait for a step page to load
#pragma once

#include <chrono>
#include <string>

#include "browser/browser_component.h"
#include "model/job.h"
#include "platform/async/task.h"

namespace tavix {

class ManualPreparation : public BrowserComponent {
 public:
  ManualPreparation(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}

  // Starts at most one preparation of the selected guided job's page; does nothing while a
  // preparation, the review pass or a load runs, without a selected guided job, or without the
  // local service. On a LinkedIn page or a Workday application the multi-step run takes over.
  // Every outcome is published in the tab's preparation state.
  void prepareApplication();
  // Returns once the application is prepared for review (at once when its submission was already
  // requested or confirmed; after the review pass alone when it was prepared before); throws the
  // run's failure, its final message when it left no review, or CancellationError. A cancelled
  // caller cancels the preparation it waits for.
  Task<void> prepareNativeApplicationForReview();
  // Returns 600 ms after the tab's page has loaded; throws CancellationError when the caller is
  // cancelled or the tab no longer shows the job `jobID`, the assistant's message when the form
  // assistant failed, and "Page loading timed out. …" after `pageLoadTimeout`.
  Task<void> waitForAutoApplyPage(std::string jobID);

  // The waits of a run (tests shorten the pauses; the time-outs are the site's allowance).
  std::chrono::milliseconds firstScanTimeout{120'000};
  std::chrono::milliseconds rescanTimeout{45'000};
  std::chrono::milliseconds revealTimeout{45'000};
  std::chrono::milliseconds planPoll{100};
  std::chrono::milliseconds settlePause{900};
  std::chrono::milliseconds nextStepPause{900};
  std::chrono::milliseconds pageLoadTimeout{60'000};
  std::chrono::milliseconds pageLoadPoll{150};
  std::chrono::milliseconds loadedPagePause{600};

  static constexpr int kWorkdayStepLimit = 12;
  static constexpr int kLinkedInStepLimit = 8;

 private:
  // Hands a Workday or LinkedIn application to the multi-step run, stored in the preparation task.
  void prepareMultiStepApplication(Job job, std::string revision);
};

}  // namespace tavix
