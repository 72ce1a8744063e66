// The review pass: the gate, the refill cycle (scan, automatic fill, settle until the form stops
// changing), the review script in the application frame, the review card, and the one submit click
// that opens the confirmation window; and what of it the per-page reset forgets.
#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "browser/browser_model.h"
#include "browser/attachment/document_attachment.h"
#include "browser/fill/form_filler.h"
#include "browser/fill/reveal_steps.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "browser/prompts/answer_keeping.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "scripts/application_flow.h"

namespace tavix {

namespace {

constexpr const char* kApplyClicked = "Apply clicked. Waiting for the website to confirm submission.";
constexpr const char* kKeptChanging = "The form kept changing its questions. Recheck to continue filling.";
constexpr const char* kRecheckScanTimedOut = "Form scanning timed out. Keep the form open and retry.";
constexpr const char* kCouldNotVerify = "Could not verify the form: ";
constexpr const char* kOwnedElsewhere = "Finish this application in the Tavix copy holding its form.";

// The refill cycle's fill: one automatic fill run over the plan.
Task<void> fillAutomatically(std::shared_ptr<BrowserModel> model, std::string revision) {
  co_await model->fill().fillSafeFields(true);
  model->preparation().checkPreparationPage(revision);
  reveal_steps::requireVerifiedFill(*model);
}

}  // namespace

// What the user answered on the page itself, in the fields the plan left to them, is kept as a
// popup answer is: a later preparation of this application (or of others asking the same) fills it.
// Only what the user gave is kept, never a choice the site made by itself: at the page's first
// review an answer to a field the preparation listed as missing, later one that changed since the
// last review.
// An answer that cannot be kept leaves the review as it is.
void SubmissionReview::keepAnswersGivenOnPage(const json::Json& result, const Job& job) {
  const auto shown = result.find("shown");
  const auto& plan = form().plan.get();
  if (shown == result.end() || !shown->is_object() || !plan) return;
  // Each field's words and, apart, each value it shows: a field of several choices is read by them.
  const auto found = result.find("shownValues");
  const json::Json several = found != result.end() && found->is_object() ? *found : json::Json::object();
  std::map<std::string, std::string> answers;
  std::map<std::string, ShownAnswer> read;
  for (const auto& [id, value] : shown->items()) {
    if (!value.is_string()) continue;
    answers.emplace(id, value.get<std::string>());
    ShownAnswer& answer = read[id];
    answer.text = value.get<std::string>();
    const auto values = several.find(id);
    if (values == several.end() || !values->is_array()) continue;
    for (const auto& item : *values) {
      if (item.is_string()) answer.values.push_back(item.get<std::string>());
    }
  }
  // The questions listed as missing, by their normalised labels.
  std::vector<std::string> listed;
  const auto noteMissing = [&listed](const std::vector<std::string>& items) {
    for (const auto& item : items) listed.push_back(AutoApplyQuestion::normalized(item));
  };
  for (const BrowserModel* model : {&browser(), browser().tabOwner().get()}) {
    if (!model) continue;
    if (const auto& run = model->preparation().browserAutomationResult.get()) noteMissing(run->missing);
  }
  const auto wasMissing = [&](const std::string& id) {
    const auto field = std::ranges::find(form().scannedFields, id, &FormField::id);
    if (field == form().scannedFields.end()) return false;
    const std::string label = AutoApplyQuestion::normalized(field->label);
    return !label.empty() && std::ranges::any_of(listed, [&](const std::string& item) { return item.starts_with(label); });
  };
  std::map<std::string, ShownAnswer> given;
  for (const auto& [id, value] : answers) {
    // Since the last review an answer is the user's when it changed; before any, when it was missing.
    const bool givenByUser = shownAtLastReview_ ? !shownAtLastReview_->contains(id) || shownAtLastReview_->at(id) != value
                                                : wasMissing(id);
    if (givenByUser) given.emplace(id, read.at(id));
  }
  shownAtLastReview_ = std::move(answers);
  try {
    (void)keepPageAnswers(browser(), *plan, given, job);
  } catch (...) {
    // A damaged answer file of this application: the answer stays on the page.
  }
}

Task<void> SubmissionReview::watchForConfirmation(std::shared_ptr<BrowserModel> model, std::string jobID) {
  SubmissionReview& review = model->review();
  for (int check = 0; check < review.confirmationWatchChecks; ++check) {
    // The watch ends with the tab's scope (the tab closed or the workspace went).
    co_await sleepFor(review.confirmationWatchInterval);
    const auto job = model->selectedJob.get();
    if (!job || job->id != jobID || !review.canConfirmApplied.get()) co_return;
    co_await review.detectSubmissionConfirmation();
  }
}

void SubmissionReview::resetForPage() {
  submittedFrame_.reset();
  shownAtLastReview_.reset();
  isReviewingApplication = false;
  applicationReview = std::nullopt;
  reviewedResume = ReviewedResume::notChecked;
  showsApplicationReview = false;
  didRequestSubmission = false;
}

bool SubmissionReview::hasPreparedApplication() const {
  if (browser().isLinkedInPage() || browser().isWorkdayApplication()) {
    const auto& review = applicationReview.get();
    return review && review->canSubmit;
  }
  return attachment().preparedResume.has_value() && form().plan.get().has_value();
}

void SubmissionReview::requireOwnedApplicationReview(const BrowserReviewRun& run) {
  if (run.readOnly.value_or(false)) throw DesktopServiceError::server(kOwnedElsewhere);
}

Task<void> SubmissionReview::reviewApplication(bool submit) {
  auto self = browser().shared_from_this();
  const bool siteReviewsItself = browser().isLinkedInPage() || browser().isWorkdayApplication();
  const std::optional<Job> job = browser().selectedJob.get();
  if (!(hasPreparedApplication() || (siteReviewsItself && form().plan.get())) || isReviewingApplication.get() ||
      didRequestSubmission.get() || fill().isFillingSafeFields.get() || !job || !job->policy.isGuided()) {
    co_return;
  }
  const std::string revision = browser().pageRevision;
  const std::string jobID = job->id;
  isReviewingApplication = true;

  std::exception_ptr failure;
  try {
    if (!submit) {
      std::function<Task<ApplicationPreparation::Signature>()> scan = [self, revision] {
        return reveal_steps::scanUntilPlanned(self, revision, kRecheckScanTimedOut);
      };
      std::function<Task<void>()> refill = [self, revision] { return fillAutomatically(self, revision); };
      std::function<Task<void>()> settle = [self, revision] { return reveal_steps::settleAfterFill(self, revision); };
      const bool rested =
          co_await ApplicationPreparation::fillRevealedFields(fill().revealTimeout, std::nullopt, scan, refill, settle);
      if (!rested) throw DesktopServiceError::server(kKeptChanging);
    }

    json::Json fields = json::Json::array();
    for (const auto& field : form().scannedFields) fields.push_back(field.toJson());
    json::Json arguments = json::Json::object();
    arguments["fields"] = std::move(fields);
    const auto& resume = attachment().preparedResume;
    arguments["resumeName"] = resume ? std::filesystem::path(*resume).filename().string() : "";
    arguments["resumeHash"] = attachment().preparedResumeHash.value_or("");
    const bool resumeRequired = siteReviewsItself ? linkedInResumeUploadRequired : true;
    arguments["requireResumeUpload"] = resumeRequired;
    arguments["expectedURL"] = browser().applicationFrameURL.value_or("");
    arguments["submit"] = submit;

    json::Json result =
        co_await browser().callInApplicationFrame(scripts::applicationReviewScript(), std::move(arguments));
    if (result.is_null()) result = json::Json::object();
    const ApplicationReview review = ApplicationReview::fromJson(result);
    keepAnswersGivenOnPage(result, *job);

    if (review.submitted) {
      // The click may already have started the site's navigation: only the job must still match.
      const auto current = browser().selectedJob.get();
      if (!current || current->id != jobID) {
        if (browser().pageRevision == revision) isReviewingApplication = false;
        co_return;
      }
    } else {
      preparation().checkPreparationPage(revision);
    }

    // A review that asked for the résumé verified the prepared one.
    if (!resumeRequired) {
      reviewedResume = ReviewedResume::notChecked;
    } else {
      reviewedResume = attachment().preparedResumeIsTailored() ? ReviewedResume::tailored : ReviewedResume::attached;
    }
    applicationReview = review;
    showsApplicationReview = true;
    if (review.submitted) {
      didRequestSubmission = true;
      isReviewingApplication = false;
      awaitingSubmissionResultUntil =
          g_get_monotonic_time() + std::chrono::microseconds(submissionConfirmationWindow).count();
      canConfirmApplied = true;
      form().assistState = ApplicationForm::AssistState::complete(kApplyClicked);
      showsApplicationReview = false;
      const auto watched = browser().selectedJob.get();
      browser().runInTab(watchForConfirmation(self, watched ? watched->id : jobID));
    }
  } catch (const CancellationError&) {
  } catch (...) {
    failure = std::current_exception();
  }

  if (failure && browser().pageRevision == revision) {
    ApplicationReview report;
    report.missing = {std::string(kCouldNotVerify) + describeError(failure, "unknown error")};
    reviewedResume = ReviewedResume::notChecked;
    applicationReview = report;
    showsApplicationReview = true;
  }
  if (browser().pageRevision == revision) isReviewingApplication = false;
}

}  // namespace tavix
