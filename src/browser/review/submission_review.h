// SubmissionReview: the review pass, the submit click, the confirmation watch and the record as applied.
// A component of the tab (browser_component.h). Its files:
//   review_pass.cpp              the gate, the refill cycle, the review script, the review card,
//                                the one submit click and the confirmation watch
//   submission_confirmation.cpp  the confirmation phrases after the click and the record as applied
#pragma once

#include <chrono>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "answers/application_review.h"
#include "browser/browser_component.h"
#include "model/job.h"
#include "model/wire_review.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform/observation/published.h"
#include "platform_ui/web/frame_info.h"

namespace tavix {

class SubmissionReview : public BrowserComponent {
 public:
  SubmissionReview(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}

  // Forgets the review card, the running pass, the submission request and the frame the submit
  // click moved on; the confirmation window and the applied record's state outlive the page.
  void resetForPage() override;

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

  // Confirmation
  // Records the selected job as applied at the local service; a call while one runs does nothing.
  Task<void> confirmApplied();
  // Why the user's "I submitted this application" cannot record the selected job (no job, a job
  // recorded already, no local service); nothing when it can.
  [[nodiscard]] std::optional<std::string> confirmAppliedRefusal() const;
  // The tab's application waits for the user's own submission on the page: no submit click of the
  // review pass opened a confirmation window, and the user may record it ("I submitted this
  // application") or the tab holds a ready run of the selected job.
  [[nodiscard]] bool awaitsUsersSubmission() const;
  // Marks the job applied when one of the confirmation phrases is in the application frame's text,
  // while the confirmation window after the submit click is open or the application waits for the
  // user's own submission; silent on every failure. The hook's default after a finished page and
  // after a change of the page's title (a site that answers in the same document).
  Task<void> detectSubmissionConfirmation();
  // The application frame moved on to another document after the submit click (the page reset
  // came first): the confirmation watch reads the site's answer in that frame.
  void followSubmittedFrame(const FrameInfo& frame) { submittedFrame_ = frame; }
  // The confirmation watch's number of checks.
  int confirmationWatchChecks = 15;

  // Published for the inspector; the core, the scan and the attachment read or clear some of them.
  Published<bool> isMarkingApplied{tabChanges(), false};
  Published<bool> canConfirmApplied{tabChanges(), false};
  Published<bool> showsApplicationReview{tabChanges(), false};
  Published<std::optional<ApplicationReview>> applicationReview{tabChanges()};
  // What the published review verified of the résumé; set before `applicationReview`.
  ReviewedResume reviewedResume = ReviewedResume::notChecked;
  Published<bool> isReviewingApplication{tabChanges(), false};
  Published<bool> didRequestSubmission{tabChanges(), false};
  // The end of the confirmation window after the submit click (monotonic microseconds); the core
  // closes it when the tab leaves the job.
  std::optional<std::int64_t> awaitingSubmissionResultUntil;
  // The résumé upload is asked for on LinkedIn and Workday only when the multi-step path set this:
  // whether the step page it last prepared had an enabled file input.
  bool linkedInResumeUploadRequired = false;

 private:
  // Keeps the answers the user gave on the page in the fields the plan left to them.
  void keepAnswersGivenOnPage(const json::Json& result, const Job& job);
  // Watches the page for the employer's confirmation in the first seconds after the click; later
  // confirmations are caught after each finished navigation. Runs in the tab scope: ends on its own,
  // or when the tab closes.
  static Task<void> watchForConfirmation(std::shared_ptr<BrowserModel> model, std::string jobID);
  // Reads the confirmation in the application frame, or in the frame that held it when the submit
  // click moved that frame on to the site's answer.
  Task<json::Json> callInConfirmationFrame(std::string body);

  // How long after the submit click the page is watched for the employer's confirmation.
  std::chrono::milliseconds submissionConfirmationWindow{300'000};
  // The confirmation watch's pause between checks.
  std::chrono::milliseconds confirmationWatchInterval{1'000};
  std::optional<FrameInfo> submittedFrame_;
  // What the page's fields showed at its last review: an answer that changes since is the user's.
  std::optional<std::map<std::string, std::string>> shownAtLastReview_;
};

}  // namespace tavix
