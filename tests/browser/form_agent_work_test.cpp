// The form agent's decisions from what the page, the plan and the applicant's answers say: the view
// narrowed to an open résumé entry, the questions only the applicant can answer, the labels the
// agent is told, when a turn asks the agent at all, and the refusal of an action whose target is
// not a control the agent was shown or is one that submits the application.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answers/auto_apply_question.h"
#include "browser/preparation/form_agent_work.h"
#include "cloud/desktop_service_error.h"
#include "sites/application_question_recovery.h"

namespace tavix {
namespace form_agent_work {

namespace Work = FormAgentWork;

// The popup keys and the applicant's answers in these tests are tied to this address; a second
// listing address is used where an answer must not carry over to another job.
constexpr const char* kJob = "https://jobs.example/listing/7";

// An empty `field` makes a control that belongs to no form field, such as a loose button. `final`
// marks the control that submits the application.
EmbeddedBrowserControl control(const char* id, std::optional<std::string> field, bool final = false) {
  EmbeddedBrowserControl made;
  made.id = id;
  made.label = std::string("control ") + id;
  made.fieldID = std::move(field);
  made.final = final;
  return made;
}

// The one text serves as both label and value, so a test can recognise an entry by its value
// alone.
EmbeddedApprovedValue approvedValue(const char* value, std::optional<std::string> field) {
  return EmbeddedApprovedValue{.label = value, .value = value, .fieldID = std::move(field)};
}

// Without a value this is an open question, as in a list of missing fields; with one it is an
// answer of the plan. The tests use the same type for both.
PlannedField question(const char* id, const char* label, std::optional<std::string> value = std::nullopt) {
  return PlannedField{.id = id, .label = label, .type = "text", .value = std::move(value)};
}

std::vector<std::string> ids(const std::vector<PlannedField>& fields) {
  std::vector<std::string> out;
  for (const auto& field : fields) out.push_back(field.id);
  return out;
}

// The page of an open résumé entry "school" + "degree", beside fields of the rest of the step.
EmbeddedBrowserSnapshot entryPage() {
  // Ids "0" to "4" follow the page's order, with "degree" before "school". Controls "2" and "4"
  // and the value "loose" have no field, which lets a test see what happens to entries outside any
  // field.
  EmbeddedBrowserSnapshot step;
  step.id = "obs-1";
  step.controls = {control("0", "name"), control("1", "degree"), control("2", std::nullopt), control("3", "school"),
                   control("4", std::nullopt, /*final=*/true)};
  step.approved = {approvedValue("Ada", "name"), approvedValue("BSc", "degree"), approvedValue("loose", std::nullopt),
                   approvedValue("London", "school")};
  return step;
}

TEST(FormAgentWork, AnOpenEntryNarrowsTheAgentsViewToItsOwnFields) {
  // The plan lists "school" before "degree", the reverse of the page, so the expectations below
  // can tell the two orders apart. "name" is approved and on the page but not pending, so it must
  // drop out of controls, values and missing questions alike.
  const std::vector<PlannedField> approved = {question("school", "School", "London"), question("name", "Name", "Ada"),
                                              question("degree", "Degree", "BSc")};
  const auto view = Work::narrowToOpenEntry(entryPage(), approved, {"degree", "school"});
  ASSERT_TRUE(view);
  std::vector<std::string> controls;
  for (const auto& shown : view->step.controls) controls.push_back(shown.id);
  EXPECT_EQ(controls, (std::vector<std::string>{"1", "3"})) << "the entry's controls, in the page's order";
  std::vector<std::string> values;
  for (const auto& shown : view->step.approved) values.push_back(shown.value);
  EXPECT_EQ(values, (std::vector<std::string>{"BSc", "London"}));
  // The pending set sorts "degree" first, and so does the page, so this order can only come from
  // the approved list.
  EXPECT_EQ(ids(view->missing), (std::vector<std::string>{"school", "degree"})) << "in the plan's order";
  EXPECT_EQ(view->step.id, "obs-1") << "still the observation the page keeps";

  // Controls and values of no field are shown only when "" is one of the pending fields.
  const auto loose = Work::narrowToOpenEntry(entryPage(), approved, {"", "degree"});
  ASSERT_TRUE(loose);
  std::vector<std::string> looseControls;
  for (const auto& shown : loose->step.controls) looseControls.push_back(shown.id);
  EXPECT_EQ(looseControls, (std::vector<std::string>{"1", "2", "4"}));
  // The two values are "BSc" for "degree" and "loose", which has no field and is let in by "".
  EXPECT_EQ(loose->step.approved.size(), 2u);
}

TEST(FormAgentWork, AnOpenEntryThePageDoesNotExposeLeavesTheRunToTheUser) {
  // Control "3" for "school" stays on the page while its value "London" is removed, so the second
  // case below fails on the missing value and not on a missing control.
  EmbeddedBrowserSnapshot withoutSchoolValue = entryPage();
  std::erase_if(withoutSchoolValue.approved, [](const auto& value) { return value.fieldID == "school"; });
  struct Case {
    const char* name;
    EmbeddedBrowserSnapshot step;
    std::set<std::string> pending;
    std::vector<PlannedField> approved;
  };
  // Each case breaks one link of the entry. In the last, "degree" has control "1" and the value
  // "BSc" on the page, yet the plan answers only "name", so no view is returned.
  const Case cases[] = {
      {"no control of the entry on the page", entryPage(), {"employer"}, {question("employer", "Employer", "Acme")}},
      {"controls but no approved value shown", withoutSchoolValue, {"school"}, {question("school", "School", "London")}},
      {"no approved answer in the plan", entryPage(), {"degree"}, {question("name", "Name", "Ada")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Work::narrowToOpenEntry(c.step, c.approved, c.pending));
  }
}

TEST(FormAgentWork, OnlyAQuestionNothingElseAnswersWaitsForTheApplicant) {
  // The saved location is given twice, as a free-text answer and as profile fields with differing
  // case and a spelled-out state. The city cases below are judged against it.
  ApplicantContext located;
  located.answers.push_back(ContextAnswer{.id = 1, .question = "City and county of residence:",
                                          .answer = "Fairfax, Fairfax County, VA"});
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"personal.city", "fairfax"}, {"personal.province_state", "virginia"}, {"personal.country", "United States"}}) {
    located.profileFields.push_back(ContextProfileField{.key = key, .value = value});
  }
  const std::optional<ApplicantContext> context = located;
  PlannedField popupAnswered = question("motive", "Why do you want to join this team?");  // asked per job
  const std::set<std::string> deferred = {"deferred"};
  // The key is built from the question together with the job address, which is why the same set
  // answers nothing for another listing.
  const std::set<std::string> popupKeys = {AutoApplyQuestion::key(popupAnswered, kJob)};
  const std::string jobURL = kJob;
  const Work::ApplicantAnswers answers{deferred, context, popupKeys, jobURL};

  // The two reasons show that having a reason does not by itself keep a question from the
  // applicant: only the work-example one does here.
  PlannedField workExample = question("example", "Describe a project");
  workExample.reason = ApplicationQuestionRecovery::missingWorkExample;
  PlannedField otherReason = question("salary", "Expected salary");
  otherReason.reason = "Needs your review.";
  struct Case {
    const char* name;
    PlannedField field;
    bool waits;
  };
  // The two city cases differ only in the planned value: "Fairfax" matches the saved location and
  // need not wait, while "Reston" does not match and still goes to the applicant.
  const Case cases[] = {
      {"a plain question", question("notice", "Notice period"), true},
      {"a question with another reason", otherReason, true},
      {"its Context lookup did not finish", question("deferred", "Start date"), false},
      {"a work-example request", workExample, false},
      {"the saved location answers it", question("city", "City", "Fairfax"), false},
      {"a city the saved location does not name", question("city", "City", "Reston"), true},
      {"answered in the questions popup for this job", popupAnswered, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Work::needsApplicant(c.field, answers), c.waits);
  }
  // The popup's answer belongs to its job.
  const std::string otherJob = "https://jobs.example/listing/8";
  // Question, key set and context are unchanged; the address alone turns the result from false to
  // true.
  EXPECT_TRUE(Work::needsApplicant(popupAnswered, Work::ApplicantAnswers{deferred, context, popupKeys, otherJob}));
}

TEST(FormAgentWork, TheAgentIsToldThePagesLabelElseThePlannedLabelCutToThreeHundredFiftyCharacters) {
  std::string longLabel;
  for (int i = 0; i < 400; ++i) longLabel += "é";  // two bytes each: the cut counts characters
  EmbeddedBrowserSnapshot step;
  // "blank" has an entry whose text is empty. The entry's presence decides, so the agent is told
  // "" and not the planned label.
  step.fieldLabels = std::map<std::string, std::string>{{"named", "Your name"}, {"blank", ""}};
  struct Case {
    const char* name;
    PlannedField field;
    std::string label;
  };
  // 350 characters are 700 bytes here. A cut at 350 bytes would leave only 175 of them and fail
  // the comparison.
  std::string cut;
  for (int i = 0; i < 350; ++i) cut += "é";
  const Case cases[] = {
      {"the page's label", question("named", "Name (as planned)"), "Your name"},
      {"the page's empty label", question("blank", "Planned label"), ""},
      {"no page label: the planned one", question("other", "Planned label"), "Planned label"},
      {"a long planned label", question("long", longLabel.c_str()), cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Work::agentLabel(c.field, step), c.label);
  }
  // No labels are set on this snapshot, so even "named", which had a page label above, falls back
  // to the plan.
  EmbeddedBrowserSnapshot unlabelled;
  EXPECT_EQ(Work::agentLabel(question("named", "Name (as planned)"), unlabelled), "Name (as planned)");
}

TEST(FormAgentWork, ATurnAsksTheAgentOnlyForKnownAnswersAndNeverPastAQuestionForTheApplicant) {
  const std::set<std::string> deferred = {"notice"};
  // With no context and no popup keys, only the deferred set can keep a question from waiting for
  // the applicant.
  const std::optional<ApplicantContext> context;
  const std::set<std::string> popupKeys;
  const std::string jobURL = kJob;
  const Work::ApplicantAnswers answers{deferred, context, popupKeys, jobURL};
  // The draft has text, but its source keeps it from counting as a known answer.
  PlannedField drafted = question("cover", "Cover note", "Drafted text");
  drafted.source = "AI draft";
  const std::vector<PlannedField> approved = {question("email", "Email", "ada@example.com"),
                                              question("name", "Name", "Ada Lovelace"),
                                              question("blank", "Middle name", "  "), drafted};
  EmbeddedBrowserSnapshot step;
  step.fieldLabels = std::map<std::string, std::string>{{"email", "E-mail address"}};

  struct Case {
    const char* name;
    bool turnLeft;
    std::vector<PlannedField> missing;
    bool asks;
    std::vector<std::string> labels;
  };
  // Labels follow the order of the missing fields: name then email gives "Name", "E-mail address",
  // although the plan lists email first. A deferred question is passed over without stopping the
  // turn, whereas "why" stops it altogether and even the known "Name" is withheld.
  const Case cases[] = {
      {"known answers", true, {question("name", "Name"), question("email", "Email")}, true, {"Name", "E-mail address"}},
      {"a deferred question beside them", true, {question("notice", "Notice period"), question("name", "Name")}, true,
       {"Name"}},
      {"a question only the applicant can answer", true, {question("name", "Name"), question("why", "Why us?")}, false,
       {}},
      {"a drafted or blank answer is no known answer", true, {question("cover", "Cover"), question("blank", "Middle")},
       false, {}},
      {"nothing missing", true, {}, false, {}},
      {"no turn left", false, {question("name", "Name")}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Work::TurnHead head = Work::turnHead(c.turnLeft, c.missing, approved, answers, step);
    EXPECT_EQ(head.ask, c.asks);
    EXPECT_EQ(head.labels, c.labels);
  }
}

TEST(FormAgentWork, AnActionOnAControlTheAgentWasNotShownOrThatSubmitsIsRefused) {
  EmbeddedBrowserSnapshot step = entryPage();
  // Control "0" is not final, so its refusal can come only from this flag; it shares the message
  // of the final control.
  step.controls[0].forbidden = true;
  struct Case {
    const char* name;
    EmbeddedBrowserAction action;
    const char* refusal;  // nullptr: passes
  };
  // The view holds ids "0" to "4", so "7" is foreign. "obs-0:1" is refused as well, although it
  // ends in the shown id "1": part of a target matching is not enough. An action without a target,
  // such as a scroll, passes.
  const Case cases[] = {
      {"a shown control", {.kind = "input", .target = "1", .value = "BSc"}, nullptr},
      {"no target", {.kind = "scroll", .direction = "down"}, nullptr},
      {"a control left out of the view", {.kind = "click", .target = "7"}, Work::kForeignTargetMessage},
      {"a target of another snapshot's numbering", {.kind = "input", .target = "obs-0:1"}, Work::kForeignTargetMessage},
      {"the final submit", {.kind = "click", .target = "4"}, Work::kFinalControlMessage},
      {"a forbidden control", {.kind = "click", .target = "0"}, Work::kFinalControlMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Work::checkActionTarget(c.action, step);
      // Reached only when nothing was thrown, so a case that expects a refusal fails here instead
      // of passing silently.
      EXPECT_EQ(c.refusal, nullptr) << "the action passed";
    } catch (const DesktopServiceError& refused) {
      // An unexpected refusal ends the whole test and prints its message; the remaining cases are
      // not run.
      ASSERT_NE(c.refusal, nullptr) << refused.what();
      EXPECT_STREQ(refused.what(), c.refusal);
    }
  }
}

}  // namespace form_agent_work
}  // namespace tavix
