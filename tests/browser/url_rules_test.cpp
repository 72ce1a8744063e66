// Tests of the browser's address rules and of the agent records it reads.
#include <gtest/gtest.h>

#include "sites/url_rules.h"
#include "browser/load_failure.h"
#include "sites/action_waits.h"
#include "sites/application_answers.h"
#include "sites/application_routes.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;
using namespace tavix::browser;
using namespace tavix::url_rules;

TEST(UrlRules, NormalizedHostLowerCasesAndDropsEveryWww) {
  EXPECT_EQ(normalizedHost("https://WWW.Example.COM/path"), "example.com");
  EXPECT_EQ(normalizedHost("https://newwww.example.com/"), "newexample.com") << "a 'www.' inside the host goes too";
  // This address parses but has no host, and the next is no address at all. Both must give
  // nullopt, so a caller can tell "no host" from a host and never compares two empty ones as
  // equal.
  EXPECT_EQ(normalizedHost("about:blank"), std::nullopt);
  EXPECT_EQ(normalizedHost("not an address"), std::nullopt);
}

// The canonical form is a comparison key, not an address to load: the path is lower-cased and the
// query is dropped. Two pages told apart only by a query parameter or by the case of the path
// therefore get the same key.
TEST(UrlRules, CanonicalURLIgnoresQueryFragmentSlashesAndCase) {
  const auto base = canonicalURL("https://jobs.example.com/apply/42");
  EXPECT_EQ(base, "https://jobs.example.com/apply/42");
  for (const char* same : {"https://jobs.example.com/apply/42?ref=board", "https://jobs.example.com/apply/42#top",
                           "https://jobs.example.com/apply/42/", "HTTPS://Jobs.Example.com/Apply/42"}) {
    EXPECT_EQ(canonicalURL(std::string(same)), base) << same;
  }
  EXPECT_NE(canonicalURL(std::string("http://jobs.example.com/apply/42")), base) << "the scheme still counts";
  // No address gives no key, so it cannot equal the key of a real page.
  EXPECT_EQ(canonicalURL(std::nullopt), std::nullopt);
}

// Tests that hosts share a site only through their registrable domain, never through a public suffix.
TEST(UrlRules, SiteFamilyIsTheRegistrableDomain) {
  struct Case {
    const char* host;
    const char* family;
  };
  for (const Case& c : {Case{"careers.acme.co.uk", "acme.co.uk"}, Case{"acme.co.uk", "acme.co.uk"},
                        Case{"other.co.uk", "other.co.uk"}, Case{"co.uk", "co.uk"},
                        Case{"boards.greenhouse.io", "greenhouse.io"}, Case{"127.0.0.1", "127.0.0.1"},
                        Case{"localhost", "localhost"}, Case{"jobs.example-careers.test", "example-careers.test"}}) {
    EXPECT_EQ(siteFamily(c.host), c.family) << c.host;
  }
}

// A match has to begin at a label boundary: "notgreenhouse.io" ends in the same letters as a
// recognised domain but is a different one. It also runs downwards only, so accounts.google.com is
// recognised while its parent google.com is not.
TEST(UrlRules, RecognisedHostsMatchDomainsAndTheirSubdomainsOnly) {
  EXPECT_TRUE(isRecognizedApplicationHost("boards.greenhouse.io"));
  EXPECT_TRUE(isRecognizedApplicationHost("acme.wd5.myworkdayjobs.com"));
  EXPECT_FALSE(isRecognizedApplicationHost("notgreenhouse.io"));
  EXPECT_TRUE(isRecognizedAuthenticationHost("accounts.google.com"));
  EXPECT_TRUE(isRecognizedAuthenticationHost("linkedin.com"));
  EXPECT_FALSE(isRecognizedAuthenticationHost("google.com"));
  EXPECT_TRUE(isWorkdayTenantHost("acme.wd5.myworkdayjobs.com"));
  EXPECT_FALSE(isWorkdayTenantHost("myworkdayjobs.com")) << "the bare domain is no tenant";
  EXPECT_TRUE(isJobBoardFrameHost("indeed.com"));
  EXPECT_TRUE(isJobBoardFrameHost("www.dice.com"));
}

// A state of the page as the readiness probe reads it: its controls' signature, its step, its alert's
// words, its fields marked invalid and how long its document has been quiet.
EmbeddedActionReadiness pageState(std::string signature, std::string step, std::string alert = "",
                                  std::int64_t invalid = 0, std::int64_t quiet = 500, bool ready = true) {
  // The initialisation is positional: the ready flag is the second member of the struct although
  // it is the last parameter here. The defaults describe a page at rest: ready, no alert, no
  // invalid field, quiet for 500 ms.
  return {std::move(signature), ready, std::move(step), std::move(alert), invalid, quiet};
}

// One scripted run of the wait. Time is passed in with each probe, so a ten-second wait is tested
// without sleeping.
struct PageChangeCase {
  std::string name;
  // The state read before the action, against which a change is judged; none when it could not be
  // read.
  std::optional<EmbeddedActionReadiness> before;
  // True when the action should lead to the next step. Such a wait runs up to 10 s and does not
  // accept a mere change in place before then; with false the cases below end by 3 s and a change
  // in place is enough.
  bool advancing;
  // The probes in order (elapsed, state read; none: no state), the last of which ends the wait.
  std::vector<std::pair<std::chrono::milliseconds, std::optional<EmbeddedActionReadiness>>> probes;
  PageChange answer;
};

// The probe times bracket the limits of the wait: the last-but-one probe falls just short of a
// limit and the last one just past it. Changing a limit in the wait means moving the probes on
// both sides.
std::vector<PageChangeCase> pageChangeCases() {
  const EmbeddedActionReadiness first = pageState("a", "step 1");
  const auto moved = PageChange{PageChange::Kind::moved};
  std::vector<PageChangeCase> cases;
  // A next step drawn 0.4, 1.5 and 3 s after Next, the page still meanwhile: the wait holds on and
  // ends once the new step has been quiet a while.
  for (const std::int64_t after : {400, 1'500, 3'000}) {
    PageChangeCase slow{"next step after " + std::to_string(after) + " ms", first, true, {}, moved};
    // These probes show the old step, quiet for 500 ms, and must not end the wait: stillness alone
    // is no answer while a next step is expected. For 1,500 ms they fall at 350, 600, 850, 1,100
    // and 1,350 ms; for 400 ms only at 350.
    for (std::int64_t at = 350; at < after; at += 250) slow.probes.emplace_back(std::chrono::milliseconds(at), first);
    slow.probes.emplace_back(std::chrono::milliseconds(after), pageState("b", "step 2", "", 0, 0));
    slow.probes.emplace_back(std::chrono::milliseconds(after + 100), pageState("b", "step 2", "", 0, 100));
    slow.probes.emplace_back(std::chrono::milliseconds(after + 160), pageState("b", "step 2", "", 0, 160));
    cases.push_back(std::move(slow));
  }
  // At 250 ms the new step has already been quiet for 200 ms, enough in the other cases, yet the
  // wait holds on; at 350 ms it answers. The least wait lies between the two.
  cases.push_back({"a change seen early is judged after the least wait", first, true,
                   {{50ms, pageState("b", "step 2", "", 0, 0)}, {250ms, pageState("b", "step 2", "", 0, 200)},
                    {350ms, pageState("b", "step 2", "", 0, 300)}},
                   moved});
  // The busy page differs from the first state and has been quiet for 2 s, but it is not ready, so
  // it counts neither as rest nor as an answer. Only the step drawn at 2,100 ms ends the wait,
  // once quiet for 200 ms.
  cases.push_back({"a busy button, then the next step", first, true,
                   {{400ms, pageState("busy", "step 1", "", 0, 400, false)},
                    {2'000ms, pageState("busy", "step 1", "", 0, 2'000, false)},
                    {2'100ms, pageState("b", "step 2", "", 0, 0)},
                    {2'300ms, pageState("b", "step 2", "", 0, 200)}},
                   moved});
  // A probe that reads no state, as while one document gives way to the next, is neither a change
  // nor a failure; the wait goes on.
  cases.push_back({"a document replaced on the way", first, true,
                   {{400ms, std::nullopt}, {900ms, pageState("b", "step 2", "", 0, 0)},
                    {1'000ms, pageState("b", "step 2", "", 0, 100)}, {1'060ms, pageState("b", "step 2", "", 0, 160)}},
                   moved});
  // The quiet time stays at 0, so waiting for rest alone would run to the deadline. The step first
  // shows at 400 ms; 0.5 s later there is still no answer, and 1 s later the move is accepted
  // without rest.
  cases.push_back({"a page that never stops drawing, on its next step", first, true,
                   {{400ms, pageState("b", "step 2", "", 0, 0)}, {900ms, pageState("b", "step 2", "", 0, 0)},
                    {1'400ms, pageState("b", "step 2", "", 0, 0)}},
                   moved});
  // An alert that was not there before the action ends the wait early, once the page is quiet, and
  // its words travel in the answer.
  cases.push_back({"the site's own error, no field marked", first, true,
                   {{1'000ms, pageState("e", "step 1", "We could not save.", 0, 0)},
                    {1'200ms, pageState("e", "step 1", "We could not save.", 0, 200)}},
                   {PageChange::Kind::pageError, "We could not save."}});
  // Marked fields take precedence over the alert: with two invalid fields the kind is validation
  // and the alert's words are not passed on as an error.
  cases.push_back({"fields marked invalid", first, true,
                   {{400ms, pageState("v", "step 1", "Errors Found", 2, 100)},
                    {560ms, pageState("v", "step 1", "Errors Found", 2, 260)}},
                   {PageChange::Kind::validation}});
  {
    PageChangeCase still{"nothing changes up to the deadline", first, true, {}, {PageChange::Kind::unchanged}};
    // Probes fall at 400, 1,600 and so on up to 8,800 ms, all without an answer; the one at
    // exactly 10,000 ms already counts as the deadline.
    for (std::int64_t at = 400; at < 10'000; at += 1'200) still.probes.emplace_back(std::chrono::milliseconds(at), first);
    still.probes.emplace_back(10'000ms, first);
    cases.push_back(std::move(still));
  }
  // The signature changes from "a" to "x" but the step stays, so although the page is at rest the
  // wait goes on in case the step still follows. At the deadline the answer is settled, not
  // unchanged, because something did change.
  cases.push_back({"a change in place that never moves the step", first, true,
                   {{400ms, pageState("x", "step 1")}, {5'000ms, pageState("x", "step 1")},
                    {10'000ms, pageState("x", "step 1")}},
                   {PageChange::Kind::settled}});
  // The alert equals the one in the state before, so at 400 ms it may be left over from an earlier
  // attempt. If it still stands at the deadline it is the best explanation and is reported instead
  // of unchanged.
  cases.push_back({"an error standing from before is the answer only at the deadline",
                   pageState("e", "step 1", "Try again later."), true,
                   {{400ms, pageState("e", "step 1", "Try again later.")}, {10'000ms, pageState("e", "step 1", "Try again later.")}},
                   {PageChange::Kind::pageError, "Try again later."}});
  // Without an expected step a change in place ends the wait, but after a longer rest than a new
  // step needs: 300 ms of quiet is too little here, 450 ms is enough.
  cases.push_back({"a field's new value at rest", first, false,
                   {{360ms, pageState("typed", "step 1", "", 0, 300)}, {510ms, pageState("typed", "step 1", "", 0, 450)}},
                   {PageChange::Kind::settled}});
  // A changed step counts as moved even when none was expected, and then the shorter rest of 200
  // ms suffices.
  cases.push_back({"an entry that opens 1.5 s after Add", first, false,
                   {{400ms, first}, {1'500ms, pageState("entry", "step 1 with entry", "", 0, 0)},
                    {1'700ms, pageState("entry", "step 1 with entry", "", 0, 200)}},
                   moved});
  cases.push_back({"an action the page ignores, up to the short deadline", first, false,
                   {{400ms, first}, {3'000ms, first}}, {PageChange::Kind::unchanged}});
  // With nothing to compare against, no change can be recognised, so a page quiet for 360 ms is
  // settled, well before the deadline.
  cases.push_back({"no state before the action: the first rest", std::nullopt, true,
                   {{400ms, pageState("a", "step 1", "", 0, 200)}, {560ms, pageState("a", "step 1", "", 0, 360)}},
                   {PageChange::Kind::settled}});
  return cases;
}

TEST(AgentRecords, PageChangeWaitAnswersWithThePagesOwnChange) {
  for (const PageChangeCase& c : pageChangeCases()) {
    // A wait remembers what it saw, such as when a change first showed, so each case needs its own
    // object and its probes in order of time.
    PageChangeWait wait(c.before, c.advancing);
    // Written as i + 1 < size() because size() - 1 would wrap round for an empty list. Every probe
    // but the last must leave the wait open, which catches an answer given too early.
    for (std::size_t i = 0; i + 1 < c.probes.size(); ++i) {
      EXPECT_EQ(wait.answer(c.probes[i].first, c.probes[i].second), std::nullopt)
          << c.name << ": answered at " << c.probes[i].first.count() << " ms";
    }
    const std::optional<PageChange> answer = wait.answer(c.probes.back().first, c.probes.back().second);
    // An assertion rather than an expectation, because the next lines dereference the answer.
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(answer->kind, c.answer.kind) << c.name;
    EXPECT_EQ(answer->error, c.answer.error) << c.name;
  }
}

// A frame's state: its controls, how long it has been quiet, whether it is ready.
EmbeddedActionReadiness frameState(std::int64_t controls, std::int64_t quiet, bool ready = true) {
  EmbeddedActionReadiness state = pageState("s", "step", "", 0, quiet, ready);
  // Set by name because pageState does not fill this member; the page-change cases leave it at its
  // default.
  state.controls = controls;
  return state;
}

// The answer has three values: true when a step is drawn, false when the deadline passed without
// one, and none to keep waiting.
TEST(AgentRecords, FramedStepWaitEndsWhenAFrameShowsItsStepAtRest) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    milliseconds elapsed;
    std::vector<EmbeddedActionReadiness> frames;
    std::optional<bool> answer;
  };
  // One frame must meet all the conditions itself: it has controls, is ready and has been quiet
  // long enough (40 ms is too short, 150 ms will do). A quiet frame with no controls is still a
  // spinner, however long it rests, but it does not hold back a drawn frame beside it. There is no
  // least wait: a step already at rest is accepted at 0 ms.
  const Case cases[] = {
      {"no frame read yet", 100ms, {}, std::nullopt},
      {"a frame still showing its spinner", 900ms, {frameState(0, 600)}, std::nullopt},
      {"controls still being drawn", 900ms, {frameState(12, 40)}, std::nullopt},
      {"controls drawn while the document still loads", 900ms, {frameState(12, 400, false)}, std::nullopt},
      {"the step drawn and at rest", 1'200ms, {frameState(12, 150)}, true},
      {"an empty frame beside the drawn one", 1'200ms, {frameState(0, 5'000), frameState(3, 300)}, true},
      {"the step drawn at once", 0ms, {frameState(5, 2'000)}, true},
      {"nothing drawn by the deadline", FramedStepWait::kDeadline, {frameState(0, 9'000)}, false},
      {"no frame to read by the deadline", FramedStepWait::kDeadline, {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(FramedStepWait::answer(c.elapsed, c.frames), c.answer) << c.name;
}

TEST(AgentRecords, AdvancingControlsAndTheirRefusal) {
  // Surrounding spaces and a trailing arrow do not matter, and "&" reads like "and".
  for (const char* label : {"Next", "  Continue ", "Save and Continue", "Save & Continue", "Review", "Next step",
                            "Continue →", "Review Application", "Proceed"}) {
    EXPECT_TRUE(advancesStep(label)) << label;
  }
  // The label is judged as a whole: "Next job" begins like "Next step" but leaves the application,
  // and submitting is not advancing.
  for (const char* label : {"Submit", "Submit application", "Add", "Back", "Apply", "Next job", "Yes"}) {
    EXPECT_FALSE(advancesStep(label)) << label;
  }
  EXPECT_STREQ(StepDidNotAdvanceError::of({PageChange::Kind::pageError, "We could not save."}, "Next").what(),
               "The employer's page did not go past “Next”; it says: “We could not save.” Check this application in "
               "Review.");
  // The 10 seconds in this text are the deadline of the advancing page-change wait, so the two
  // must change together.
  EXPECT_STREQ(StepDidNotAdvanceError::of({PageChange::Kind::unchanged}, "Save and Continue").what(),
               "The employer's page did not answer “Save and Continue” within 10 seconds. Check this application in "
               "Review.");
}

TEST(AgentRecords, WorkdayContinuationLimitGrowsOnceBusyWasSeen) {
  // One object serves all the calls and their order matters: the call that reports busy raises the
  // limit from 30 s to 120 s for those after it. Both limits are exclusive, and a refusal at 30 s
  // is not final, since the busy call at the same time is still granted.
  WorkdayContinuationWait wait;
  EXPECT_TRUE(wait.shouldWait(29'999ms, false));
  EXPECT_FALSE(wait.shouldWait(30'000ms, false));
  EXPECT_TRUE(wait.shouldWait(30'000ms, true));
  EXPECT_TRUE(wait.shouldWait(119'999ms, false)) << "the latch stays";
  EXPECT_FALSE(wait.shouldWait(120'000ms, false));
}

TEST(AgentRecords, SameRequisition) {
  const std::string apply = "https://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-1/apply";
  EXPECT_TRUE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-1/apply/applyManually"));
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-2/apply"));
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "http://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-1/apply"));
  // Two identical addresses still do not match when nothing follows "job": without a posting there
  // is no requisition to be the same.
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition("https://acme.wd5.myworkdayjobs.com/en-US/External/job",
                                                        "https://acme.wd5.myworkdayjobs.com/en-US/External/job"));
  // The segments before "job" (locale, site) belong to the requisition.
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com/fr-FR/Internal/job/Austin/Engineer_R-1/apply"));
  // The host is compared without regard to case and the path after percent-decoding, so "%5F"
  // equals "_". The "apply" before "job" is part of the site's path and must not be taken for the
  // end of the posting.
  EXPECT_TRUE(WorkdayApplicationRoute::sameRequisition(
      "https://acme.wd5.myworkdayjobs.com/apply/x/job/Austin/Engineer%5F1",
      "https://ACME.wd5.myworkdayjobs.com/apply/x/job/Austin/Engineer_1/apply/step"));
  // Port 443 is the default for https, yet written out it makes the addresses differ.
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com:443/en-US/External/job/Austin/Engineer_R-1/apply"));
  // Unlike the host, path segments keep their case: "Job" is not the "job" marker.
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com/en-US/External/Job/Austin/Engineer_R-1/apply"));
}

// Tests when a Lever page has left the selected posting.
TEST(AgentRecords, LeverLeftSelectedJob) {
  const std::string posting = "https://jobs.lever.co/acme/0b6f1c2e-3d4a-4b5c-8d9e-0f1a2b3c4d5e";
  // The flag says whether the page has left the posting. Company and posting id are compared
  // without regard to case, and the company's own list counts as having left. An address on
  // another host or one that does not parse gives false: it is no evidence of leaving.
  const std::pair<std::string, bool> cases[] = {
      {posting + "/apply", false},
      {"https://JOBS.lever.co/ACME/0B6F1C2E-3D4A-4B5C-8D9E-0F1A2B3C4D5E/apply?x=1", false},
      {"https://jobs.lever.co/acme", true},
      {"https://jobs.lever.co/acme/11111111-2222-3333-4444-555555555555", true},
      {"https://jobs.lever.co/other/0b6f1c2e-3d4a-4b5c-8d9e-0f1a2b3c4d5e", true},
      {"https://example.com/acme", false},
      {"not a url", false},
  };
  for (const auto& [current, left] : cases) {
    SCOPED_TRACE(current);
    EXPECT_EQ(LeverApplicationRoute::leftSelectedJob(posting, current), left);
  }
  // When the selected address itself is not a recognised posting (no UUID here, another host
  // below), there is nothing to have left, so the answer is false whatever page is shown.
  EXPECT_FALSE(LeverApplicationRoute::leftSelectedJob("https://jobs.lever.co/acme/not-a-uuid", "https://jobs.lever.co/x"));
  EXPECT_FALSE(LeverApplicationRoute::leftSelectedJob("https://lever.co/acme/0b6f1c2e-3d4a-4b5c-8d9e-0f1a2b3c4d5e",
                                                      "https://lever.co/acme"));
}

// Tests that the two failures a typed address meets most (a host that does not resolve, a
// certificate not trusted) read in plain words with their host, and that others keep WebKit's text.
TEST(UrlRules, LoadFailuresSayWhatHappenedToTheAddress) {
  struct Case {
    const char* domain;
    const char* message;
    const char* address;
    const char* shown;
  };
  // The error domain selects the wording and the address supplies the host, shown in lower case.
  // The last case has a certificate error but no address, so there is no host to name and the
  // original message stays.
  const Case cases[] = {
      {"g-resolver-error-quark", "Error resolving \u201cnosuchhost.invalid\u201d: Name or service not known",
       "https://nosuchhost.invalid/", "No site was found at nosuchhost.invalid. Check the address and try again."},
      {"g-tls-error-quark", "Unacceptable TLS certificate", "https://Jobs.Example.test/apply",
       "Tavix did not open jobs.example.test: the site's security certificate is not trusted."},
      {"WebKitNetworkError", "Load request cancelled", "https://jobs.example.test/", "Load request cancelled"},
      {"g-tls-error-quark", "Unacceptable TLS certificate", "", "Unacceptable TLS certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(loadFailureMessage(c.domain, c.message, c.address), c.shown);
  }
}

TEST(AgentRecords, ApprovedTargetNeedsExactlyOneUndraftedMatch) {
  PlannedField email{.id = "email", .label = "Email", .type = "text", .value = "ada@example.com"};
  // The copy keeps the label and the value and differs only in id and source, so its refusal below
  // cannot come from a wrong value.
  PlannedField drafted = email;
  drafted.id = "cover";
  drafted.source = "model draft";
  EXPECT_TRUE(ApplicationQuestionRecovery::approvedTarget("email", "ada@example.com", {email, drafted}, {}));
  EXPECT_FALSE(ApplicationQuestionRecovery::approvedTarget("email", "other@example.com", {email}, {}));
  EXPECT_FALSE(ApplicationQuestionRecovery::approvedTarget("cover", "ada@example.com", {drafted}, {}));
  // The plan still holds the requested value, but the last argument carries the user's later edit,
  // and that overrides the plan.
  EXPECT_FALSE(ApplicationQuestionRecovery::approvedTarget("email", "ada@example.com", {email},
                                                           {{"email", "edited@example.com"}}))
      << "the user's edit is the current answer";
}

}  // namespace
}  // namespace tavix
