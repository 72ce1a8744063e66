// The decisions a preparation step takes from what the page and the local service answered: the
// Lever redirect, the Back control that returns to the résumé step, the answers of the Workday
// expansion and of the SmartRecruiters history step as the page typed them, and the open résumé
// entry's pending fields.
#include <gtest/gtest.h>

#include "browser/preparation/approved_fill_work.h"
#include "browser/preparation/scan_and_attach_work.h"
#include "page_controls_test_support.h"

namespace tavix {
namespace preparation_step_work {

namespace Scan = ScanAndAttachWork;
namespace Fill = ApprovedFillWork;
using Json = json::Json;

// Company, posting id and the trailing "apply" are separate path segments; the rows below change
// or drop them to show which ones count.
constexpr const char* kPosting = "https://jobs.lever.co/tavixtest/3c9e1f52-7b0a-4d6e-8f21-5a4b9c0d7e13/apply";

// A page counts as redirected when its host is still the target's but its path no longer holds the
// target's company and posting id. Without a posting id in the target, or with a current address
// that cannot be parsed, the answer is false, so doubt never reads as a redirect.
TEST(PreparationStepWork, ALeverPageRedirectedOnlyWhenItLeftThePostingOnTheSameHost) {
  struct Case {
    const char* label;
    const char* target;
    const char* current;
    bool redirected;
  };
  // Dropping "/apply" keeps company and id, so the page is still the posting. The upper-case row
  // changes host, company and id together, so all three are compared without regard to case. The
  // job list keeps the host and company but has no id, which makes it a redirect.
  const Case cases[] = {
      {"the posting itself", kPosting, kPosting, false},
      {"the posting's own pages", kPosting, "https://jobs.lever.co/tavixtest/3c9e1f52-7b0a-4d6e-8f21-5a4b9c0d7e13", false},
      {"letter case alone", kPosting, "https://JOBS.lever.co/TavixTest/3C9E1F52-7B0A-4D6E-8F21-5A4B9C0D7E13/apply", false},
      {"the company's job list", kPosting, "https://jobs.lever.co/tavixtest", true},
      {"another posting", kPosting, "https://jobs.lever.co/tavixtest/9d4b6e21-0c3f-4a8e-b5d7-6f1e2a3c4b50", true},
      {"another company", kPosting, "https://jobs.lever.co/northwind/3c9e1f52-7b0a-4d6e-8f21-5a4b9c0d7e13", true},
      {"another host", kPosting, "https://careers.tavix-test.test/jobs", false},
      {"a target without a posting id", "https://jobs.lever.co/tavixtest/designer", "https://jobs.lever.co/tavixtest",
       false},
      {"an address that does not parse", kPosting, "not an address", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Job job;
    // The listing sits on an unrelated host in each row, so the rows that expect a redirect can
    // get it from the target alone.
    job.url = "https://jobs.example/listing";
    job.targetURL = c.target;
    EmbeddedBrowserSnapshot step;
    step.url = c.current;
    EXPECT_EQ(Scan::redirectedAwayFromJob(job, step), c.redirected);
  }
  // The redirect is judged against the job's application address, not its listing.
  Job listing;
  // The two addresses trade places: the Lever posting is now the listing. The page shown is the
  // same job list that counted as a redirect above, so a true here would mean the listing had been
  // consulted.
  listing.url = kPosting;
  listing.targetURL = "https://careers.tavix-test.test/apply";
  EmbeddedBrowserSnapshot list;
  list.url = "https://jobs.lever.co/tavixtest";
  EXPECT_FALSE(Scan::redirectedAwayFromJob(listing, list));
}

// Going back takes several conditions at once: a résumé to verify, a Workday page, a step without
// the résumé, fewer than six earlier returns, and a single Back control that is neither final nor
// forbidden. The limit keeps a run from walking back and forth without end.
TEST(PreparationStepWork, TheReturnToTheResumeStepNeedsOneUsableBackControl) {
  struct Case {
    const char* label;
    std::vector<EmbeddedBrowserControl> controls;
    bool verifying = true;
    bool workday = true;
    bool hasResume = false;
    // Returns already made, not counting the one being decided: 5 still allows the sixth, 6
    // refuses the seventh.
    int returns = 0;
    // Also serves as the expected verdict: an empty value means that the step must not return, so
    // no separate flag can disagree with it.
    std::optional<std::string> back;  // the control taken back, when the step returns
  };
  const std::vector<EmbeddedBrowserControl> usable = {control("b1", "Back"), control("n1", "Save and Continue")};
  // The rows from "nothing to verify" to "the résumé step itself" keep the usable controls and
  // switch one condition, so each refusal has a single cause. "Back " with its trailing space is
  // refused, so labels are not trimmed. In the last row the forbidden control is dropped before
  // counting, which leaves b2 as the one candidate instead of an ambiguous pair.
  const Case cases[] = {
      {"one Back control", usable, true, true, false, 0, "b1"},
      {"any letter case", {control("b2", "bAcK")}, true, true, false, 0, "b2"},
      {"the sixth return", usable, true, true, false, 5, "b1"},
      {"no seventh return", usable, true, true, false, 6, std::nullopt},
      {"nothing to verify", usable, false, true, false, 0, std::nullopt},
      {"not Workday", usable, true, false, false, 0, std::nullopt},
      {"the résumé step itself", usable, true, true, true, 0, std::nullopt},
      {"two Back controls", {control("b1", "Back"), control("b2", "back")}, true, true, false, 0, std::nullopt},
      {"none", {control("n1", "Next")}, true, true, false, 0, std::nullopt},
      {"a final Back", {control("b1", "Back", true)}, true, true, false, 0, std::nullopt},
      {"a forbidden Back", {control("b1", "Back", false, true)}, true, true, false, 0, std::nullopt},
      {"a label with more to it", {control("b1", "Back ")}, true, true, false, 0, std::nullopt},
      {"a forbidden one beside a usable one", {control("b1", "Back", false, true), control("b2", "Back", false, false)},
       true, true, false, 0, "b2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EmbeddedBrowserSnapshot step;
    step.controls = c.controls;
    step.hasResume = c.hasResume;
    EXPECT_EQ(Scan::returnsToResumeStep(c.verifying, c.workday, step, c.returns), c.back.has_value());
    // Refused rows make no claim about the control: "no seventh return", for one, still shows a
    // usable Back.
    if (c.back) {
      EXPECT_EQ(Scan::backControl(step), c.back);
    }
  }
  // A review page (its Submit, no way on, no question left) is never walked back from; the same
  // page with a question left is still a step of the application.
  EmbeddedBrowserSnapshot review;
  review.final = true;
  // The Back here would be usable on an ordinary step, so the refusal below can come only from the
  // page being a review.
  review.controls = {control("b1", "Back"), control("s1", "Submit", true)};
  EXPECT_TRUE(Scan::reviewStep(review));
  EXPECT_FALSE(Scan::returnsToResumeStep(true, true, review, 0));
  // Nothing else changes: the page stays final and keeps its Submit, yet one open question is
  // enough to make it a step again.
  review.missing = {"Phone Number"};
  EXPECT_FALSE(Scan::reviewStep(review));
  EXPECT_TRUE(Scan::returnsToResumeStep(true, true, review, 0));
  // The whole JSON is compared, so a renamed, added or dropped key fails as well as a changed
  // message.
  const EmbeddedBrowserAction click = Scan::returnToResumeClick("b1");
  EXPECT_EQ(click.toJson(), (Json{{"kind", "click"},
                                  {"target", "b1"},
                                  {"message", "Return to the résumé uploader for a verified replacement."}}));
}

// An answer without a source is not counted. Three of the five sources hold the word if letter
// case is ignored, but the expected total is 2, so the match is stricter than a case-blind search
// anywhere in the text.
TEST(PreparationStepWork, ResumeAnswersAreThoseWhoseSourceNamesTheResume) {
  FieldPlan plan;
  for (const auto& source : std::vector<std::optional<std::string>>{"résumé skills", "answer memory", std::nullopt,
                                                                    "Résumé", "from the résumé"}) {
    PlannedField field;
    field.source = source;
    plan.planned.push_back(field);
  }
  EXPECT_EQ(Scan::resumeAnswerCount(plan), 2);
  // A missing plan counts as zero answers, not as an error.
  EXPECT_EQ(Scan::resumeAnswerCount(std::nullopt), 0);
}

// Values of the wrong type are read as if absent: "added" must be the JSON value true, so the text
// "true" gives false, and a "blocked" of 3 gives no reason. Such a value does not spoil its
// neighbours, because each key is read on its own.
TEST(PreparationStepWork, PageAnswersCountOnlyInTheirOwnTypes) {
  struct Case {
    const char* label;
    Json answer;
    std::string blocked;
    bool added;
    // The defaults from here on let a row stop at the last value it cares about.
    bool editing = false, saved = false;  // a timeline form open, or saved
    // The sentence is worked out from the counts: shown 1 and target 2 leave 1 of 2 entries to
    // add, and the title gets a capital first letter.
    std::map<std::string, std::string> shortSections = {};  // by kind, the sentence the run names
    std::vector<std::string> met = {};
  };
  // A reason does not clear "added": the row with both expects both, so code that uses the answer
  // must look at "blocked" first. In the last row the items fail for different causes (a count as
  // text, a kind as number, a bare text instead of an object) and each is skipped, while "met" as
  // a text gives an empty list.
  const Case expansions[] = {
      {"no answer", nullptr, "", false},
      {"a text", "added", "", false},
      {"a list", Json::array({true}), "", false},
      {"added", {{"added", true}, {"created", 2}}, "", true},
      {"added as a text", {{"added", "true"}}, "", false},
      {"an empty reason and an addition", {{"blocked", ""}, {"added", true}}, "", true},
      {"a reason wins over an addition", {{"blocked", "Review education before adding another entry."}, {"added", true}},
       "Review education before adding another entry.", true},
      {"a reason that is no text", {{"blocked", 3}}, "", false},
      {"a timeline form opened", {{"added", true}, {"editing", true}}, "", true, true},
      {"a timeline form still open", {{"added", false}, {"editing", true}}, "", false, true},
      {"a timeline form saved", {{"added", false}, {"saved", true}}, "", false, false, true},
      {"saved as a text", {{"saved", "true"}}, "", false},
      {"a section short of the résumé and one that holds it",
       {{"short", Json::array({{{"kind", "workExperience"}, {"title", "work experience"}, {"shown", 1}, {"target", 2}}})},
        {"met", Json::array({"education"})}},
       "", false, false, false,
       {{"workExperience", "Work experience: 1 of your résumé's 2 entries is not on the page; add it before submitting"}},
       {"education"}},
      {"short sections the page wrote wrongly",
       {{"short", Json::array({{{"kind", "education"}, {"title", "education"}, {"shown", "1"}, {"target", 2}},
                               {{"kind", 4}, {"title", "education"}, {"shown", 0}, {"target", 1}}, "education"})},
        {"met", "education"}},
       "", false},
  };
  for (const Case& c : expansions) {
    SCOPED_TRACE(c.label);
    const Scan::ExpansionAnswer read = Scan::readExpansionAnswer(c.answer);
    EXPECT_EQ(read.blocked, c.blocked);
    EXPECT_EQ(read.added, c.added);
    EXPECT_EQ(read.editing, c.editing);
    EXPECT_EQ(read.saved, c.saved);
    EXPECT_EQ(read.shortSections, c.shortSections);
    EXPECT_EQ(read.metSections, c.met);
  }

  struct HistoryCase {
    const char* label;
    Json answer;
    // Optional, unlike the expansion's plain text: here an empty reason blocks and must stay
    // distinct from no reason, whereas in the expansion "" means not blocked.
    std::optional<std::string> blocked;
    bool changed, opened, editing;
    bool unsavedNote = false;
  };
  // In the "changed as a text" row the bad value reads as false while "editing" beside it is still
  // honoured. The note flag needs "unsaved" and "noted" both true.
  const HistoryCase inspections[] = {
      {"off the site", Json::object(), std::nullopt, false, false, false},
      {"an empty reason still blocks", {{"blocked", ""}, {"changed", true}}, "", true, false, false},
      {"a number is no reason", {{"blocked", 1}}, std::nullopt, false, false, false},
      {"changed as a text", {{"changed", "yes"}, {"editing", true}}, std::nullopt, false, false, true},
      {"an editor opened", {{"changed", true}, {"opened", true}}, std::nullopt, true, true, false},
      // An entry whose save the page refused takes back its note only when its save left one.
      {"a refused save that left a note", {{"blocked", "not saved"}, {"unsaved", true}, {"noted", true}}, "not saved",
       false, false, false, true},
      {"a refused save without a note", {{"blocked", "not saved"}, {"unsaved", true}, {"noted", false}}, "not saved",
       false, false, false, false},
  };
  for (const HistoryCase& c : inspections) {
    SCOPED_TRACE(c.label);
    const Scan::HistoryInspection read = Scan::readHistoryInspection(c.answer);
    EXPECT_EQ(read.blocked, c.blocked);
    EXPECT_EQ(read.changed, c.changed);
    EXPECT_EQ(read.opened, c.opened);
    EXPECT_EQ(read.editing, c.editing);
    EXPECT_EQ(read.unsavedNote, c.unsavedNote);
  }

  // An empty plan still sends both counts, as zeros, so the page script finds the same three keys
  // each time.
  FieldPlan plan;
  EXPECT_EQ(Scan::expansionArguments(plan, false), (Json{{"workCount", 0}, {"educationCount", 0}, {"familyByAddress", false}}));
  plan.summary.work_history_count = 2;
  plan.summary.education_history_count = 2;
  EXPECT_EQ(Scan::expansionArguments(plan, true), (Json{{"workCount", 2}, {"educationCount", 2}, {"familyByAddress", true}}));
}

TEST(PreparationStepWork, AnOpenEntryIsTheSameWhenItsKindAndIndexAre) {
  // A usable list comes back in its own order. An empty list, a list of numbers and an answer that
  // is no object all give nullopt, so a caller never receives an empty list of pending fields in
  // these cases.
  EXPECT_EQ(Fill::pendingFields({{"pendingFields", {"title", "company"}}}),
            (std::vector<std::string>{"title", "company"}));
  EXPECT_EQ(Fill::pendingFields({{"pendingFields", Json::array()}}), std::nullopt);
  EXPECT_EQ(Fill::pendingFields({{"pendingFields", {1, 2}}}), std::nullopt);
  EXPECT_EQ(Fill::pendingFields(nullptr), std::nullopt);

  struct Case {
    const char* label;
    Json first, second;
    bool same;
  };
  // A key absent on both sides counts as equal, which is why two empty answers match; absent on
  // one side counts as a difference, so index 1 against no index is another entry.
  const Case cases[] = {
      {"neither names one", Json::object(), Json::object(), true},
      {"the same entry", {{"kind", "work"}, {"index", 1}}, {{"kind", "work"}, {"index", 1}}, true},
      {"another index", {{"kind", "work"}, {"index", 1}}, {{"kind", "work"}, {"index", 2}}, false},
      {"another kind", {{"kind", "work"}, {"index", 1}}, {{"kind", "education"}, {"index", 1}}, false},
      {"the index gone", {{"kind", "work"}, {"index", 1}}, {{"kind", "work"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Fill::sameOpenEntry(c.first, c.second), c.same);
  }
}

}  // namespace preparation_step_work
}  // namespace tavix
