// The rules of the application inspector's cards: the action stack's rows for each kind of tab,
// the review result panel's texts, the job heading's fit signal, the role notes and the tour's
// section switch and scroll target.
#include <gtest/gtest.h>

#include <functional>

#include "browser/browser_model.h"
#include "browser/review/submission_review.h"
#include "ui/copilot/copilot_rules.h"

namespace tavix {

// Sits in the named namespace, next to ActionRow, because gtest finds PrintTo through
// argument-dependent lookup; moved into the unnamed namespace below it would no longer be found
// that way. The action prints as its number, and the words "primary" and "disabled" appear only
// when set, so two printed rows that differ in one flag differ in one word.
void PrintTo(const ActionRow& row, std::ostream* out) {
  *out << "{" << static_cast<int>(row.action) << " \"" << row.title << "\" \"" << row.detail << "\" " << row.icon
       << (row.primary ? " primary" : "") << (row.disabled ? " disabled" : "") << "}";
}

namespace {

using Action = StackAction;

// A guided job on an ordinary employer site, nothing running, no plan yet.
ActionStackState guidedTab() {
  // Fields not set by a case keep the defaults of ActionStackState, so the case
  // "guided_without_plan", which changes nothing, also pins those defaults: scan and attach
  // enabled, fill disabled.
  ActionStackState state;
  state.guided = true;
  return state;
}

// The default arguments describe an idle run: state "ready" and no word on whether it is active.
// The engine is optional because a run without one must be told apart from a run whose engine is
// "embedded".
BrowserReviewRun savedRun(std::optional<std::string> engine, std::string state = "ready",
                          std::optional<bool> active = std::nullopt) {
  BrowserReviewRun run;
  // The message and the 14 turns come back in the expected detail "Ready for review · 14/100
  // turns". Change either and the saved-run cases below must change with it; the 100 is not set in
  // this file.
  run.message = "Ready for review";
  run.turns = 14;
  run.engine = std::move(engine);
  run.state = std::move(state);
  run.active = active;
  return run;
}

// The details are written out here instead of being read from the code under test, so a change of
// wording there fails the tests until it is repeated here.
constexpr const char* kMainDetail = "Run in parallel · review before Apply";
constexpr const char* kScanDetail = "Read labels without collecting passwords";
constexpr const char* kFillDetail = "Fill reviewed answers and upload the current résumé";
constexpr const char* kReviewDetail = "Check missing fields and résumé attachment";
constexpr const char* kConfirmDetail = "Remove from the active queue and record it";

// The only builder that sets the primary flag, and no row written out in the cases sets it either:
// in the expected lists the main action is the one emphasized row, even on LinkedIn, where it
// comes second. The title and detail are arguments because LinkedIn, a running preparation and a
// preparation message change them.
ActionRow mainRow(const char* title, const char* detail, bool disabled) {
  return {Action::prepare, title, detail, "ai-sparkles", /*primary=*/true, disabled};
}
// The title is an argument because it depends on the plan: "Scan application fields" while hasPlan
// is unset, "Scan again" once it is set. The detail stays the same in both.
ActionRow scanRow(const char* title, bool disabled) { return {Action::scan, title, kScanDetail, "viewfinder", false, disabled}; }
// Takes no texts, since they are the same in all cases. The row is expected enabled where the tab
// has both a plan and fillable answers and no preparation, review or filling is running.
ActionRow fillRow(bool disabled) {
  return {Action::fill, "Fill fields + attach résumé", kFillDetail, "text.cursor", false, disabled};
}
// The title and detail name what would be attached: a tailored or a reusable résumé, a cover
// letter if there is one, or a document already waiting for the page's own upload button.
ActionRow attachRow(const char* title, const char* detail, bool disabled) {
  return {Action::attach, title, detail, "paperclip", false, disabled};
}

// One kind of tab with the complete stack it must give. The name becomes part of the gtest name,
// so it must be unique in the suite and hold only letters, digits and underscores.
struct RowsCase {
  const char* name;
  // Edits the state from guidedTab() instead of building one, so a case lists just what differs
  // from an idle guided job.
  std::function<void(ActionStackState&)> tab;
  // Compared as a whole vector, so the order and number of rows count too: an unexpected extra row
  // fails the case just as a missing one does.
  std::vector<ActionRow> rows;
};

// May stay in the unnamed namespace because RowsCase is declared there too. Without it gtest would
// print the raw bytes of the struct, which say nothing about the case.
void PrintTo(const RowsCase& c, std::ostream* out) { *out << c.name; }

class ActionStackRowsTest : public ::testing::TestWithParam<RowsCase> {};

// Tests every row's exact title, detail, icon, emphasis and enabled state for the kinds of tab.
TEST_P(ActionStackRowsTest, RowsFollowTheTab) {
  const RowsCase& c = GetParam();
  // A fresh state for each case, so no flag carries over from one to the next.
  ActionStackState state = guidedTab();
  c.tab(state);
  EXPECT_EQ(actionStackRows(state), c.rows);
}

// The lambda at the end turns the case's name into the test's name, for example
// Inspector/ActionStackRowsTest.RowsFollowTheTab/page_loading, which can be given to
// --gtest_filter to run that case alone.
INSTANTIATE_TEST_SUITE_P(
    Inspector, ActionStackRowsTest,
    ::testing::Values(
        RowsCase{"guided_without_plan",
                 [](ActionStackState&) {},
                 {mainRow("Scan + tailor, then fill", kMainDetail, false), scanRow("Scan application fields", false),
                  fillRow(true), attachRow("Attach résumé documents", "Reusable résumé from Context", false)}},
        RowsCase{"guided_planned_with_answers_and_a_tailored_resume",
                 [](ActionStackState& s) {
                   // Each flag shows in a different place: the plan changes the scan title to
                   // "Scan again", plan and answers together enable the fill row, and the tailored
                   // résumé changes both attach texts.
                   s.hasPlan = true;
                   s.hasFillableAnswers = true;
                   s.hasTailoredResume = true;
                 },
                 {mainRow("Scan + tailor, then fill", kMainDetail, false), scanRow("Scan again", false), fillRow(false),
                  attachRow("Attach tailored documents", "Tailored résumé available", false)}},
        RowsCase{"a_resume_that_was_never_tailored_is_not_called_tailored",
                 [](ActionStackState& s) { s.hasCoverLetter = true; },
                 {mainRow("Scan + tailor, then fill", kMainDetail, false), scanRow("Scan application fields", false),
                  fillRow(true),
                  attachRow("Attach résumé documents", "Reusable résumé from Context + cover letter", false)}},
        RowsCase{"page_loading",
                 [](ActionStackState& s) {
                   // Loading disables the main and scan rows but leaves fill and attach enabled.
                   // The other flags are set so that fill would be enabled on a loaded page, which
                   // shows that loading does not change it.
                   s.isLoading = true;
                   s.hasPlan = true;
                   s.hasFillableAnswers = true;
                   s.hasTailoredResume = true;
                   // With a tailored résumé as well, the attach detail becomes "Tailored résumé +
                   // cover letter" in place of "Tailored résumé available".
                   s.hasCoverLetter = true;
                 },
                 {mainRow("Scan + tailor, then fill", kMainDetail, true), scanRow("Scan again", true), fillRow(false),
                  attachRow("Attach tailored documents", "Tailored résumé + cover letter", false)}},
        RowsCase{"manual_policy_disables_main_scan_and_attach_only",
                 [](ActionStackState& s) {
                   // Turns off what guidedTab() set. Unlike loading, this disables attach as well;
                   // fill stays enabled, as it depends on the plan and the answers.
                   s.guided = false;
                   s.hasPlan = true;
                   s.hasFillableAnswers = true;
                 },
                 {mainRow("Scan + tailor, then fill", kMainDetail, true), scanRow("Scan again", true), fillRow(false),
                  attachRow("Attach résumé documents", "Reusable résumé from Context", true)}},
        RowsCase{"preparing_shows_its_message_and_disables_the_work_rows",
                 [](ActionStackState& s) {
                   // Changes the main title to "Preparing application…" and disables all five
                   // rows, attach included, which loading leaves enabled.
                   s.isPreparingApplication = true;
                   s.preparationMessage = "Reading the application form…";
                   // Adds the review row, placed between the main row and the scan row.
                   s.hasPreparedApplication = true;
                   // Answers without a plan: the scan row keeps its first-time title "Scan
                   // application fields".
                   s.hasFillableAnswers = true;
                 },
                 {mainRow("Preparing application…", "Reading the application form…", true),
                  {Action::review, "Review & apply", kReviewDetail, "checklist", false, true},
                  scanRow("Scan application fields", true), fillRow(true),
                  attachRow("Attach résumé documents", "Reusable résumé from Context", true)}},
        RowsCase{"a_message_replaces_the_detail_also_when_nothing_runs",
                 [](ActionStackState& s) { s.preparationMessage = "Opened the job inside Tavix."; },
                 {mainRow("Scan + tailor, then fill", "Opened the job inside Tavix.", false),
                  scanRow("Scan application fields", false), fillRow(true),
                  attachRow("Attach résumé documents", "Reusable résumé from Context", false)}},
        RowsCase{"prepared_then_submitted_waits_and_offers_the_confirmation",
                 [](ActionStackState& s) {
                   // No fillable answers are set here, so the fill row is disabled although there
                   // is a plan and nothing is running.
                   s.hasPlan = true;
                   s.hasPreparedApplication = true;
                   // The request alone gives the review row its waiting title and disables it;
                   // isReviewingApplication is false below. The main, scan and attach rows stay
                   // enabled meanwhile.
                   s.didRequestSubmission = true;
                   // Adds the confirmation as the last row, after attach.
                   s.canConfirmApplied = true;
                   // Replaces both attach texts: the résumé is ready and the user is sent to the
                   // page's own upload button, so the usual naming of the document gives way.
                   s.documentReadyForPage = true;
                   s.isReviewingApplication = false;
                 },
                 {mainRow("Scan + tailor, then fill", kMainDetail, false),
                  {Action::review, "Waiting for website confirmation", kReviewDetail, "checklist", false, true},
                  scanRow("Scan again", false), fillRow(true),
                  attachRow("Résumé ready—click Upload File", "Use the highlighted button on the page", false),
                  {Action::confirmApplied, "I submitted this application", kConfirmDetail, "checkmark.seal.fill", false,
                   false}}},
        // The site confirmed the submission and the job was recorded as applied: the copilot no
        // longer offers to prepare or review it.
        RowsCase{"applied_after_the_confirmation_offers_no_preparation",
                 [](ActionStackState& s) {
                   // A plan and a prepared application would give a main row and a review row; the
                   // job state "applied" removes both. Scan, fill and attach remain, with the same
                   // rules for their texts and flags as before.
                   s.hasPlan = true;
                   s.hasPreparedApplication = true;
                   s.jobState = "applied";
                 },
                 {scanRow("Scan again", false), fillRow(true),
                  attachRow("Attach résumé documents", "Reusable résumé from Context", false)}},
        RowsCase{"reviewing",
                 [](ActionStackState& s) {
                   // Plan and answers are both present, so the fill row would be enabled if no
                   // review were running. Its disabled state in the expected rows therefore comes
                   // from the review.
                   s.hasPlan = true;
                   s.hasPreparedApplication = true;
                   s.hasFillableAnswers = true;
                   s.isReviewingApplication = true;
                 },
                 {mainRow("Scan + tailor, then fill", kMainDetail, true),
                  {Action::review, "Review & apply", kReviewDetail, "checklist", false, true}, scanRow("Scan again", true),
                  fillRow(true), attachRow("Attach résumé documents", "Reusable résumé from Context", true)}},
        RowsCase{"filling_safe_fields_disables_the_work_rows",
                 [](ActionStackState& s) {
                   // Expects the same rows as a running review, also with the title "Review &
                   // apply": filling disables the work rows but gives none of them a text of its
                   // own.
                   s.hasPlan = true;
                   s.hasPreparedApplication = true;
                   s.hasFillableAnswers = true;
                   s.isFillingSafeFields = true;
                 },
                 {mainRow("Scan + tailor, then fill", kMainDetail, true),
                  {Action::review, "Review & apply", kReviewDetail, "checklist", false, true}, scanRow("Scan again", true),
                  fillRow(true), attachRow("Attach résumé documents", "Reusable résumé from Context", true)}},
        RowsCase{"linkedin_page",
                 [](ActionStackState& s) {
                   // Puts the row that opens the employer's site first and rewrites the main and
                   // attach texts. The scan and fill rows are the same as on an employer site.
                   s.isLinkedInApplication = true;
                 },
                 {{Action::openLinkedInApply, "Open Apply in new tab",
                   "Keep LinkedIn open while you apply on the employer’s site", "arrow.up.right.square", false, false},
                  mainRow("Fill Context + continue", "Use the current résumé · pause when an answer is missing", false),
                  scanRow("Scan application fields", false), fillRow(true),
                  attachRow("Attach standard résumé", "Use the résumé saved in Applicant Context", false)}},
        RowsCase{"linkedin_page_loading_with_a_tailored_resume",
                 [](ActionStackState& s) {
                   // Loading disables the opening row together with main and scan, while attach
                   // stays enabled and names the tailored résumé in its LinkedIn wording.
                   s.isLinkedInApplication = true;
                   s.hasTailoredResume = true;
                   s.isLoading = true;
                 },
                 {{Action::openLinkedInApply, "Open Apply in new tab",
                   "Keep LinkedIn open while you apply on the employer’s site", "arrow.up.right.square", false, true},
                  mainRow("Fill Context + continue", "Use the current résumé · pause when an answer is missing", true),
                  scanRow("Scan application fields", true), fillRow(true),
                  attachRow("Attach tailored résumé", "Use the résumé tailored for this job", false)}},
        RowsCase{"saved_run_replaces_the_copilot_rows_even_on_linkedin",
                 [](ActionStackState& s) {
                   // A saved run comes before the other two flags: LinkedIn would add its own row
                   // and the plan would change the scan title, yet neither leaves a trace in the
                   // two rows expected.
                   s.savedRun = savedRun("embedded");
                   s.isLinkedInApplication = true;
                   s.hasPlan = true;
                 },
                 {{Action::reviewSavedRun, "Review in this browser", "Ready for review · 14/100 turns", "checklist", false,
                   false},
                  {Action::continueSavedRun, "Continue preparation",
                   "Continue in this browser using your latest Context and résumé", "arrow.clockwise", false, false}}},
        RowsCase{"running_saved_run_disables_both",
                 [](ActionStackState& s) { s.savedRun = savedRun(std::nullopt, "running"); },
                 {{Action::reviewSavedRun, "Review in this browser", "Ready for review · 14/100 turns", "checklist", false,
                   true},
                  {Action::continueSavedRun, "Continue preparation",
                   "Continue in this browser using your latest Context and résumé", "arrow.clockwise", false, true}}},
        RowsCase{"active_saved_run_while_preparing_and_marking",
                 [](ActionStackState& s) {
                   // The run's state is "ready", but active is true, and that is enough to disable
                   // both rows. The case before reaches the same result the other way, with state
                   // "running" and active left unset.
                   s.savedRun = savedRun("embedded", "ready", true);
                   // The confirmation row is also offered beside a saved run, again in last place.
                   s.canConfirmApplied = true;
                   // While the job is being moved the confirmation row stays visible but is
                   // disabled, with the title "Moving to Applied…".
                   s.isMarkingApplied = true;
                 },
                 {{Action::reviewSavedRun, "Review in this browser", "Ready for review · 14/100 turns", "checklist", false,
                   true},
                  {Action::continueSavedRun, "Continue preparation",
                   "Continue in this browser using your latest Context and résumé", "arrow.clockwise", false, true},
                  {Action::confirmApplied, "Moving to Applied…", kConfirmDetail, "checkmark.seal.fill", false, true}}},
        RowsCase{"preparing_disables_only_continue_of_an_idle_saved_run",
                 [](ActionStackState& s) {
                   // The run itself is idle, so it can still be reviewed. Only continuing is
                   // disabled, because a preparation is already under way.
                   s.savedRun = savedRun("embedded");
                   s.isPreparingApplication = true;
                 },
                 {{Action::reviewSavedRun, "Review in this browser", "Ready for review · 14/100 turns", "checklist", false,
                   false},
                  {Action::continueSavedRun, "Continue preparation",
                   "Continue in this browser using your latest Context and résumé", "arrow.clockwise", false, true}}},
        RowsCase{"a_preparation_under_way_can_be_stopped_first",
                 [](ActionStackState& s) {
                   // The running run disables review and continue, which leaves the stop row as
                   // the one enabled row of the stack. It stands first, ahead of the saved run's
                   // own rows.
                   s.savedRun = savedRun("embedded", "running");
                   s.isPreparingApplication = true;
                   s.canStopPreparation = true;
                 },
                 {{Action::stopPreparation, "Stop preparation",
                   "Stop preparing this application; other jobs can be prepared then", "stop.circle", false, false},
                  {Action::reviewSavedRun, "Review in this browser", "Ready for review · 14/100 turns", "checklist", false,
                   true},
                  {Action::continueSavedRun, "Continue preparation",
                   "Continue in this browser using your latest Context and résumé", "arrow.clockwise", false, true}}},
        RowsCase{"an_applied_job_never_shows_the_confirmation",
                 [](ActionStackState& s) {
                   // Here "applied" removes only the confirmation, although canConfirmApplied is
                   // set. The saved run's two rows stay enabled, unlike the prepare and review
                   // rows of a tab without a saved run.
                   s.savedRun = savedRun("embedded");
                   s.canConfirmApplied = true;
                   s.jobState = "applied";
                 },
                 {{Action::reviewSavedRun, "Review in this browser", "Ready for review · 14/100 turns", "checklist", false,
                   false},
                  {Action::continueSavedRun, "Continue preparation",
                   "Continue in this browser using your latest Context and résumé", "arrow.clockwise", false,
                   false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that a saved run's row says what the run still misses when its words do not: the generic
// "needs your attention" gets its items (a sentence's own full stop gives way to them), a message
// that names its question stays as it is.
TEST(ActionStackRules, ASavedRunSaysWhatItStillMisses) {
  // A saved run's message and missing items, with the detail they must give together. The name
  // only labels failures.
  struct Case {
    const char* name;
    std::string message;
    std::vector<std::string> missing;
    std::string detail;
  };
  // In the last case the message "Questions are ready for your review." loses its full stop, gains
  // ": Desired salary" and then the turns. In the second the message already contains "Veteran
  // Status*", so nothing is added and its full stop stays. Several items are joined with a comma
  // and a space.
  const Case cases[] = {
      {"generic words get the items", "Needs your attention before submission", {"Phone", "Attach the résumé (cv.pdf)"},
       "Needs your attention before submission: Phone, Attach the résumé (cv.pdf) · 14/100 turns"},
      {"words that name the item", "Answer Veteran Status*, then continue.", {"Veteran Status*"},
       "Answer Veteran Status*, then continue. · 14/100 turns"},
      {"nothing missing", "Ready for review", {}, "Ready for review · 14/100 turns"},
      {"a sentence ends before its items", "Questions are ready for your review.", {"Desired salary"},
       "Questions are ready for your review: Desired salary · 14/100 turns"},
  };
  for (const Case& c : cases) {
    // The cases share one test, so the trace is what tells which of them failed.
    SCOPED_TRACE(c.name);
    ActionStackState state = guidedTab();
    state.savedRun = savedRun("embedded", "needs_user");
    state.savedRun->message = c.message;
    state.savedRun->missing = c.missing;
    const std::vector<ActionRow> rows = actionStackRows(state);
    // Must stop the test here: front() on an empty vector is undefined behavior.
    ASSERT_FALSE(rows.empty());
    // The first row is the review row, because canStopPreparation is not set and no stop row comes
    // before it.
    EXPECT_EQ(rows.front().detail, c.detail);
  }
}

// Tests which saved runs "Review in this browser" continues and which it opens.
TEST(ActionStackRules, ReviewContinuesOnlyEmbeddedRuns) {
  EXPECT_TRUE(reviewContinuesSavedRun(savedRun("embedded")));
  EXPECT_FALSE(reviewContinuesSavedRun(savedRun("playwright")));
  EXPECT_FALSE(reviewContinuesSavedRun(savedRun(std::nullopt)));
  // The comparison is case-sensitive, so "Embedded" counts as another engine. Like a missing
  // engine, it makes the run one to open, not one to continue.
  EXPECT_FALSE(reviewContinuesSavedRun(savedRun("Embedded")));
}

// One input of reviewPanelTexts with the texts it must give. The cases fill both this struct and
// ReviewPanelTexts by position, so a field added or moved in either shifts the values in every
// case.
struct PanelCase {
  const char* name;
  // Without a review the panel has the same title as with one that is not ready, but no sentence
  // and no items.
  std::optional<ApplicationReview> review;
  // Chooses the sentence of a ready review away from LinkedIn: it speaks of a tailored résumé, of
  // a résumé, or, when none was checked, of the required fields alone.
  ReviewedResume resume;
  bool linkedIn;
  bool reviewing;
  bool submitted;
  // The three flags that end the texts are the button states. In these cases the first is true
  // only for a ready review that is neither being checked nor already submitted; the other two are
  // false only while a check runs.
  ReviewPanelTexts texts;
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

class ReviewPanelTextsTest : public ::testing::TestWithParam<PanelCase> {};

// Tests the panel's title, subtitle, sentence, items and button states.
TEST_P(ReviewPanelTextsTest, TextsFollowTheReview) {
  const PanelCase& c = GetParam();
  // The title and company must match kSubtitle below, which the cases use as their subtitle.
  Job job;
  job.title = "Platform Engineer";
  job.company = "Example Careers";
  EXPECT_EQ(reviewPanelTexts(c.review, c.resume, job, c.linkedIn, c.reviewing, c.submitted), c.texts);
}

// Title for both a missing review and one that is not ready. Items alone do not bring it: a ready
// review with "Cover letter" still listed keeps "Application ready".
constexpr const char* kNotReady = "Finish these items before applying";
constexpr const char* kSubtitle = "Platform Engineer · Example Careers";
// Names the tailored résumé, so it fits only cases with ReviewedResume::tailored that are not on
// LinkedIn. On LinkedIn another sentence is expected even with a tailored résumé.
constexpr const char* kReadyText =
    "Required fields and the tailored résumé were detected. Review your answers on the page. Apply will submit this "
    "application.";

// Listed items decide the sentence before readiness does: one item gives "these 1 item", two give
// "these 2 items", also when the review is ready. A check in progress changes the button's label
// to "Checking…" but leaves the title and the sentence alone, and a requested submission turns off
// only the first button state.
INSTANTIATE_TEST_SUITE_P(
    Inspector, ReviewPanelTextsTest,
    ::testing::Values(
        PanelCase{"no_review", std::nullopt, ReviewedResume::notChecked, false, false, false,
                  {kNotReady, kSubtitle, std::nullopt, {}, "Apply", false, true, true}},
        PanelCase{"ready_with_the_tailored_resume", ApplicationReview{{}, true, false}, ReviewedResume::tailored, false,
                  false, false, {"Application ready", kSubtitle, kReadyText, {}, "Apply", true, true, true}},
        PanelCase{"ready_with_a_resume_that_is_not_tailored", ApplicationReview{{}, true, false},
                  ReviewedResume::attached, false, false, false,
                  {"Application ready", kSubtitle,
                   "Required fields and the résumé were detected. Review your answers on the page. Apply will submit "
                   "this application.",
                   {}, "Apply", true, true, true}},
        PanelCase{"ready_without_a_resume_check", ApplicationReview{{}, true, false}, ReviewedResume::notChecked, false,
                  false, false,
                  {"Application ready", kSubtitle,
                   "Required fields are complete. Review your answers on the page. Apply will submit this application.",
                   {}, "Apply", true, true, true}},
        PanelCase{"ready_on_linkedin", ApplicationReview{{}, true, false}, ReviewedResume::tailored, true, false, false,
                  {"Application ready", kSubtitle,
                   "Required fields are complete. Review the LinkedIn page and use its Submit application button when "
                   "ready.",
                   {}, "Apply", true, true, true}},
        PanelCase{"one_item", ApplicationReview{{"Last name *"}, false, false}, ReviewedResume::attached, false, false,
                  false,
                  {kNotReady, kSubtitle, "Add or correct these 1 item on the application page, then recheck.",
                   {"Last name *"}, "Apply", false, true, true}},
        PanelCase{"two_items", ApplicationReview{{"Last name *", "Résumé"}, false, false}, ReviewedResume::attached,
                  false, false, false,
                  {kNotReady, kSubtitle, "Add or correct these 2 items on the application page, then recheck.",
                   {"Last name *", "Résumé"}, "Apply", false, true, true}},
        PanelCase{"ready_with_items_keeps_the_ready_title", ApplicationReview{{"Cover letter"}, true, false},
                  ReviewedResume::attached, false, false, false,
                  {"Application ready", kSubtitle,
                   "Add or correct these 1 item on the application page, then recheck.", {"Cover letter"}, "Apply",
                   true, true, true}},
        PanelCase{"checking", ApplicationReview{{}, true, false}, ReviewedResume::tailored, false, true, false,
                  {"Application ready", kSubtitle, kReadyText, {}, "Checking…", false, false, false}},
        PanelCase{"submission_requested", ApplicationReview{{}, true, true}, ReviewedResume::tailored, false, false,
                  true, {"Application ready", kSubtitle, kReadyText, {}, "Apply", false, true, true}},
        PanelCase{"a_failed_pass_is_an_item",
                  ApplicationReview{{"Could not verify the form: The planner is busy."}, false, false},
                  ReviewedResume::notChecked, false, false, false,
                  {kNotReady, kSubtitle, "Add or correct these 1 item on the application page, then recheck.",
                   {"Could not verify the form: The planner is busy."}, "Apply", false, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that a job without a title reads "Untitled role" in the subtitle.
TEST(ReviewPanelRules, UntitledJob) {
  Job job;
  // Spaces, not an empty string: a blank title counts as missing too, so the subtitle never begins
  // with an empty name.
  job.title = "  ";
  job.company = "Example Careers";
  EXPECT_EQ(reviewPanelTexts(std::nullopt, ReviewedResume::notChecked, job, false, false, false).subtitle,
            "Untitled role · Example Careers");
}

// Tests the fit score's two digits and its grade at each boundary.
TEST(JobHeadingRules, FitScoreAndGrade) {
  // The score is the raw number. The text and the grade come from two separate functions, checked
  // side by side so that each boundary is seen in both.
  struct Case {
    std::int64_t score;
    const char* text;
    const char* grade;
  };
  // The pairs 5 and 6, 7 and 8 sit on either side of the grade boundaries: up to 5 is lower
  // confidence, 6 and 7 are worth reviewing, 8 and above a strong match. Two digits are a minimum,
  // not a limit: 5 reads "05", while 100 keeps all three.
  for (const Case& c : {Case{0, "00", "Lower confidence"}, Case{5, "05", "Lower confidence"},
                        Case{6, "06", "Worth reviewing"}, Case{7, "07", "Worth reviewing"},
                        Case{8, "08", "Strong match"}, Case{10, "10", "Strong match"},
                        Case{100, "100", "Strong match"}}) {
    SCOPED_TRACE(c.score);
    EXPECT_EQ(fitSignalScore(c.score), c.text);
    EXPECT_EQ(fitGrade(c.score), c.grade);
  }
}

// Tests that a present full description wins even when blank, and a missing one gives way.
TEST(InspectorRules, RoleNotes) {
  // All three are optional because a missing text and a blank one behave differently in the full
  // description, and because no notes at all is a result of its own.
  struct Case {
    std::optional<std::string> full;
    std::optional<std::string> shortText;
    std::optional<std::string> notes;
  };
  // In the second case the full description is present but blank, so "Short." is not used and
  // there are no notes. With the full description missing, "Short." is used; a blank short text
  // then gives no notes either.
  for (const Case& c : {Case{"Builds the platform.", "Short.", "Builds the platform."},
                        Case{"  \n", "Short.", std::nullopt}, Case{std::nullopt, "Short.", "Short."},
                        Case{std::nullopt, " ", std::nullopt}, Case{std::nullopt, std::nullopt, std::nullopt}}) {
    Job job;
    job.fullDescription = c.full;
    job.description = c.shortText;
    // Both inputs are printed with the failure, as the loop has no trace of its own; value_or is
    // needed because either may be missing.
    EXPECT_EQ(roleNotes(job), c.notes) << c.full.value_or("(none)") << " / " << c.shortText.value_or("(none)");
  }
}

// Tests which tour steps bring the Application section forward and where each scrolls.
TEST(InspectorRules, TourSectionAndScrollTarget) {
  using Step = PortalTourStep;
  // The target is itself a tour step: it names the step whose place the inspector scrolls to,
  // which need not be the current one.
  struct Case {
    Step step;
    bool showsApplication;
    Step target;
  };
  // Steps that do not show the section still have a target, prepare. Among those that do, two
  // borrow another step's place: employer scrolls to scan and review scrolls to fill.
  for (const Case& c :
       {Case{Step::search, false, Step::prepare}, Case{Step::filter, false, Step::prepare},
        Case{Step::matches, false, Step::prepare}, Case{Step::prepare, true, Step::prepare},
        Case{Step::context, false, Step::prepare}, Case{Step::employer, true, Step::scan},
        Case{Step::scan, true, Step::scan}, Case{Step::fill, true, Step::fill}, Case{Step::review, true, Step::fill},
        Case{Step::complete, false, Step::prepare}}) {
    // The trace gives the step as its number, in the order in which PortalTourStep declares its
    // values.
    SCOPED_TRACE(static_cast<int>(c.step));
    EXPECT_EQ(tourStepShowsApplication(c.step), c.showsApplication);
    EXPECT_EQ(tourScrollTarget(c.step), c.target);
  }
}

}  // namespace
}  // namespace tavix
