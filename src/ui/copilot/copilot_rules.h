#pragma once

// The rules the application inspector's cards show, as plain functions over plain values: which
// rows the action stack has with their titles, details and enabled states, the texts of the review
// result panel, the job heading's fit signal, and the inspector's role notes and tour follow-up.
// The views only bind these to widgets; the rules are tested without a display.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "answers/application_review.h"
#include "model/job.h"
#include "model/wire_review.h"
#include "ui/tour/portal_tour_step.h"

namespace tavix {


// What the action stack reads of the tab's browser model and of the selected job, taken once per
// rendering.
struct ActionStackState {
  std::optional<BrowserReviewRun> savedRun;  // the tab's saved preparation run
  bool isLoading = false;
  bool isPreparingApplication = false;
  std::string preparationMessage;
  bool isReviewingApplication = false;
  // The user's safe-field filling runs: busy like a review, so that no second run starts on the
  // same form.
  bool isFillingSafeFields = false;
  bool didRequestSubmission = false;
  bool hasPreparedApplication = false;
  bool hasPlan = false;
  bool hasFillableAnswers = false;
  bool documentReadyForPage = false;
  bool hasTailoredResume = false;
  bool isLinkedInApplication = false;
  bool canConfirmApplied = false;
  bool isMarkingApplied = false;
  // The job's preparation runs in this browser and may be stopped (it may wait for minutes, on a
  // sign-in, and holds every other job's preparation meanwhile).
  bool canStopPreparation = false;
  // Of the job.
  std::optional<std::string> jobState;
  bool hasCoverLetter = false;
  bool guided = false;
};

// The operation a row's click runs.
enum class StackAction {
  reviewSavedRun,     // continue an embedded run, else open the saved review
  continueSavedRun,   // its context menu also offers the restart
  openLinkedInApply,
  prepare,            // then the end-of-batch questions
  review,
  scan,
  fill,
  attach,
  confirmApplied,
  stopPreparation,
};

struct ActionRow {
  StackAction action = StackAction::prepare;
  std::string title;
  std::string detail;
  std::string icon;  // a system symbol name, or "ai-sparkles" for the application's sparkle image
  bool primary = false;
  bool disabled = false;
  bool operator==(const ActionRow&) const = default;
};

// What a saved run says, followed by what it still misses when its words name none of it
// ("Needs your attention before submission: Phone, Attach the résumé (cv.pdf)").
[[nodiscard]] std::string savedRunReason(const BrowserReviewRun& run);
// The rows in order: the stop of a preparation under way, when it applies; the saved-review group
// while a saved run is there, else the copilot group (without its preparation and review rows once
// the job is applied); then the confirmation button when it applies.
[[nodiscard]] std::vector<ActionRow> actionStackRows(const ActionStackState& state);
// What the attach row says of the documents: the tailored résumé only when the job has one.
[[nodiscard]] std::string documentDetail(bool hasTailoredResume, bool hasCoverLetter);
// "Review in this browser" continues a run of the embedded browser and opens any other.
[[nodiscard]] bool reviewContinuesSavedRun(const BrowserReviewRun& run);

// What the review result panel shows.
struct ReviewPanelTexts {
  std::string title;
  std::string subtitle;
  std::optional<std::string> message;  // only while a review is published
  std::vector<std::string> items;
  std::string applyTitle;
  bool applyEnabled = false;
  bool recheckEnabled = false;
  bool dismissable = true;  // by the window's own close and Escape
  bool operator==(const ReviewPanelTexts&) const = default;
};
// The ready sentence names the résumé only as far as the review verified it.
[[nodiscard]] ReviewPanelTexts reviewPanelTexts(const std::optional<ApplicationReview>& review,
                                                ReviewedResume reviewedResume, const Job& job,
                                                bool isLinkedInApplication, bool isReviewing,
                                                bool didRequestSubmission);

// The fit signal: the score with at least two digits, and its grade.
[[nodiscard]] std::string fitSignalScore(std::int64_t score);
[[nodiscard]] std::string fitGrade(std::int64_t score);

// The role notes: the full description when present (also when blank), else the short one; blank
// gives none.
[[nodiscard]] std::optional<std::string> roleNotes(const Job& job);

// The inspector's three sections, in bar order.
enum class InspectorSection { application, context, inbox };
[[nodiscard]] const char* sectionTitle(InspectorSection section);
[[nodiscard]] const char* sectionIcon(InspectorSection section);
// The guided tour's steps that bring the Application section forward.
[[nodiscard]] bool tourStepShowsApplication(PortalTourStep step);
// The card a tour step scrolls to: the fill control, the scan control or the résumé card.
[[nodiscard]] PortalTourStep tourScrollTarget(PortalTourStep step);

}  // namespace tavix
