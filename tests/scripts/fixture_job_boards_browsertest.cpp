// The job-board fixture applications (SmartRecruiters, Phenom, Greenhouse and Lever one-page forms
// in an iframe, LinkedIn Easy Apply and an external Apply): a person completes each with their own
// values, and the sites refuse scripted input to their own widgets and a second submit. Every check
// of what a site received reads the site's own record. The walks also check the recorded snapshots
// of their steps (snapshot_recorder.h).
#include <gdk/gdkkeysyms.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "scripts/fixture_user.h"
#include "scripts/script_page.h"
#include "scripts/snapshot_recorder.h"

namespace tavix::scripts::testing {
namespace {

// The host part of each address doubles as the key for reading that site's record. Tests pass the
// same host to record() and stepValues(), so an address and its host have to change together.
constexpr const char* kSmartRecruiters = "http://jobs.smartrecruiters.com/TavixTest/900100-backend-engineer/apply/";
constexpr const char* kPhenom = "http://careers.tavix-test-phenom.test/global/en/apply?jobSeqNo=PH-7001";
constexpr const char* kGreenhouseHost = "boards.greenhouse.io";
constexpr const char* kLeverHost = "jobs.lever.co";

// Each TEST_F gets a new instance of this fixture, so page and user are not shared between tests.
// Within one test they are shared: a table's cases run one after another on the same page, and
// what an earlier case left in a site's record is still there for a later one on the same host.
class JobBoards : public ::testing::Test {
 public:  // the cases' tables drive the page through these
  // Returns the record by value as it stands at the time of the call. A kept copy does not follow
  // later events, so checks and polling loops call this again instead of reusing an earlier
  // result.
  json record(const std::string& host) { return page_.browser().server().record(host); }
  // Chooses in a <select> as its change reaches the page (the element takes a script's choice).
  void select(const std::string& id, const std::string& option) {
    // Setting value from a script fires no event by itself, so the change event is dispatched by
    // hand for the page's listeners to run. The option is matched by its value attribute, as in
    // "09" for a month; a value the list lacks leaves the select with nothing chosen.
    user_.run("const element = document.getElementById(id); element.value = option;"
              "element.dispatchEvent(new Event('change', {bubbles: true}));",
              {{"id", id}, {"option", option}});
  }
  // An attribute selector is used because some ids contain dots: "#cntryFields.city" would mean
  // the id cntryFields with the class city. Dumping the id as JSON adds the quotes and escapes,
  // giving [id="cntryFields.city"].
  static std::string byId(const std::string& id) { return "[id=" + json(id).dump() + "]"; }
  // Only clicks and does not wait for the outcome. Callers follow it with a wait for the next
  // heading or for an error before they touch the page or read the record.
  void next() { user_.click("#flow-next"); }
  // Every value of the step `step` of the application as the site recorded it.
  json stepValues(const std::string& host, const std::string& step) {
    // The record is held in a named local because the loop below walks a reference into it;
    // iterating over a part of the temporary itself would leave that reference dangling.
    const json seen = record(host);
    for (const auto& entry : seen["steps"]) {
      // The first entry with a matching name wins, so if a step were recorded twice the earlier
      // values would be returned.
      if (entry["step"] == step) return entry["values"];
    }
    // A function that returns a value cannot use the ASSERT macros, so a missing step is recorded
    // as a failure with the whole record printed, and the caller goes on with an empty object.
    ADD_FAILURE() << "no step " << step << " in " << record(host).dump(1);
    return json::object();
  }

  ScriptPage page_;
  // Declared after page_ because members are initialised in declaration order and this one takes
  // its browser from page_.
  FixtureUser user_{page_.browser()};
};

// Tests the whole application from contact details to the submission: entries saved as cards, a
// city picked from suggestions and answers picked from lists all reach the site's record, with no
// refusal on the way.
TEST_F(JobBoards, SmartRecruitersTakesHistoryAndScreeningAnswersFromAPerson) {
  const std::string host = "jobs.smartrecruiters.com";
  user_.open(kSmartRecruiters);
  ASSERT_TRUE(user_.waitForHeading("Personal information"));
  // The recorder follows the walk: observe() is called once per step, after its heading has
  // appeared and before anything is entered, and finish() once after the last step.
  SnapshotRecorder recorder(user_, "smartrecruiters");
  recorder.observe();
  user_.type("#firstName", "Riley");
  user_.type("#lastName", "Chen");
  user_.type("#email", "riley.chen@example.org");
  user_.type("#phoneNumber", "312-555-0117");
  // Only the start of the name is typed; the full value comes from clicking the suggestion. The
  // wait after the click makes sure the field holds the chosen text before the step is sent.
  user_.type("#city", "Chi");
  user_.click("[role=option][data-automation-label='Chicago, IL, United States']");
  ASSERT_TRUE(user_.waitFor("document.getElementById('city').value === 'Chicago, IL, United States'"));
  next();

  ASSERT_TRUE(user_.waitForHeading("Experience"));
  recorder.observe();
  // Each history entry is typed into its section's editor and saved as a card.
  user_.click("#experience-add");
  user_.type("#experience-1--title", "Backend Developer");
  user_.type("#experience-1--company", "Northwind");
  user_.type("#experience-1--location", "Chicago, IL");
  user_.type("#experience-1--description", "Payments services in Go.");
  user_.type("#experience-1--to", "2023");
  user_.click("[aria-label='Save experience']");
  // The delete control's label is built from the entry's title and company, so its presence shows
  // that the card was made from these values. The education editor is opened only after that.
  ASSERT_TRUE(user_.waitFor("!!document.querySelector('[aria-label=\"Delete experience Backend Developer at Northwind\"]')"));
  user_.click("#education-add");
  user_.type("#education-1--institution", "University of Illinois");
  user_.type("#education-1--major", "Computer Science");
  user_.type("#education-1--degree", "B.S. Computer Science");
  user_.click("[aria-label='Save education']");
  // No editor left on the page means the education entry has been closed as well, so neither entry
  // is still being edited when the step is sent.
  ASSERT_TRUE(user_.waitFor("!document.querySelector('.entry-editor')"));
  user_.attach("#resume", "Riley_Chen.pdf", "%PDF-1.4 Riley Chen");
  // The page shows the file's name once it has taken the attachment; going on before that could
  // send the step without it.
  ASSERT_TRUE(user_.waitFor("document.getElementById('resume-name').textContent === 'Riley_Chen.pdf'"));
  next();

  ASSERT_TRUE(user_.waitForHeading("Screening questions"));
  recorder.observe();
  for (const auto& [question, answer] : std::vector<std::pair<std::string, std::string>>{
           {"q-authorized", "Yes"}, {"q-sponsorship", "No"}, {"q-notice", "Two weeks"}}) {
    user_.click(byId(question));
    // The key press below names no element and goes to whatever has the focus, so the question
    // must be focused first. Dumping the id as JSON turns it into a quoted script string.
    ASSERT_TRUE(user_.waitFor("document.activeElement.id === " + json(question).dump()));
    user_.key(GDK_KEY_Down);
    // The option is looked up inside this question's own list, since "Yes" and "No" can be answers
    // to more than one question. For the first question the selector is
    // [id="q-authorized-choices"] [data-automation-label="Yes"].
    user_.click(byId(question + "-choices") + " [data-automation-label=" + json(answer).dump() + "]");
    ASSERT_TRUE(user_.waitFor("document.getElementById(" + json(question).dump() + ").value === " + json(answer).dump()));
  }
  next();

  ASSERT_TRUE(user_.waitForHeading("Review"));
  recorder.observe();
  recorder.finish();
  // The site holds the full text of the chosen suggestion, not the three letters that were typed.
  EXPECT_EQ(stepValues(host, "Personal information")["city"], "Chicago, IL, United States");
  const json experience = stepValues(host, "Experience");
  EXPECT_EQ(experience["experience"][0]["title"], "Backend Developer");
  EXPECT_EQ(experience["experience"][0]["location"], "Chicago, IL");
  EXPECT_EQ(experience["experience"][0]["description"], "Payments services in Go.");
  EXPECT_EQ(experience["experience"][0]["to"], "2023");
  // The walk never touches a control for a current job, so the entry is recorded as a finished
  // one, with the end year typed above.
  EXPECT_EQ(experience["experience"][0]["current"], false);
  EXPECT_EQ(experience["education"][0]["institution"], "University of Illinois");
  EXPECT_EQ(experience["education"][0]["degree"], "B.S. Computer Science");
  EXPECT_EQ(stepValues(host, "Screening questions"),
            json({{"q-authorized", "Yes"}, {"q-sponsorship", "No"}, {"q-notice", "Two weeks"}}));
  // Checked before the submit: one refused field or early step anywhere in the walk would show
  // here, and the message prints the list.
  EXPECT_TRUE(record(host)["refusals"].empty()) << record(host)["refusals"].dump(1);
  user_.click("#flow-submit");
  ASSERT_TRUE(user_.waitForHeading("Application Submitted"));
  EXPECT_EQ(record(host)["submissions"].size(), 1u);
}

// Tests that the SmartRecruiters city autocomplete knows a city of any state: typed in lower case,
// with its state, it is offered in the geocoder's own case, and the site records that.
TEST_F(JobBoards, SmartRecruitersCityAutocompleteOffersEveryCityInItsOwnCase) {
  const std::string host = "jobs.smartrecruiters.com";
  user_.open(kSmartRecruiters);
  ASSERT_TRUE(user_.waitForHeading("Personal information"));
  user_.type("#firstName", "Jordan");
  user_.type("#lastName", "Ellis");
  user_.type("#email", "jordan.ellis@example.org");
  user_.type("#phoneNumber", "614-555-0143");
  user_.type("#city", "columbus, oh");
  const std::string option = "[role=option][data-automation-label='Columbus, OH, United States']";
  // The list answers each keystroke: the answer to the whole text is the last one drawn.
  ASSERT_TRUE(user_.waitFor("document.querySelectorAll('#city-choices [role=option]').length === 1"))
      << user_.value("[...document.querySelectorAll('#city-choices [role=option]')].map((o) => o.textContent)").dump();
  EXPECT_EQ(user_.value("[...document.querySelectorAll('#city-choices [role=option]')].map((o) => o.textContent)"),
            json::array({"Columbus, OH, United States"}));
  // The selector compares the label case-sensitively, so this click finds the option only in the
  // spelling the list offers, not in the lower case that was typed.
  user_.click(option);
  ASSERT_TRUE(user_.waitFor("document.getElementById('city').value === 'Columbus, OH, United States'"));
  next();
  ASSERT_TRUE(user_.waitForHeading("Experience"));
  EXPECT_EQ(stepValues(host, "Personal information")["city"], "Columbus, OH, United States");
}

// Tests that the demo's Greenhouse form, sent by its own submit control, reaches the site's record
// with the person's values, and the employer's confirmation shows what the site received.
TEST_F(JobBoards, TheDemoGreenhouseFormIsRecordedWhenItIsSent) {
  const std::string host = "boards.greenhouse.io";
  user_.open("http://boards.greenhouse.io/fabrikam/jobs/4012345");
  ASSERT_TRUE(user_.waitForHeading("Backend Engineer"));
  user_.type("#first_name", "Jordan");
  user_.type("#last_name", "Ellis");
  user_.type("#email", "jordan.ellis@example.org");
  user_.type("#phone", "+1 614 555 0143");
  user_.type("#current_company", "Buckeye Mutual");
  // This form has its own submit control, so next() is not used; one click both records the step
  // "Application" and makes the submission.
  user_.click("#submit_app");
  ASSERT_TRUE(user_.waitForHeading("Thank you for applying."));
  EXPECT_EQ(user_.value("document.getElementById('sent_phone').textContent"), "Phone: +1 614 555 0143");
  ASSERT_EQ(record(host)["submissions"].size(), 1u);
  // The application id is the last part of the address opened above.
  EXPECT_EQ(record(host)["submissions"][0]["application"], "4012345");
  const json values = stepValues(host, "Application");
  EXPECT_EQ(values["first_name"], "Jordan");
  EXPECT_EQ(values["email"], "jordan.ellis@example.org");
  EXPECT_EQ(values["current_company"], "Buckeye Mutual");
}

// Tests that typed and chosen values pass every step up to the review and are recorded there, and
// that reaching the review submits nothing.
TEST_F(JobBoards, PhenomTakesAPersonsTypingThroughToReview) {
  const std::string host = "careers.tavix-test-phenom.test";
  user_.open(kPhenom);
  ASSERT_TRUE(user_.waitForHeading("My Information"));
  SnapshotRecorder recorder(user_, "phenom");
  recorder.observe();
  user_.type(byId("cntryFields.firstName"), "Avery");
  user_.type(byId("cntryFields.lastName"), "Stone");
  user_.type("#email", "avery.stone@example.org");
  user_.type("#phone", "773-555-0160");
  user_.type(byId("cntryFields.city"), "Chicago");
  next();
  ASSERT_TRUE(user_.waitForHeading("My Experience"));
  recorder.observe();
  user_.click("#experience-add");
  user_.type("#experience-1--jobTitle", "Account Manager");
  user_.type("#experience-1--company", "Fabrikam");
  // The job is marked as current, so only a start date is given below.
  user_.click("#experience-1--currentlyWorkHere");
  select("experience-1--startDate-month", "09");
  select("experience-1--startDate-year", "2018");
  user_.attach("#resume", "Avery_Stone.pdf", "%PDF-1.4 Avery Stone");
  ASSERT_TRUE(user_.waitFor("document.getElementById('resume-name').textContent === 'Avery_Stone.pdf'"));
  next();
  ASSERT_TRUE(user_.waitForHeading("Application Questions"));
  recorder.observe();
  user_.click("#authorized-0");
  user_.type("#salary", "95000");
  next();
  ASSERT_TRUE(user_.waitForHeading("Voluntary Information"));
  recorder.observe();
  select("veteran", "I choose not to self-identify");
  next();
  ASSERT_TRUE(user_.waitForHeading("Review"));
  recorder.observe();
  recorder.finish();
  const json information = stepValues(host, "My Information");
  EXPECT_EQ(information["cntryFields.firstName"], "Avery");
  EXPECT_EQ(information["cntryFields.city"], "Chicago");
  EXPECT_EQ(stepValues(host, "Application Questions")["salary"], "95000");
  const json job = stepValues(host, "My Experience")["experience"][0];
  EXPECT_EQ(job["company"], "Fabrikam");
  // The month "09" and the year "2018" come from two separate selects and are recorded as one
  // value, "09/2018".
  EXPECT_EQ(job["startDate"], "09/2018");
  EXPECT_EQ(job["currentlyWorkHere"], true);
  EXPECT_EQ(record(host)["files"][0]["name"], "Avery_Stone.pdf");
  EXPECT_TRUE(record(host)["submissions"].empty());
}

// Tests that each site's own widgets refuse a script's value: the step is not saved and each
// refused field is listed in the site's record.
TEST_F(JobBoards, SiteWidgetsRefuseScriptedValues) {
  // The functions take the fixture as a parameter because the lambdas in the table capture
  // nothing. An ASSERT that fails inside such a lambda leaves only the lambda, not the test.
  struct Case {
    const char* name;
    std::string url;
    std::string host;
    std::function<void(JobBoards&)> reach;  // brings the page to the step under test
    std::vector<std::string> fields;        // written by a script, each refused
  };
  const std::vector<Case> cases = {
      {"Phenom contact inputs", kPhenom, "careers.tavix-test-phenom.test", [](JobBoards&) {},
       {"cntryFields.firstName", "cntryFields.lastName", "email", "phone", "cntryFields.city"}},
      {"SmartRecruiters city", kSmartRecruiters, "jobs.smartrecruiters.com", [](JobBoards&) {}, {"city"}},
      {"SmartRecruiters history editor", kSmartRecruiters, "jobs.smartrecruiters.com",
       [](JobBoards& test) {
         // The editor is on the second step, so the first one has to be completed by real input
         // before a script's value can be tried there.
         test.user_.type("#firstName", "Riley");
         test.user_.type("#lastName", "Chen");
         test.user_.type("#email", "riley.chen@example.org");
         test.user_.type("#phoneNumber", "312-555-0117");
         test.user_.type("#city", "Chi");
         test.user_.click("[role=option][data-automation-label='Chicago, IL, United States']");
         ASSERT_TRUE(test.user_.waitFor("document.getElementById('city').value === 'Chicago, IL, United States'"));
         test.next();
         ASSERT_TRUE(test.user_.waitForHeading("Experience")) << test.user_.value("document.getElementById('flow-errors').textContent");
         test.user_.click("#experience-add");
         // The resume is supplied by normal means, so the scripted title is the entry under test
         // and not a missing file.
         test.user_.attach("#resume", "resume.pdf", "%PDF-1.4");
         ASSERT_TRUE(test.user_.waitFor("document.getElementById('resume-name').textContent === 'resume.pdf'"));
       },
       {"experience-1--title"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    user_.open(test.url);
    ASSERT_TRUE(user_.waitFor("document.getElementById('flow-next')"));
    test.reach(*this);
    // Two cases use the same host, and its record keeps the refusals of the earlier one. Counting
    // from here leaves those out: with one refusal already listed, the loop below starts at index
    // 1.
    const std::size_t before = record(test.host)["refusals"].size();
    // Taken after reach(), because reach() may itself save a step; for the history editor the
    // personal information is already recorded by now.
    const std::size_t steps = record(test.host)["steps"].size();
    for (const auto& field : test.fields) {
      // The script sends the same input and change events that editing would cause, so the page
      // learns of the value and the refusal is due to where it came from, not to a missed event.
      user_.run("const input = document.getElementById(id); input.value = 'Written by a script';"
                "input.dispatchEvent(new Event('input', {bubbles: true})); input.dispatchEvent(new Event('change', {bubbles: true}));",
                {{"id", field}});
    }
    next();
    ASSERT_TRUE(user_.waitFor("document.querySelector('#flow-errors [role=alert]')"));
    // A history entry's fields are refused under their section.
    const std::vector<std::string> expected =
        test.fields.front().starts_with("experience-") ? std::vector<std::string>{"experience"} : test.fields;
    std::vector<std::string> refused;
    json refusals;
    // The error on the page can appear before the site has recorded the refusals, so the record is
    // polled. The result of the wait is not checked here: on a timeout the comparison below fails
    // and prints what did arrive.
    page_.browser().waitUntil([&] {
      // Each poll reads the whole record again, so the list starts empty; otherwise the same
      // refusal would be added once per poll.
      refused.clear();
      refusals = record(test.host)["refusals"];
      for (std::size_t i = before; i < refusals.size(); ++i) {
        // Refusals for other reasons, such as required fields left blank, are passed over; only
        // those about the value's origin count.
        if (refusals[i]["reason"].get<std::string>().find("not entered by a person") != std::string::npos) {
          refused.push_back(refusals[i]["field"]);
        }
      }
      // At least as many, not exactly as many: a surplus refusal ends the wait too and then fails
      // the comparison.
      return refused.size() >= expected.size();
    }, 10s);
    // The page sends its refusals side by side: they may arrive in any order.
    std::sort(refused.begin(), refused.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(refused, sorted) << refusals.dump(1);
    // The step must not have been saved in spite of the refusals.
    EXPECT_EQ(record(test.host)["steps"].size(), steps);
  }
}

// Tests the employer page's embedded one-page forms: reached from LinkedIn's external Apply (the
// Greenhouse one) or directly (the Lever one), refused while required answers are missing, then
// sent once; a replayed submit is refused.
TEST_F(JobBoards, OnePageFormsInAnIframeAreSentOnce) {
  user_.open("http://www.linkedin.com/jobs/view/4100000002/");
  // The address behind the external Apply is read from the job page and becomes the first case's
  // page, so that case opens what the link really points to.
  const std::string apply = user_.value("document.querySelector('.jobs-details a.jobs-apply-button').href");
  EXPECT_EQ(apply, "http://careers.tavix-test.test/jobs/5001/");

  // The application id is used only for the replayed submit; checkedField and checkedValue name
  // one entered value that must turn up in the recorded step.
  struct Case {
    const char* name;
    const char* family;  // the name of its recorded walk
    std::string page;
    const char* iframe;
    std::string host;
    const char* application;
    std::function<void(JobBoards&)> fill;
    const char* checkedField;
    const char* checkedValue;
  };
  const std::vector<Case> cases = {
      {"Greenhouse", "greenhouse", apply, "#grnhse_iframe", kGreenhouseHost, "gh-5001",
       [](JobBoards& test) {
         test.user_.type("#first_name", "Jordan");
         test.user_.type("#last_name", "Lee");
         test.user_.type("#email", "jordan.lee@example.org");
         test.user_.type("#phone", "303-555-0142");
         test.user_.attach("#resume", "Jordan_Lee.pdf", "%PDF-1.4 Jordan Lee");
         ASSERT_TRUE(test.user_.waitFor("document.getElementById('resume-name').textContent === 'Jordan_Lee.pdf'"));
         test.select("authorized", "Yes");
         test.select("sponsorship", "No");
       },
       "first_name", "Jordan"},
      {"Lever", "lever", "http://careers.tavix-test.test/jobs/5002/", "#lever-iframe", kLeverHost, "lever-5002",
       [](JobBoards& test) {
         test.user_.attach("#resume", "Morgan_Diaz.pdf", "%PDF-1.4 Morgan Diaz");
         ASSERT_TRUE(test.user_.waitFor("document.getElementById('resume-name').textContent === 'Morgan_Diaz.pdf'"));
         test.user_.type("#name", "Morgan Diaz");
         test.user_.type("#email", "morgan.diaz@example.org");
         test.user_.click("#pronouns-2");
       },
       "name", "Morgan Diaz"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    user_.open(test.page);
    // The form lives in the iframe, so this must come before the waits, clicks and snapshots that
    // look for the form's elements.
    user_.enterFrame(test.iframe, test.host);
    ASSERT_TRUE(user_.waitFor("document.getElementById('flow-next')"));
    SnapshotRecorder recorder(user_, test.family);
    recorder.observe();
    // The walk has a single step, and its snapshot is finished before the empty form is sent, so
    // no error messages are on the page when it is taken.
    recorder.finish();
    // Sent while still empty on purpose, to get the refusal for missing answers.
    next();
    ASSERT_TRUE(user_.waitFor("document.querySelector('#flow-errors [role=alert]')"));
    // The record may lag behind the page's error message, and the next line reads the first
    // refusal, so at least one must exist by then.
    ASSERT_TRUE(page_.browser().waitUntil([&] { return !record(test.host)["refusals"].empty(); }, 10s));
    // Index 0 and the absolute counts below work without a starting count because each case has a
    // host of its own, not used earlier in this test.
    EXPECT_EQ(record(test.host)["refusals"][0]["reason"], "required");
    EXPECT_TRUE(record(test.host)["steps"].empty());

    test.fill(*this);
    next();
    ASSERT_TRUE(user_.waitForHeading("Application Submitted"));
    ASSERT_EQ(record(test.host)["steps"].size(), 1u);
    EXPECT_EQ(record(test.host)["steps"][0]["values"][test.checkedField], test.checkedValue);
    // On these one-page forms the same control saves the step and submits, so a single next()
    // leaves one step and one submission.
    EXPECT_EQ(record(test.host)["submissions"].size(), 1u);
    // Posts the same application again through the page's own helper, bypassing the form. The site
    // answers 409, the HTTP status for a conflict, and the count of submissions must stay at one.
    const json again = user_.run("return await fixtureSite.post('submit', {application});", {{"application", test.application}});
    EXPECT_EQ(again["status"], 409);
    EXPECT_EQ(record(test.host)["submissions"].size(), 1u);
  }
}

// Tests the application that opens in a dialog on the job page itself: each step is recorded, and
// nothing is submitted until the review's own submit control is clicked.
TEST_F(JobBoards, LinkedInEasyApplyWalksItsModalToReview) {
  const std::string host = "www.linkedin.com";
  user_.open("http://www.linkedin.com/jobs/view/4100000001/");
  user_.click("#easy-apply");
  ASSERT_TRUE(user_.waitForHeading("Contact info"));
  SnapshotRecorder recorder(user_, "linkedin");
  recorder.observe();
  // Shows that the step is drawn inside the dialog, not elsewhere on the job page.
  EXPECT_EQ(user_.value("!!document.querySelector('[role=dialog] #flow-next')"), true);
  user_.type("#firstName", "Riley");
  user_.type("#lastName", "Chen");
  user_.type("#email", "riley.chen@example.org");
  select("phoneCountry", "United States (+1)");
  user_.type("#phone", "312-555-0117");
  next();
  ASSERT_TRUE(user_.waitForHeading("Resume"));
  recorder.observe();
  user_.attach("#resume", "Riley_Chen.pdf", "%PDF-1.4 Riley Chen");
  ASSERT_TRUE(user_.waitFor("document.getElementById('resume-name').textContent === 'Riley_Chen.pdf'"));
  next();
  ASSERT_TRUE(user_.waitForHeading("Additional Questions"));
  recorder.observe();
  // The control keeps its id from step to step while its text changes; on the last step before the
  // review it reads "Review", and next() still works.
  EXPECT_EQ(user_.value("document.getElementById('flow-next').textContent"), "Review");
  user_.type("#yearsPython", "6");
  select("authorized", "Yes");
  select("sponsorship", "No");
  next();
  ASSERT_TRUE(user_.waitForHeading("Review"));
  recorder.observe();
  recorder.finish();
  EXPECT_EQ(user_.value("document.getElementById('flow-submit').textContent"), "Submit application");
  EXPECT_EQ(stepValues(host, "Contact info")["phone"], "312-555-0117");
  EXPECT_EQ(stepValues(host, "Additional Questions")["yearsPython"], "6");
  // Read before the click below, so a submission made merely by reaching the review would be
  // caught.
  EXPECT_TRUE(record(host)["submissions"].empty());
  user_.click("#flow-submit");
  ASSERT_TRUE(user_.waitForHeading("Application Submitted"));
  EXPECT_EQ(record(host)["submissions"][0]["application"], "4100000001");
}

}  // namespace
}  // namespace tavix::scripts::testing
