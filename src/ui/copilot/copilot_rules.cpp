/*
 * Holds the decisions behind the inspector as plain functions from state to rows, texts and enum
 * values, without touching a widget. actionStackRows() puts together the action list from one of
 * two groups plus the rows that stand outside them, and the small text helpers choose each row's
 * wording. The rest words the review panel, scores, notes and section names and maps tour steps to
 * the cards that stand for them. Nothing is stored between calls, so equal input gives equal
 * output.
 */
#include "ui/copilot/copilot_rules.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "browser/browser_model.h"
#include "browser/review/submission_review.h"

namespace tavix {

namespace {

// Takes disabled before primary, because nearly every row sets the first and only one the second;
// the returned row has them the other way round.
ActionRow row(StackAction action, std::string title, std::string detail, std::string icon, bool disabled,
              bool primary = false) {
  return {action, std::move(title), std::move(detail), std::move(icon), primary, disabled};
}

// The rows for a job with a saved run. A running run disables both, while a preparation in
// progress blocks only the second: looking at the saved run stays possible then.
void appendSavedRunGroup(const ActionStackState& state, const BrowserReviewRun& run, std::vector<ActionRow>& rows) {
  rows.push_back(row(StackAction::reviewSavedRun, "Review in this browser",
                     savedRunReason(run) + " · " + std::to_string(run.turns) + "/100 turns", "checklist",
                     run.isRunning()));
  rows.push_back(row(StackAction::continueSavedRun, "Continue preparation",
                     "Continue in this browser using your latest Context and résumé", "arrow.clockwise",
                     run.isRunning() || state.isPreparingApplication));
}

std::string mainTitle(const ActionStackState& state) {
  // Checked first, so the progress title also replaces the LinkedIn one.
  if (state.isPreparingApplication) return "Preparing application…";
  if (state.isLinkedInApplication) return "Fill Context + continue";
  return "Scan + tailor, then fill";
}

std::string mainDetail(const ActionStackState& state) {
  // A message from the preparation takes the place of the fixed hint, whichever kind of
  // application it is.
  if (!state.preparationMessage.empty()) return state.preparationMessage;
  return state.isLinkedInApplication ? "Use the current résumé · pause when an answer is missing"
                                     : "Run in parallel · review before Apply";
}

// Title and detail of the attach row, the most pressing case first: a document waiting for the
// page's own upload button outranks everything else. After the two LinkedIn cases, which name just
// the résumé, the detail also tells whether a cover letter goes along.
std::pair<std::string, std::string> attachTexts(const ActionStackState& state) {
  if (state.documentReadyForPage) return {"Résumé ready—click Upload File", "Use the highlighted button on the page"};
  if (state.isLinkedInApplication && state.hasTailoredResume) {
    return {"Attach tailored résumé", "Use the résumé tailored for this job"};
  }
  if (state.isLinkedInApplication) return {"Attach standard résumé", "Use the résumé saved in Applicant Context"};
  // The job's documents are tailored only when the résumé card found a tailored résumé.
  const std::string detail = documentDetail(state.hasTailoredResume, state.hasCoverLetter);
  if (state.hasTailoredResume) return {"Attach tailored documents", detail};
  return {"Attach résumé documents", detail};
}

// The rows for a job without a saved run. For a prepared LinkedIn job the order is open, prepare,
// review, scan, fill, attach; once the job is applied, open, scan, fill and attach remain. Rows
// that do not suit the moment are mostly disabled rather than left out, so the list does not jump
// while work runs.
void appendCopilotGroup(const ActionStackState& state, std::vector<ActionRow>& rows) {
  // Any one of the three activities locks every row of this group, so two of them cannot be
  // started side by side from here.
  const bool busy = state.isPreparingApplication || state.isReviewingApplication || state.isFillingSafeFields;
  if (state.isLinkedInApplication) {
    rows.push_back(row(StackAction::openLinkedInApply, "Open Apply in new tab",
                       "Keep LinkedIn open while you apply on the employer’s site", "arrow.up.right.square",
                       state.isLoading || busy));
  }
  // A job recorded as applied is done: nothing offers to prepare or review it again.
  const bool applied = state.jobState == std::optional<std::string>("applied");
  if (!applied) {
    rows.push_back(row(StackAction::prepare, mainTitle(state), mainDetail(state), "ai-sparkles",
                       !state.guided || state.isLoading || busy, /*primary=*/true));
  }
  if (state.hasPreparedApplication && !applied) {
    // After a submission request the row stays as a disabled status line instead of disappearing.
    rows.push_back(row(StackAction::review,
                       state.didRequestSubmission ? "Waiting for website confirmation" : "Review & apply",
                       "Check missing fields and résumé attachment", "checklist",
                       busy || state.didRequestSubmission));
  }
  rows.push_back(row(StackAction::scan, state.hasPlan ? "Scan again" : "Scan application fields",
                     "Read labels without collecting passwords", "viewfinder",
                     !state.guided || state.isLoading || busy));
  rows.push_back(row(StackAction::fill, "Fill fields + attach résumé",
                     "Fill reviewed answers and upload the current résumé", "text.cursor",
                     !state.hasFillableAnswers || busy));
  // The two texts are this function's own copies, so they can be moved into the row.
  auto [title, detail] = attachTexts(state);
  rows.push_back(row(StackAction::attach, std::move(title), std::move(detail), "paperclip", !state.guided || busy));
}

// What a ready review found, naming the résumé only as far as the review verified it.
std::string readySentence(ReviewedResume reviewedResume) {
  // The plain sentence is the starting point and stays for every value other than the two below,
  // so no résumé is claimed unless one of them applies.
  const char* found = "Required fields are complete.";
  if (reviewedResume == ReviewedResume::tailored) found = "Required fields and the tailored résumé were detected.";
  if (reviewedResume == ReviewedResume::attached) found = "Required fields and the résumé were detected.";
  return std::string(found) + " Review your answers on the page. Apply will submit this application.";
}

}  // namespace

// Builds the list from top to bottom: stop, then one group, then the confirmation. A saved run
// replaces the usual group entirely, while stopping and confirming depend on their own flags and
// appear with either.
std::vector<ActionRow> actionStackRows(const ActionStackState& state) {
  std::vector<ActionRow> rows;
  if (state.canStopPreparation) {
    rows.push_back(row(StackAction::stopPreparation, "Stop preparation",
                       "Stop preparing this application; other jobs can be prepared then", "stop.circle", false));
  }
  if (state.savedRun) {
    appendSavedRunGroup(state, *state.savedRun, rows);
  } else {
    appendCopilotGroup(state, rows);
  }
  // The row goes away once the job is recorded as applied. While that is being recorded it stays,
  // disabled and with a progress title, which prevents a second click.
  if (state.canConfirmApplied && state.jobState != std::optional<std::string>("applied")) {
    rows.push_back(row(StackAction::confirmApplied,
                       state.isMarkingApplied ? "Moving to Applied…" : "I submitted this application",
                       "Remove from the active queue and record it", "checkmark.seal.fill", state.isMarkingApplied));
  }
  return rows;
}

std::string documentDetail(bool hasTailoredResume, bool hasCoverLetter) {
  if (!hasTailoredResume) return hasCoverLetter ? "Reusable résumé from Context + cover letter" : "Reusable résumé from Context";
  return hasCoverLetter ? "Tailored résumé + cover letter" : "Tailored résumé available";
}

// Adds the missing items to the run's message unless it already names at least one of them.
// "Answers needed." with Phone and City missing becomes "Answers needed: Phone, City"; "Phone is
// empty." with the same items is returned as it is.
std::string savedRunReason(const BrowserReviewRun& run) {
  const bool named = std::ranges::any_of(
      run.missing, [&](const std::string& item) { return run.message.find(item) != std::string::npos; });
  if (run.missing.empty() || named) return run.message;
  std::string listed;
  for (const std::string& item : run.missing) listed += (listed.empty() ? "" : ", ") + item;
  // A view into run.message, which outlives it, so dropping the full stop changes neither the run
  // nor makes a copy.
  std::string_view lead = run.message;
  if (lead.ends_with('.')) lead.remove_suffix(1);
  return std::string(lead) + ": " + listed;
}

bool reviewContinuesSavedRun(const BrowserReviewRun& run) {
  // A run with no engine recorded compares unequal and gives false.
  return run.engine == std::optional<std::string>("embedded");
}

// The title and the Apply button follow canSubmit, while the message and the items follow the list
// of missing entries. Without a review both message and items stay empty and Apply is off.
ReviewPanelTexts reviewPanelTexts(const std::optional<ApplicationReview>& review, ReviewedResume reviewedResume,
                                  const Job& job, bool isLinkedInApplication, bool isReviewing,
                                  bool didRequestSubmission) {
  const bool ready = review && review->canSubmit;
  ReviewPanelTexts texts;
  texts.title = ready ? "Application ready" : "Finish these items before applying";
  texts.subtitle = job.displayTitle() + " · " + job.company;
  if (review) {
    if (review->missing.empty()) {
      texts.message = isLinkedInApplication ? "Required fields are complete. Review the LinkedIn page and use its "
                                              "Submit application button when ready."
                                            : readySentence(reviewedResume);
    } else {
      // Three missing entries give "these 3 items"; the entries themselves are passed on
      // unchanged, in the review's order.
      const std::size_t count = review->missing.size();
      texts.message = "Add or correct these " + std::to_string(count) + " item" + (count == 1 ? "" : "s") +
                      " on the application page, then recheck.";
      texts.items = review->missing;
    }
  }
  texts.applyTitle = isReviewing ? "Checking…" : "Apply";
  // A submission already requested keeps Apply off even when the review is ready, so it is not
  // sent twice from here; rechecking and dismissing depend only on whether a check is running.
  texts.applyEnabled = ready && !isReviewing && !didRequestSubmission;
  texts.recheckEnabled = !isReviewing;
  texts.dismissable = !isReviewing;
  return texts;
}

std::string fitSignalScore(std::int64_t score) {
  // Room for the longest 64-bit number, 20 characters with its sign, and the terminator. The
  // format pads to two digits: 7 becomes "07" and 10 stays "10".
  char text[24];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(score));
  return text;
}

std::string fitGrade(std::int64_t score) {
  // Tested from the top down, so 8 and above is strong, 6 and 7 are worth reviewing, and anything
  // lower, negatives included, falls through.
  if (score >= 8) return "Strong match";
  if (score >= 6) return "Worth reviewing";
  return "Lower confidence";
}

std::optional<std::string> roleNotes(const Job& job) {
  // The choice goes by presence, not content: the short description is used only when the job has
  // no full one at all.
  return nilIfBlank(job.fullDescription ? job.fullDescription : job.description);
}

const char* sectionTitle(InspectorSection section) {
  switch (section) {
    case InspectorSection::application: return "Application";
    case InspectorSection::context: return "Context";
    case InspectorSection::inbox: return "Inbox";
  }
  // Reached only for a value outside the enumerators. The switch has no default, so compilers that
  // check enum switches can point out a section added later.
  return "";
}

const char* sectionIcon(InspectorSection section) {
  switch (section) {
    case InspectorSection::application: return "doc.text.magnifyingglass";
    case InspectorSection::context: return "person.text.rectangle";
    case InspectorSection::inbox: return "envelope";
  }
  return "";
}

// The steps that make Inspector::tourStepChanged() bring the Application section forward. A new
// step is left out until it is listed here.
bool tourStepShowsApplication(PortalTourStep step) {
  switch (step) {
    case PortalTourStep::prepare:
    case PortalTourStep::employer:
    case PortalTourStep::scan:
    case PortalTourStep::fill:
    case PortalTourStep::review:
      return true;
    default:
      return false;
  }
}

// Folds the steps onto three scroll targets: review shares the fill target and employer the scan
// target. Every other step gives prepare, including those that do not bring the section forward,
// so such a step still scrolls to the résumé card when Application is already showing a job.
PortalTourStep tourScrollTarget(PortalTourStep step) {
  switch (step) {
    case PortalTourStep::fill:
    case PortalTourStep::review:
      return PortalTourStep::fill;
    case PortalTourStep::scan:
    case PortalTourStep::employer:
      return PortalTourStep::scan;
    default:
      return PortalTourStep::prepare;
  }
}

}  // namespace tavix
