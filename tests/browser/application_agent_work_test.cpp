// The application agent's decisions from what the page and the local service answered: what the
// service is told, when the page counts as the final review, the lines shown, the decisions the run
// refuses to carry out (field actions without the model's authority, targets that are not controls
// of the snapshot, final and forbidden controls), the retry count after failed actions, whether a
// "done" goes back to the step loop, how a done ends the run, the review check's arguments (never
// submitting) and the questions left for the applicant.
#include <gtest/gtest.h>

#include "answers/auto_apply_question.h"
#include "browser/preparation/application_agent_work.h"
#include "sites/application_question_recovery.h"

namespace tavix {
namespace application_agent_work {

namespace Work = ApplicationAgentWork;
using Json = json::Json;

// Builds a required text field with no reason unless a case says otherwise. It leaves the value
// and the options alone, so a test that needs a choice list or an approved value sets them on its
// own copy.
PlannedField field(const char* id, const char* label, bool required = true, std::optional<std::string> reason = {},
                   const char* type = "text") {
  PlannedField f;
  f.id = id;
  f.label = label;
  f.type = type;
  f.required = required;
  f.reason = std::move(reason);
  return f;
}

// The label is the same for each approved value, so a case can tie one to a missing field through
// its field id and nothing else. Passing nullopt gives a value that belongs to no field.
EmbeddedApprovedValue approved(std::optional<std::string> fieldID, const char* value = "yes") {
  return EmbeddedApprovedValue{.label = "Label", .value = value, .fieldID = std::move(fieldID)};
}

// A plain button that is neither final nor marked forbidden, unless a case says otherwise. The
// forbidden flag stays unset by default, which is not the same as false: the refusal test relies
// on an unset flag being accepted.
EmbeddedBrowserControl control(const char* id, const char* label, bool final = false, const char* type = "button",
                               std::optional<bool> forbidden = std::nullopt) {
  EmbeddedBrowserControl c;
  c.id = id;
  c.label = label;
  c.final = final;
  c.type = type;
  c.forbidden = forbidden;
  return c;
}

// Checks two calls that share the same inputs: agentMayFill answers whether the agent has an
// approved value to type, and prepareSnapshot rewrites the snapshot that is sent. The list of
// missing labels is replaced when autofill is off and left alone when it is on.
TEST(ApplicationAgentWork, TheAgentIsAskedWithTheMissingFieldsByThePagesOwnLabels) {
  struct Case {
    const char* label;
    bool autofill;
    std::vector<PlannedField> missing;
    std::vector<EmbeddedApprovedValue> approved;
    std::optional<std::map<std::string, std::string>> fieldLabels;
    bool mayFill;
    std::optional<std::vector<std::string>> sentMissing;  // none: left as the page reported it
  };
  // Long enough that a shortened label would show up as a difference: the case that uses it
  // expects all 400 characters back.
  const std::string longLabel(400, 'q');
  // In the third case fields a and b are missing and just b has an approved value. That one match
  // is enough to let the agent fill, and both labels are sent: a as "Mobile phone" from the page's
  // map, b under its own label "Sponsorship" because the map has no entry for it.
  const Case cases[] = {
      {"autofill never lets the agent fill", true, {field("a", "Phone")}, {approved("a")}, {}, false, {}},
      {"autofill with nothing missing", true, {}, {}, {}, false, {}},
      {"one approved missing field sends all of them, by the page's labels", false,
       {field("a", "Phone"), field("b", "Sponsorship")}, {approved("b")},
       std::map<std::string, std::string>{{"a", "Mobile phone"}}, true,
       std::vector<std::string>{"Mobile phone", "Sponsorship"}},
      {"approved values without a field id match nothing", false, {field("a", "Phone")}, {approved(std::nullopt)}, {},
       false, std::vector<std::string>{"Phone"}},
      {"a label the page does not give is sent whole", false, {field("a", longLabel.c_str())}, {approved("a")}, {},
       true, std::vector<std::string>{longLabel}},
      {"nothing missing", false, {}, {approved("a")}, {}, false, std::vector<std::string>{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EmbeddedBrowserSnapshot snapshot;
    snapshot.approved = c.approved;
    snapshot.fieldLabels = c.fieldLabels;
    // A marker that no field label equals, so the check below can tell a list that was left alone
    // from one that was rewritten. Without autofill and with nothing missing, the marker must give
    // way to an empty list.
    snapshot.missing = {"as the page said"};
    EXPECT_EQ(Work::agentMayFill(c.autofill, c.missing, snapshot), c.mayFill);
    // The third argument says whether the scan succeeded and ends up in nativeReady. It is true
    // for all the cases here; the failed scan is checked on its own after the loop.
    Work::prepareSnapshot(snapshot, c.autofill, true, c.missing);
    EXPECT_TRUE(snapshot.nativeReady);
    // Under autofill the flag must stay unset, not become false. Without autofill it is true even
    // in the cases where agentMayFill says no.
    EXPECT_EQ(snapshot.agentOnlyFilling, c.autofill ? std::nullopt : std::optional<bool>(true));
    EXPECT_EQ(snapshot.missing, c.sentMissing.value_or(std::vector<std::string>{"as the page said"}));
  }
  EmbeddedBrowserSnapshot failedScan;
  // Set to true beforehand so that the call has to clear it. With the flag false from the start, a
  // call that never wrote it would pass as well.
  failedScan.nativeReady = true;
  Work::prepareSnapshot(failedScan, true, false, {});
  EXPECT_FALSE(failedScan.nativeReady);
}

// A final review needs four things together: the snapshot is marked final, no history entry is
// open, the scan succeeded, and no control leads onward. A page without a form also needs a known
// answer about the résumé.
TEST(ApplicationAgentWork, TheFinalReviewIsASettledLastPageWithoutAWayOn) {
  // The facts of a step with nothing in progress. The résumé is deliberately not attached here,
  // which shows that a final page with a form is accepted without it.
  const Work::StepFacts settled{.historyEntryEditing = false, .scanSucceeded = true, .resumeAttached = false,
                                .keptExistingResume = false};
  struct Case {
    const char* label;
    std::vector<EmbeddedBrowserControl> controls;
    bool final;
    bool hasForm;
    Work::StepFacts step;
    bool finalReview;
  };
  // The labels mark where the matching ends. "next step" counts in lower case and "Review
  // application" counts too, while "Reviewed" and "Save & Continue" do not. A control marked final
  // never counts as a way on, even when it reads "Next". The last four rows have no form: they
  // fail with no résumé fact and pass with any one of attached, kept, or no résumé step.
  const Case cases[] = {
      {"a final form page", {control("1", "Submit application", true)}, true, true, settled, true},
      {"not the last page", {}, false, true, settled, false},
      {"an entry still open", {}, true, true, {.historyEntryEditing = true, .scanSucceeded = true}, false},
      {"the scan failed", {}, true, true, {.scanSucceeded = false}, false},
      {"a Next control", {control("1", "Next")}, true, true, settled, false},
      {"a Save and continue control", {control("1", "Save and continue")}, true, true, settled, false},
      {"a lower-case next control", {control("1", "next step")}, true, true, settled, false},
      {"Review application moves on", {control("1", "Review application")}, true, true, settled, false},
      {"a final control labelled Next is no way on", {control("1", "Next", true)}, true, true, settled, true},
      {"Save & Continue is no advance label", {control("1", "Save & Continue")}, true, true, settled, true},
      {"Reviewed is no advance label", {control("1", "Reviewed")}, true, true, settled, true},
      {"no form and no résumé known to be attached", {}, true, false, settled, false},
      {"no form, the résumé attached", {}, true, false, {.scanSucceeded = true, .resumeAttached = true}, true},
      {"no form, a kept résumé", {}, true, false, {.scanSucceeded = true, .keptExistingResume = true}, true},
      {"no form, walked from the first step without a résumé step", {}, true, false,
       {.scanSucceeded = true, .withoutResumeStep = true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EmbeddedBrowserSnapshot snapshot;
    snapshot.controls = c.controls;
    snapshot.final = c.final;
    snapshot.hasForm = c.hasForm;
    EXPECT_EQ(Work::isFinalReview(snapshot, c.step), c.finalReview);
  }
}

// Covers a form page that is not marked final, where the decision rests on its contents: no
// missing question, no validation error, no open entry, a successful scan, the résumé attached if
// the page has one, and no button that could lead elsewhere.
TEST(ApplicationAgentWork, AOnePageFormWithoutAWayOnIsJudgedByWhatItHolds) {
  // Unlike in the test before, the résumé is attached, because most rows describe a page that has
  // a résumé and would fail for that reason alone.
  const Work::StepFacts settled{.scanSucceeded = true, .resumeAttached = true};
  EmbeddedBrowserControl toggle = control("2", "Yes");
  // The field id ties this "Yes" button to a question, so it is taken as a choice within the form.
  // "Send it" in the table has no such id and no known label, and that is enough to reject the
  // page.
  toggle.fieldID = "q-authorized";
  struct Case {
    const char* label;
    std::vector<EmbeddedBrowserControl> controls;
    std::vector<std::string> missing;
    bool validationError;
    bool hasResume;
    Work::StepFacts step;
    bool holds;
  };
  // Each failing row spoils one thing. With the résumé, the fact alone does not decide: an
  // unattached résumé fails when the page has one and passes when hasResume is false.
  const Case cases[] = {
      {"filled, with no buttons", {control("1", "Name", false, "text")}, {}, false, true, settled, true},
      {"its entry actions and choices are no way on",
       {control("1", "Add another"), control("3", "Upload File"), toggle, control("4", "Privacy policy", false, "a")},
       {}, false, true, settled, true},
      {"a required question left", {}, {"Phone*"}, false, true, settled, false},
      {"an error shown", {}, {}, true, true, settled, false},
      {"its résumé not attached", {}, {}, false, true, {.scanSucceeded = true}, false},
      {"no résumé asked", {}, {}, false, false, {.scanSucceeded = true}, true},
      {"a Next control", {control("1", "Next")}, {}, false, true, settled, false},
      {"a button the run does not know", {control("1", "Send it")}, {}, false, true, settled, false},
      {"an entry still open", {}, {}, false, true, {.historyEntryEditing = true, .scanSucceeded = true}, false},
      {"the scan failed", {}, {}, false, true, {.resumeAttached = true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EmbeddedBrowserSnapshot snapshot;
    snapshot.controls = c.controls;
    snapshot.hasForm = true;
    snapshot.missing = c.missing;
    snapshot.validationError = c.validationError;
    snapshot.hasResume = c.hasResume;
    EXPECT_EQ(Work::holdsAllItAsks(snapshot, c.step), c.holds);
    // Marks the same snapshot as final and asks again. Even the rows that held must now be
    // rejected, so a page is judged either by this function or by isFinalReview, and not by both.
    snapshot.final = true;
    EXPECT_FALSE(Work::holdsAllItAsks(snapshot, c.step)) << "a page with a final control is the review's";
  }
  // Nothing is missing and nothing is wrong on an empty snapshot, but it has no form, so there is
  // nothing that could be complete.
  EmbeddedBrowserSnapshot formless;
  EXPECT_FALSE(Work::holdsAllItAsks(formless, settled));
}

TEST(ApplicationAgentWork, AFormJudgedByWhatItHoldsIsNotAskedForASubmitControl) {
  // The requireSubmitControl key is written as false for this kind of page. For other pages it is
  // left out altogether, as the later test of the review arguments checks, and submit stays false
  // either way.
  const Json arguments = Work::reviewScriptArguments({.expectedURL = "https://jobs.example/apply", .withoutSubmitControl = true});
  EXPECT_EQ(arguments.at("requireSubmitControl"), false);
  EXPECT_EQ(arguments.at("submit"), false);
}

// Ties three decisions together: which action counts as an advance, which page changes mean that
// the advance was not taken, and that such a failure gets no retry.
TEST(ApplicationAgentWork, AnAdvanceIsAClickOnANextControlThatThePageMustTake) {
  EmbeddedBrowserSnapshot snapshot;
  // The third control is a link rather than a button and still counts as an advance. "Add
  // experience" is a working button of the page, but its label does not lead onward.
  snapshot.controls = {control("1", "Save and Continue"), control("2", "Add experience"), control("3", "Next", false, "a")};
  const auto click = [](const char* target) {
    EmbeddedBrowserAction action;
    action.kind = "click";
    action.target = target;
    return action;
  };
  // The result is the label as the page spells it, capitals included, and not the phrase it was
  // matched against.
  EXPECT_EQ(Work::advanceLabel(click("1"), snapshot), "Save and Continue");
  EXPECT_EQ(Work::advanceLabel(click("3"), snapshot), "Next");
  EXPECT_EQ(Work::advanceLabel(click("2"), snapshot), std::nullopt);
  EXPECT_EQ(Work::advanceLabel(click("9"), snapshot), std::nullopt) << "no control of the snapshot";
  EmbeddedBrowserAction input = click("1");
  // Keeps the target that was accepted above and changes the kind alone, so the refusal can come
  // from nothing but the kind.
  input.kind = "input";
  EXPECT_EQ(Work::advanceLabel(input, snapshot), std::nullopt);
  // Just a page error and an unchanged page mean that the step did not advance. A validation
  // message is not among them: the page reacted to the click, so it falls in the second loop with
  // moved, settled and left.
  for (const auto kind : {PageChange::Kind::pageError, PageChange::Kind::unchanged}) {
    EXPECT_TRUE(Work::advanceNotTaken({kind}));
  }
  for (const auto kind : {PageChange::Kind::moved, PageChange::Kind::validation, PageChange::Kind::settled,
                          PageChange::Kind::left}) {
    EXPECT_FALSE(Work::advanceNotTaken({kind}));
  }
  // The first argument outranks the count: with no earlier failure at all, the run still ends
  // instead of trying again.
  EXPECT_EQ(Work::afterFailedAction(true, 0), Work::AfterFailure::failAtOnce);
}

TEST(ApplicationAgentWork, TheLinesShownWhileTheAgentWorks) {
  // These four calls fix the precedence of the flags. The first one wins over the others, and the
  // second keeps the general line even when the third is set, so the line about choosing a field
  // needs the first two to be false.
  EXPECT_EQ(Work::statusLine(true, true, true), "Checking the final application…");
  EXPECT_EQ(Work::statusLine(false, true, true), "Checking the next application step…");
  EXPECT_EQ(Work::statusLine(false, false, false), "Checking the next application step…");
  EXPECT_EQ(Work::statusLine(false, false, true), "Choosing the next field with the application agent…");

  struct Case {
    const char* label;
    std::optional<bool> modelCalled;
    std::optional<std::string> model;
    std::int64_t turns;
    std::optional<std::string> message;
    const char* line;
  };
  // A decision made without the model hides both the model's name and the turn count, even when
  // they are given. An unset modelCalled counts as called: pesk-6 at turn 1 gives "Pesk 6 · 1/100
  // turns · Go". An unknown model name is shown unchanged, and turns above the hundred are not
  // capped.
  const Case cases[] = {
      {"a native step", false, "orrin-6.1", 3, "Continue to the next step.", "Native tools · Continue to the next step."},
      {"a known model", true, "orrin-6.1", 7, "Typing the phone number", "Orrin 6.1 · 7/100 turns · Typing the phone number"},
      {"the model not said", std::nullopt, "pesk-6", 1, "Go", "Pesk 6 · 1/100 turns · Go"},
      {"a third known model", true, "DeepSeek-V4.1-Flash", 2, "Go", "DeepSeek V4.1 Flash · 2/100 turns · Go"},
      {"an unknown model as it is", true, "corvane-rules", 2, "Go", "corvane-rules · 2/100 turns · Go"},
      {"no model named", true, std::nullopt, 2, "Go", "Application agent · 2/100 turns · Go"},
      {"no message", false, std::nullopt, 1, std::nullopt, "Native tools · Preparing application"},
      {"more turns than the text's hundred", true, "pesk-6", 130, "Go", "Pesk 6 · 130/100 turns · Go"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EmbeddedBrowserDecision decision;
    decision.action.kind = "click";
    decision.action.message = c.message;
    decision.modelCalled = c.modelCalled;
    decision.model = c.model;
    decision.turns = c.turns;
    EXPECT_EQ(Work::progressLine(decision), c.line);
  }
}

// Input, select and query_catalog act on fields, so without autofill they need a decision that the
// model really made. Clicks and done pass without it, and with autofill on nothing in the table is
// refused.
TEST(ApplicationAgentWork, WithoutAutofillAFieldActionNeedsTheModelsAuthority) {
  struct Case {
    const char* kind;
    std::optional<bool> modelCalled;
    bool autofill;
    bool refused;
  };
  // An unset modelCalled is no authority here, so the first row is refused. The progress line
  // reads the same unset value the other way, as a model call; the two must not be merged into one
  // test of the flag.
  const Case cases[] = {
      {"input", std::nullopt, false, true},  {"input", false, false, true},
      {"query_catalog", false, false, true}, {"select", true, false, false},
      {"click", false, false, false},        {"done", false, false, false},
      {"input", std::nullopt, true, false},  {"select", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.autofill ? " with autofill" : " without autofill"));
    EmbeddedBrowserDecision decision;
    decision.action.kind = c.kind;
    decision.modelCalled = c.modelCalled;
    const std::optional<std::string> refusal = Work::authorizationRefusal(c.autofill, decision);
    EXPECT_EQ(refusal.has_value(), c.refused);
    // The message is compared just where a refusal is expected; reading the optional in the
    // allowed rows would be undefined behaviour.
    if (refusal) {
      EXPECT_EQ(*refusal, Work::kUnauthorizedFieldAction);
    }
  }
}

// A target is looked up by its id in the given snapshot before its flags matter. An id that is not
// there is refused, and a control that is there can still be refused as final or forbidden.
TEST(ApplicationAgentWork, AnActionMustTargetAControlOfItsSnapshotAndNeverAFinalOne) {
  EmbeddedBrowserSnapshot snapshot;
  // The ids run from 0 to 3, so the targets 5, 9 and 17 in the table match nothing. The forbidden
  // flag is set on the password control and unset on the rest.
  snapshot.controls = {control("0", "Phone", false, "tel"), control("1", "Next"),
                       control("2", "Submit application", true, "submit"),
                       control("3", "Password", false, "password", true)};
  struct Case {
    const char* label;
    const char* kind;
    std::optional<std::string> target;
    std::optional<std::string> refusal;
  };
  // The final control is refused for typing as well as for a click, so the kind of action gives no
  // way round it. A missing target is accepted for wait and scroll but not for a click, and an
  // unknown kind such as "drag" is held to the same lookup.
  const Case cases[] = {
      {"a click on Next", "click", "1", std::nullopt},
      {"typing into a field of the snapshot", "input", "0", std::nullopt},
      {"the final submit control", "click", "2", Work::kFinalControlRefused},
      {"typing into the final control", "input", "2", Work::kFinalControlRefused},
      {"a forbidden control", "click", "3", Work::kForbiddenControlRefused},
      {"a control of another observation", "click", "17", Work::kUnknownTargetRefused},
      {"a catalog query on no control", "query_catalog", "9", Work::kUnknownTargetRefused},
      {"a click without a target", "click", std::nullopt, Work::kUnknownTargetRefused},
      {"a kind the run does not know, on no control", "drag", "5", Work::kUnknownTargetRefused},
      {"a wait needs no target", "wait", std::nullopt, std::nullopt},
      {"a scroll needs no target", "scroll", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EmbeddedBrowserAction action;
    action.kind = c.kind;
    action.target = c.target;
    EXPECT_EQ(Work::actionRefusal(action, snapshot), c.refusal);
  }
}

TEST(ApplicationAgentWork, AFailedActionIsRetriedTwiceInARowThenTheRunGivesUp) {
  // Replays a run's actions: true succeeded, false failed; the count is the run's.
  struct Case {
    const char* label;
    std::vector<bool> outcomes;
    std::vector<Work::AfterFailure> afterEachFailure;
  };
  using enum Work::AfterFailure;
  // In the second row the count goes to 1, back to 0 on the success, then to 1 and 2, and the
  // failure that finds it at 2 gives up. The last row never gets that far, because its success
  // comes after two failures.
  const Case cases[] = {
      {"three failures in a row", {false, false, false}, {retry, retry, giveUp}},
      {"a success in between starts over", {false, true, false, false, false}, {retry, retry, retry, giveUp}},
      {"failures across passes add up", {false, false, true, false}, {retry, retry, retry}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The decision function keeps no state. Its caller owns the count and must clear it after a
    // success, which this loop does by hand.
    std::int64_t failed = 0;
    std::vector<Work::AfterFailure> seen;
    for (bool succeeded : c.outcomes) {
      if (succeeded) {
        failed = 0;
        continue;
      }
      // The count passed in is the number of failures before this one, so the values 0 and 1 give
      // a retry and 2 gives up. Counting the present failure first would cost the run one retry.
      const Work::AfterFailure next = Work::afterFailedAction(false, failed);
      seen.push_back(next);
      if (next == retry) ++failed;
    }
    EXPECT_EQ(seen, c.afterEachFailure);
  }
  // Workday not advancing ends the run at once, whatever the count.
  EXPECT_EQ(Work::afterFailedAction(true, 0), failAtOnce);
  EXPECT_EQ(Work::actionEventResult(false, 12), (Json{{"succeeded", false}, {"turn", 12}}));
}

// After a done, the run returns to its own steps in two situations: the page now shows a different
// form, or it reports a missing question that neither the scan nor the earlier observation knew. A
// final or blocked page stops this in both.
TEST(ApplicationAgentWork, ADoneGoesBackOnlyWhenThePageMovedOnToWorkForTheNativeSteps) {
  FormField phone;
  phone.id = "f-phone";
  phone.label = "Phone";
  // Phone is the one scanned field, so "Phone" in a missing list is known already, while "Visa
  // status" is a question that the scan did not find.
  const std::vector<FormField> scanned{phone};
  auto page = [](bool hasForm, bool final, std::vector<EmbeddedBrowserControl> controls,
                 std::vector<std::string> missing = {}, const char* blocked = "") {
    EmbeddedBrowserSnapshot s;
    s.hasForm = hasForm;
    s.final = final;
    s.controls = std::move(controls);
    s.missing = std::move(missing);
    s.blocked = blocked;
    return s;
  };
  const EmbeddedBrowserSnapshot decided = page(true, false, {control("0", "Phone", false, "tel")}, {"Phone"});
  struct Case {
    const char* label;
    EmbeddedBrowserSnapshot decided;
    EmbeddedBrowserSnapshot now;
    bool back;
  };
  // An added Next button does not turn the form into another one, but a City field in place of
  // Phone does. For new questions, "Visa status" counts when it is absent from the decided page
  // and not when it was there before. The blocked row has both a new field and a new question, and
  // still does not go back.
  const Case cases[] = {
      {"another form step", decided, page(true, false, {control("0", "City", false, "text")}), true},
      {"the same form", decided, page(true, false, {control("0", "Phone", false, "tel"), control("1", "Next")}), false},
      {"a form where there was none", page(false, false, {}), page(true, false, {control("0", "Phone", false, "tel")}),
       true},
      {"the final page", decided, page(true, true, {control("0", "City", false, "text")}), false},
      {"a blocked page", decided, page(true, false, {control("0", "City", false, "text")}, {"Visa"}, "Sign in first"),
       false},
      {"a question the scan missed, new since the decision", decided,
       page(true, false, {control("0", "Phone", false, "tel")}, {"Phone", "Visa status"}), true},
      {"the same unscanned questions as before",
       page(true, false, {control("0", "Phone", false, "tel")}, {"Visa status"}),
       page(true, false, {control("0", "Phone", false, "tel")}, {"Visa status"}), false},
      {"no unscanned question now", page(true, false, {control("0", "Phone", false, "tel")}, {"Visa status"}),
       page(true, false, {control("0", "Phone", false, "tel")}, {"Phone"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Work::doneGoesBack(c.decided, c.now, scanned), c.back);
  }
}

// An empty report means that the done is not settled by its words and the page has to be checked.
// That happens just on a final review that the agent does not hand to the user.
TEST(ApplicationAgentWork, ADoneEndsTheRunAndOnlyAFinalReviewChecksThePage) {
  auto done = [](std::optional<std::string> message, std::optional<std::string> status) {
    EmbeddedBrowserAction action;
    action.kind = "done";
    action.message = std::move(message);
    action.reviewStatus = std::move(status);
    return action;
  };
  using Report = std::optional<Work::FinishReport>;
  using Labels = std::vector<std::string>;
  struct Case {
    const char* label;
    bool finalReview;
    EmbeddedBrowserAction action;
    Labels questionsLeft;
    Report report;
  };
  // The status must be exactly "needs_user"; "Needs_User" is treated as no hand-over. On a final
  // review a missing message is replaced by the standard one, while an empty string is kept.
  // Elsewhere the agent's words survive just with a hand-over, so a claim that the application is
  // ready is replaced. Repeated questions are reduced to their first occurrence.
  const Case cases[] = {
      {"a final review the agent hands to the user", true, done(std::nullopt, "needs_user"), {},
       Work::FinishReport{false, Work::kUnresolvedReviewMessage, {}}},
      {"an empty message stays empty", true, done("", "needs_user"), {}, Work::FinishReport{false, "", {}}},
      {"another letter case checks the page", true, done("x", "Needs_User"), {}, std::nullopt},
      {"no status checks the page", true, done("x", std::nullopt), {}, std::nullopt},
      {"a done handed to the user outside a final review keeps its words", false,
       done("Answer Veteran Status*, then continue.", "needs_user"), {"Veteran Status*"},
       Work::FinishReport{false, "Answer Veteran Status*, then continue.", {"Veteran Status*"}}},
      {"an unchecked done never says the application is ready", false,
       done("The application is ready for your review.", std::nullopt), {},
       Work::FinishReport{false, Work::kReviewBeforeContinuingMessage, {}}},
      {"a status other than needs_user is no hand-over", false, done("All set.", "complete"), {},
       Work::FinishReport{false, Work::kReviewBeforeContinuingMessage, {}}},
      {"outside a final review without a message", false, done(std::nullopt, "needs_user"), {},
       Work::FinishReport{false, Work::kReviewBeforeContinuingMessage, {}}},
      {"the questions left are listed once each, in the page's order", false, done("Stuck.", "needs_user"),
       {"Veteran Status*", "Start date*", "Veteran Status*"},
       Work::FinishReport{false, "Stuck.", {"Veteran Status*", "Start date*"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Work::doneWithoutPageCheck(c.finalReview, c.action, c.questionsLeft), c.report);
  }
  // The texts are written out here instead of using the constants, so a change to the wording the
  // user sees fails this test. The ready flag follows the review's verdict, and its missing items
  // are carried over in order.
  EXPECT_EQ(Work::reviewFinish(ApplicationReview{{}, true, false}),
            (Work::FinishReport{true, "Ready for your review and submission in this tab", {}}));
  EXPECT_EQ(Work::reviewFinish(ApplicationReview{{"Attach the résumé (cv.pdf)", "Phone"}, false, false}),
            (Work::FinishReport{false, "Needs your attention before submission", {"Attach the résumé (cv.pdf)", "Phone"}}));
}

// The questions the page still leaves to the applicant are named with the finish, each once; an
// optional one keeps a ready finish ready, a consent box left unticked makes it one that needs them.
TEST(ApplicationAgentWork, TheRunsQuestionsAreNamedAndAConsentLeftUntickedIsNoReadyEnd) {
  // An optional question and a required consent box: the first may stay open on a ready finish,
  // the second may not.
  const PlannedField salary = field("s", "Desired Salary", false);
  const PlannedField consent = field("c", "I certify that the information above is true", true, {}, "checkbox");
  Work::FinishReport ready{true, Work::kReadyMessage, {}};
  // The call changes the report in place, and the next call builds on its result. Salary is passed
  // twice and must be listed once.
  Work::nameQuestionsLeft(ready, {salary, salary});
  EXPECT_EQ(ready, (Work::FinishReport{true, Work::kReadyMessage, {"Desired Salary"}}));
  // The consent box turns the ready finish into one that needs attention and swaps the message
  // with it. Its label goes after "Desired Salary", which must not be lost.
  Work::nameQuestionsLeft(ready, {consent});
  EXPECT_EQ(ready, (Work::FinishReport{false, Work::kNeedsAttentionMessage,
                                       {"Desired Salary", "I certify that the information above is true"}}));
  // A finish that already needs the applicant keeps its own message.
  Work::FinishReport stuck{false, "Stuck.", {"Phone"}};
  Work::nameQuestionsLeft(stuck, {consent});
  EXPECT_EQ(stuck, (Work::FinishReport{false, "Stuck.", {"Phone", "I certify that the information above is true"}}));
}

TEST(ApplicationAgentWork, TheReviewCheckIsNeverAskedToSubmit) {
  FormField phone;
  phone.id = "f-phone";
  phone.label = "Phone";
  phone.type = "tel";
  phone.required = true;
  struct Case {
    bool pageHasResumeInput;
    bool resumeAttached;
    bool requireUpload;
    bool withoutResumeStep = false;  // walked from the first step, no upload met
  };
  // The upload is required when the page shows a résumé input, whatever else is known. Without an
  // input it is required just when the résumé is not attached and a résumé step may have been
  // passed, so the second row asks for it and the fifth does not.
  const Case cases[] = {{false, true, false}, {false, false, true}, {true, true, true}, {true, false, true},
                        {false, false, false, true}, {true, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("résumé input ") + (c.pageHasResumeInput ? "shown" : "absent") + ", attached " +
                 (c.resumeAttached ? "yes" : "no") + (c.withoutResumeStep ? ", no résumé step" : ""));
    const Json arguments = Work::reviewScriptArguments({.scannedFields = {phone},
                                                        .resumeName = "Ada-Resume.pdf",
                                                        .resumeHash = std::string(64, 'a'),
                                                        .pageHasResumeInput = c.pageHasResumeInput,
                                                        .resumeAttached = c.resumeAttached,
                                                        .withoutResumeStep = c.withoutResumeStep,
                                                        .expectedURL = "https://jobs.example/apply"});
    EXPECT_EQ(arguments.at("requireResumeUpload"), c.requireUpload);
    EXPECT_EQ(arguments.at("submit"), false);
    EXPECT_FALSE(arguments.contains("requireSubmitControl")) << "a submit control is asked for";
    EXPECT_EQ(arguments.at("fields"), Json::array({phone.toJson()}));
    EXPECT_EQ(arguments.at("resumeName"), "Ada-Resume.pdf");
    EXPECT_EQ(arguments.at("expectedURL"), "https://jobs.example/apply");
  }
}

// sortQuestionsLeft does three separate things with the missing fields: it counts them for the
// event, picks those the applicant can be asked, and chooses one message. A field may appear in
// one result and not in another.
TEST(ApplicationAgentWork, QuestionsLeftAreCountedAndOnlyTheApplicantsOwnAreAsked) {
  // Given as the reason of the team size field, the one field in the table that is counted as an
  // incompatible choice.
  const char* mismatch = "Stored answer does not exactly match an available option.";
  PlannedField visa = field("visa", "Visa status");
  PlannedField sponsor = field("sponsor", "Needs sponsorship", true, std::nullopt, "select");
  sponsor.options = std::vector<FormOption>{{"Yes", "Yes"}, {"No", "No"}};
  PlannedField phone = field("phone", "Phone");
  PlannedField example = field("example", "Describe a project", true, ApplicationQuestionRecovery::missingWorkExample);
  PlannedField optional = field("note", "Anything else?", false);
  PlannedField city = field("city", "City");
  PlannedField size = field("size", "Team size", true, mismatch, "select");
  size.options = std::vector<FormOption>{{"1-5", "1-5"}};
  // Copies with a value keep the id of the field they came from. That is how a missing phone or
  // sponsorship field is recognised as one that was supplied but not confirmed by the page.
  PlannedField approvedSponsor = sponsor;
  approvedSponsor.value = "No";
  PlannedField approvedPhone = phone;
  approvedPhone.value = "555 0100";

  struct Case {
    const char* label;
    std::vector<PlannedField> missing;
    std::set<std::string> deferred;
    std::set<std::string> savedLocation;
    Json counts;
    std::vector<std::string> candidateIDs;
    std::string message;
  };
  const auto counts = [](int context, int incompatible, int unconfirmed) {
    return Json{{"missing_context_count", context},
                {"incompatible_choice_count", incompatible},
                {"unconfirmed_field_count", unconfirmed}};
  };
  // Visa has no approved value, so it counts as missing context, while phone and sponsor do and
  // count as unconfirmed. The optional note raises no count but is still asked; the work example
  // is counted but never asked. A deferred field is left out of both, and its message wins even
  // when the phone is unconfirmed. The saved city is not asked, yet the message names it.
  const Case cases[] = {
      {"a question no answer covers", {visa}, {}, {}, counts(1, 0, 0), {"visa"}, Work::kNeedsAttentionInReviewMessage},
      {"only a deferred field", {visa}, {"visa"}, {}, counts(0, 0, 0), {}, Work::kDeferredContextMessage},
      {"deferred wins over unconfirmed fields", {visa, phone}, {"visa"}, {}, counts(0, 0, 1), {"phone"},
       Work::kDeferredContextMessage},
      // The phone the page did not keep is asked as itself; the choice as a choice to review.
      {"supplied fields the page did not confirm", {phone, sponsor}, {}, {}, counts(0, 0, 2), {"phone", "sponsor"},
       "Review the fields the website did not confirm: Phone, Needs sponsorship."},
      {"a work example is never asked", {example}, {}, {}, counts(1, 0, 0), {}, Work::kNeedsAttentionInReviewMessage},
      // The page shows it unanswered or refused: the job goes no further without it.
      {"a field the scan read as optional", {optional}, {}, {}, counts(0, 0, 0), {"note"},
       Work::kNeedsAttentionInReviewMessage},
      {"a saved location choice answers the city", {city}, {}, {"city"}, counts(0, 0, 0), {},
       "Review the fields the website did not confirm: City."},
      {"a stored answer that matches no option", {size}, {}, {}, counts(0, 1, 0), {"size"},
       "Review the fields the website did not confirm: Team size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The approved fields are the same for all rows, so what changes the result is the missing
    // list, the deferred ids and the saved location ids.
    const Work::QuestionsLeft left =
        Work::sortQuestionsLeft(c.missing, c.deferred, {approvedSponsor, approvedPhone}, c.savedLocation);
    EXPECT_EQ(left.eventResult, c.counts);
    std::vector<std::string> ids;
    for (const PlannedField& candidate : left.candidates) ids.push_back(candidate.id);
    EXPECT_EQ(ids, c.candidateIDs);
    EXPECT_EQ(left.message, c.message);
    std::vector<std::string> labels;
    for (const PlannedField& f : c.missing) labels.push_back(f.label);
    // The labels cover all missing fields in their given order, including the deferred ones and
    // those that are never asked.
    EXPECT_EQ(left.missingLabels, labels);
  }

  // Every question the page shows unanswered is asked: a supplied choice the site did not confirm
  // also when its approved value is one of the choices, a typed control without the value it
  // refused, and a field the scan read as optional, each as a required question.
  const Work::QuestionsLeft left =
      Work::sortQuestionsLeft({visa, approvedSponsor, approvedPhone, optional}, {}, {approvedSponsor, approvedPhone}, {});
  // Stops the test here if the number is wrong, since the lines below read candidates by position
  // and would otherwise throw.
  ASSERT_EQ(left.candidates.size(), 4u);
  // The sponsorship field came in without a reason and leaves with the one that marks it as a
  // choice to review.
  EXPECT_EQ(left.candidates.at(1).reason, AutoApplyQuestion::requiredChoiceReview);
  EXPECT_FALSE(left.candidates.at(2).value) << "the refused value is not offered again";
  Job job;
  job.url = "https://jobs.example/1";
  // Runs once with the approved values from the sorting and once with none. The same four
  // questions must stay open both times, so having an approved value does not close a question
  // that the page still shows unanswered.
  for (const auto& approved : {left.approvedValues, std::map<std::string, std::string>{}}) {
    std::vector<std::string> open;
    for (const PlannedField& f : Work::openQuestions(left.candidates, job, {}, approved)) open.push_back(f.id);
    EXPECT_EQ(open, (std::vector<std::string>{"visa", "sponsor", "phone", "note"}));
  }
  // A question already answered in the popup for this job is not asked again.
  const std::set<std::string> answered{AutoApplyQuestion::key(visa, job.url)};
  // The key is built from the question and the job's address, so the set has to be made with the
  // same address that openQuestions reads from the job.
  EXPECT_TRUE(Work::openQuestions({visa}, job, answered, {}).empty());
}

}  // namespace application_agent_work
}  // namespace tavix
