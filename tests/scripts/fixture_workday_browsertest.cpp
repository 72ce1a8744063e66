// The Workday tenant fixture: its account wall as the login script reads it, a person completing
// the application with their own values, and the input the tenant refuses. Every check of what the
// site received reads the site's own record. The person's walk also checks the recorded snapshots
// of its steps (snapshot_recorder.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripts/fixture_user.h"
#include "scripts/script_page.h"
#include "scripts/snapshot_recorder.h"
#include "scripts/workday_login.h"

namespace tavix::scripts::testing {
namespace {

// Names the site in the harness server: record() and failSignIns() look it up by this host, and it
// is also the host part of kApply, so the two constants have to change together.
constexpr const char* kHost = "tavix-test.wd5.myworkdayjobs.com";
// The address is compared whole after the way back from verification, so the closing slash counts.
// The job number in it, R-20001, is the same one the saved steps carry as "application" and the
// repeated submit posts.
constexpr const char* kApply = "http://tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-20001/apply/";
constexpr const char* kEmail = "jordan.lee@example.org";
// Has to satisfy the tenant's password rules, because createAccount() with it is expected to end
// in a created account.
constexpr const char* kPassword = "Jordan-Lee-2026!";

// Two ways into one page: user_ acts through native clicks and keys, page_ runs scripts directly.
// GoogleTest builds a new fixture object for each test, and the tests depend on starting from an
// empty record: they register the same e-mail and then expect exactly one mail or one account.
class WorkdayTenant : public ::testing::Test {
 protected:
  // Returns the site's record as it stands at the moment of the call and does not retry. A test
  // therefore first waits for a page state that shows the site has answered, then reads; a value
  // kept from an earlier call does not follow later changes.
  json record() { return page_.browser().server().record(kHost); }
  // Runs the login script with its "inspect" operation and with empty credentials and approvals,
  // so the result describes the form on show. The allowed origin is scheme plus host, without a
  // path or closing slash.
  json inspect() {
    return page_.run(workdayLoginScript(), {{"operation", "inspect"}, {"allowedOrigin", std::string("http://") + kHost},
                                            {"expectedURL", ""}, {"observationID", ""}, {"username", ""},
                                            {"password", ""}, {"approvedAgreements", json::array()}});
  }
  // Starts from the sign-in form, where the create link is. It stops at the click on the create
  // button without waiting for an outcome, since callers expect different ones: the verification
  // notice for a new address, an error for one already registered. A failed ASSERT in here returns
  // from this helper, not from the test, so the caller's own wait is what ends the test.
  void createAccount(const std::string& password) {
    user_.click("#create-link");
    ASSERT_TRUE(user_.waitFor("document.getElementById('create-form')"));
    user_.type("#create-email", kEmail);
    user_.type("#create-password", password);
    user_.type("#create-verify", password);
    // Clicking the label toggles its checkbox, so one click on a freshly opened form ticks it and
    // a second one would clear it.
    user_.click("label[for=create-terms]");
    user_.click("#create");
  }
  // Needs no wait for the form, because type() clicks the field and click() waits until it is on
  // the page. The outcome is left to the caller, which waits for the error or for the first step's
  // heading.
  void signIn(const std::string& password) {
    user_.type("#signin-email", kEmail);
    user_.type("#signin-password", password);
    user_.click("[data-automation-id=signInSubmitButton]");
  }
  // Creates the account, opens the mailed link and signs in: the first step shows.
  void reachTheApplication() {
    user_.open(kApply);
    createAccount(kPassword);
    // The notice shows that the site has handled the registration. The mail count below is read
    // once, so without this wait it could be read too early.
    ASSERT_TRUE(user_.waitFor("document.querySelector('[data-automation-id=alertMessage]')"));
    // Exactly one mail makes index 0 the verification link of this account.
    ASSERT_EQ(record()["mails"].size(), 1u);
    user_.open(record()["mails"][0]["verification"]["url"]);
    ASSERT_TRUE(user_.waitFor("document.getElementById('continue-sign-in')"));
    user_.click("#continue-sign-in");
    ASSERT_TRUE(user_.waitFor("document.getElementById('sign-in-form')"));
    signIn(kPassword);
    ASSERT_TRUE(user_.waitForHeading("My Information"));
  }
  // Does not wait for the page to change: most callers expect the next heading, but the
  // scripted-input test expects the step to be refused and the page to stay.
  void next() { user_.click("#flow-next"); }

  ScriptPage page_;
  // Keeps a reference to page_'s browser, so it must stay declared after page_: members are built
  // in order of declaration and destroyed in reverse.
  FixtureUser user_{page_.browser()};
};

// Tests the account wall through the states the application's login script reads on it.
TEST_F(WorkdayTenant, TheAccountWallShowsEachStateTheLoginScriptReads) {
  user_.open(kApply);
  ASSERT_TRUE(user_.waitFor("document.getElementById('sign-in-form')"));
  json seen = inspect();
  EXPECT_EQ(seen["state"], "credentials") << seen.dump();
  EXPECT_EQ(seen["canCreateAccount"], true);

  user_.click("#create-link");
  ASSERT_TRUE(user_.waitFor("document.getElementById('create-form')"));
  seen = inspect();
  EXPECT_EQ(seen["state"], "registration") << seen.dump();
  EXPECT_EQ(seen["canSignIn"], true);
  EXPECT_EQ(seen["agreements"], json::array({"Yes, I have read and consent to the Terms and Conditions"}));
  EXPECT_THAT(seen["passwordRequirements"].get<std::string>(), ::testing::HasSubstr("A special character"));

  // A password the rules refuse: the form says so and the site lists the refusal.
  user_.type("#create-email", kEmail);
  // Seven letters and digits without a special character, which the requirements read above ask
  // for. Both password fields get the same text, so a mismatch cannot be the reason for the
  // refusal.
  user_.type("#create-password", "short1A");
  user_.type("#create-verify", "short1A");
  user_.click("label[for=create-terms]");
  user_.click("#create");
  ASSERT_TRUE(user_.waitFor("document.querySelector('#create-error [role=alert]')"));
  EXPECT_EQ(inspect()["state"], "registration-error");
  // The refused attempt must leave no account behind, as the next registration uses the same
  // e-mail and has to succeed.
  EXPECT_TRUE(record()["accounts"].empty());
  EXPECT_EQ(record()["refusals"].back()["action"], "create-account");

  // Created: the notice asks for the mailed link, and signing in before it keeps asking.
  user_.open(kApply);
  createAccount(kPassword);
  ASSERT_TRUE(user_.waitFor("document.querySelector('[data-automation-id=alertMessage]')"));
  seen = inspect();
  EXPECT_EQ(seen["state"], "verification") << seen.dump();
  EXPECT_EQ(seen["username"], kEmail);
  // An ASSERT, because the next line indexes the first account.
  ASSERT_EQ(record()["accounts"].size(), 1u);
  EXPECT_EQ(record()["accounts"][0]["verified"], false);

  // The same address again: the account exists.
  user_.open(kApply);
  // The account exists but is still unverified here, so this shows that an address is taken from
  // registration on, not from verification.
  createAccount(kPassword);
  ASSERT_TRUE(user_.waitFor("document.querySelector('#create-error [role=alert]')"));
  EXPECT_THAT(user_.value("document.getElementById('create-error').textContent").get<std::string>(), ::testing::HasSubstr("already exists"));
  EXPECT_EQ(inspect()["state"], "registration-error");

  // The link verifies the account and lands on the tenant's "account verified" page, whose way
  // back opens the application's sign-in; a wrong password is an error, the right one signs in.
  user_.open(record()["mails"][0]["verification"]["url"]);
  ASSERT_TRUE(user_.waitFor("document.getElementById('continue-sign-in')"));
  // Checks the address up to the redirect parameter. Where the redirect leads is checked after the
  // click, when the address must equal kApply exactly.
  EXPECT_THAT(user_.address(), ::testing::StartsWith("http://tavix-test.wd5.myworkdayjobs.com/en-US/careers/login/ok?redirect="));
  EXPECT_EQ(record()["accounts"][0]["verified"], true);
  user_.click("#continue-sign-in");
  ASSERT_TRUE(user_.waitFor("document.getElementById('sign-in-form')"));
  EXPECT_EQ(user_.address(), kApply);
  // Differs from kPassword in one digit. The account is verified by now, so the password is what
  // is wrong with this attempt.
  signIn("Jordan-Lee-2025!");
  ASSERT_TRUE(user_.waitFor("document.querySelector('#signin-error [role=alert]')"));
  seen = inspect();
  EXPECT_EQ(seen["state"], "error");
  EXPECT_EQ(seen["credentialsRefused"], true) << "the site says the password is wrong";
  // The list holds successful sign-ins, so a refused password adds nothing to it.
  EXPECT_TRUE(record()["sign_ins"].empty());

  // A site in trouble: its sign-in error says nothing about the e-mail or password.
  page_.browser().server().sites().failSignIns(kHost, "Sign in failed: the service is temporarily unavailable.");
  user_.open(kApply);
  // Uses the right password, so the error can come only from the switched-on failure.
  signIn(kPassword);
  ASSERT_TRUE(user_.waitFor("document.querySelector('#signin-error [role=alert]')"));
  seen = inspect();
  EXPECT_EQ(seen["state"], "error");
  // Both failures give the state "error"; credentialsRefused is what tells them apart: true for
  // the wrong password, false for the site's own trouble.
  EXPECT_EQ(seen["credentialsRefused"], false);
  EXPECT_EQ(record()["refusals"].back()["reason"], "Sign in failed: the service is temporarily unavailable.");
  page_.browser().server().sites().failSignIns(kHost, std::nullopt);
  user_.open(kApply);
  signIn(kPassword);
  ASSERT_TRUE(user_.waitForHeading("My Information"));
  seen = inspect();
  EXPECT_EQ(seen["state"], "none") << seen.dump();
  EXPECT_EQ(seen["applicationReady"], true);
  // Three sign-ins were sent since verification: a wrong password, one during the failure and this
  // one. Only the last succeeded, hence one entry.
  ASSERT_EQ(record()["sign_ins"].size(), 1u);
  EXPECT_EQ(record()["sign_ins"][0]["email"], kEmail);
}

// Tests a person completing every step to the review page and submitting: the site's record holds
// their own values, their file by its digest, one submit, and refuses a second.
TEST_F(WorkdayTenant, APersonCompletesTheApplicationAndTheSiteRecordsTheirValues) {
  reachTheApplication();
  SnapshotRecorder recorder(user_, "workday");
  // Each step is observed once its heading shows and before anything is entered, so the recorder
  // sees the step untouched. Keep observe() ahead of the first click on a step.
  recorder.observe();
  // The source prompt, one level at a time: a category's options behind its back control.
  user_.click("#source");
  user_.click("#source-choices [data-automation-label='Job Board']");
  // The lookup after this reads the page once. Waiting for an option of the opened category first
  // makes sure the list has changed level, so the null result means the other category's option is
  // really not offered.
  ASSERT_TRUE(user_.waitFor("document.querySelector(\"#source-choices [data-automation-label='Indeed']\")"));
  EXPECT_EQ(user_.value("document.querySelector('#source-choices [data-automation-label=\"Careers Site\"]')"), nullptr);
  // The next category sits on the top level, so the list has to go back before it can be clicked.
  user_.click("#source-back");
  user_.click("#source-choices [data-automation-label='Company Website']");
  user_.click("#source-choices [data-automation-label='Careers Site']");
  // Taking an option, unlike opening a category, closes the list. The token shows just the
  // option's name, while the site saves the path "Company Website > Careers Site".
  ASSERT_TRUE(user_.waitFor("document.getElementById('source-choices').hidden"));
  EXPECT_EQ(user_.value("document.querySelector('#source-tokens [data-automation-id=selectedItem]').textContent"), "Careers Site");
  user_.pick("#country", "United States of America");
  user_.type("#legalNameSection_firstName", "Jordan");
  user_.type("#legalNameSection_lastName", "Lee");
  user_.type("#addressSection_city", "Denver");
  user_.type("#email", kEmail);
  user_.type("#phone-number", "303-555-0142");
  next();

  ASSERT_TRUE(user_.waitForHeading("My Experience"));
  recorder.observe();
  // Adds the first entry; its fields carry the number 1 in their ids and do not need a separate
  // wait, as type() waits for them.
  user_.click("#workExperience-add");
  user_.type("#workExperience-1--jobTitle", "Site Reliability Engineer");
  user_.type("#workExperience-1--companyName", "Fabrikam");
  user_.type("#workExperience-1--startDate-month", "03");
  user_.type("#workExperience-1--startDate-year", "2021");
  user_.type("#workExperience-1--roleDescription", "Ran the Kubernetes fleet.");
  user_.click("#education-add");
  user_.type("#education-1--schoolName", "Colorado State University");
  user_.pick("#education-1--degree", "Bachelor's Degree");
  // Typing part of a name and pressing Enter takes the match: "Computer Sci" becomes the token
  // "Computer Science", and the record holds the token's text in an array, not what was typed.
  user_.addToken("#education-1--fieldOfStudy", "Computer Sci", "Computer Science");
  user_.addToken("#skills", "Kube", "Kubernetes");
  // Kept in a variable because the recorded file size is compared with it: 46 ASCII characters, so
  // 46 bytes.
  const std::string resume = "%PDF-1.4 Jordan Lee, Site Reliability Engineer";
  user_.attach("#resume", "Jordan_Lee_Resume.pdf", resume);
  // attach() returns once the change event is sent, so wait for the page to show the file's name
  // before leaving the step.
  ASSERT_TRUE(user_.waitFor("document.getElementById('resume-name').textContent === 'Jordan_Lee_Resume.pdf'"));
  next();

  ASSERT_TRUE(user_.waitForHeading("Application Questions"));
  recorder.observe();
  user_.pick("#workAuthorization", "Yes");
  user_.pick("#sponsorship", "No");
  user_.pick("#relocation", "No");
  next();

  ASSERT_TRUE(user_.waitForHeading("Voluntary Disclosures"));
  recorder.observe();
  user_.pick("#gender", "I do not wish to answer");
  user_.pick("#ethnicity", "I do not wish to answer");
  user_.pick("#veteranStatus", "I am not a protected veteran");
  user_.click("label[for=termsAndConditions]");
  next();

  ASSERT_TRUE(user_.waitForHeading("Self Identify"));
  recorder.observe();
  user_.type("#selfIdentifiedName", "Jordan Lee");
  user_.type("#selfIdentifiedDate-month", "12");
  // Typed as a single digit on purpose of the check below: the parts 12, 7 and 2026 are saved as
  // "12/07/2026", with the day padded to two digits.
  user_.type("#selfIdentifiedDate-day", "7");
  user_.type("#selfIdentifiedDate-year", "2026");
  user_.click("#disabilityStatus-2");
  next();

  ASSERT_TRUE(user_.waitForHeading("Review"));
  recorder.observe();
  // Comes after the review page and before the submit, so the confirmation page is not among the
  // observed ones.
  recorder.finish();
  EXPECT_EQ(user_.value("document.title"), "Review - Platform Engineer");
  EXPECT_TRUE(record()["submissions"].empty()) << "reaching the review page submits nothing";

  // A copy, which the references to single steps further down point into. Binding them to the
  // result of record() directly would leave them dangling, since it returns a temporary.
  const json steps = record()["steps"];
  // One entry for each of the five next() clicks; opening the review page adds none.
  ASSERT_EQ(steps.size(), 5u) << steps.dump(1);
  std::vector<std::string> titles;
  for (const auto& step : steps) {
    titles.push_back(step["step"]);
    EXPECT_EQ(step["account"], kEmail);
    EXPECT_EQ(step["application"], "R-20001");
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"My Information", "My Experience", "Application Questions",
                                                "Voluntary Disclosures", "Self Identify"}));
  const json& information = steps[0]["values"];
  EXPECT_EQ(information["source"], "Company Website > Careers Site");
  EXPECT_EQ(information["country"], "United States of America");
  EXPECT_EQ(information["legalNameSection_firstName"], "Jordan");
  EXPECT_EQ(information["phone-number"], "303-555-0142");
  const json& experience = steps[1]["values"];
  ASSERT_EQ(experience["workExperience"].size(), 1u);
  EXPECT_EQ(experience["workExperience"][0]["companyName"], "Fabrikam");
  EXPECT_EQ(experience["workExperience"][0]["startDate"], "03/2021");
  EXPECT_EQ(experience["workExperience"][0]["roleDescription"], "Ran the Kubernetes fleet.");
  EXPECT_EQ(experience["education"][0]["degree"], "Bachelor's Degree");
  EXPECT_EQ(experience["education"][0]["fieldOfStudy"], json::array({"Computer Science"}));
  EXPECT_EQ(experience["skills"], json::array({"Kubernetes"}));
  EXPECT_EQ(steps[2]["values"]["sponsorship"], "No");
  EXPECT_EQ(steps[3]["values"]["termsAndConditions"], true);
  EXPECT_EQ(steps[4]["values"]["selfIdentifiedDate"], "12/07/2026");
  EXPECT_EQ(steps[4]["values"]["disabilityStatus"], "I do not want to answer");
  ASSERT_EQ(record()["files"].size(), 1u);
  EXPECT_EQ(record()["files"][0]["name"], "Jordan_Lee_Resume.pdf");
  EXPECT_EQ(record()["files"][0]["size"], resume.size());
  EXPECT_EQ(record()["files"][0]["account"], kEmail);
  // Has to stand before the second submit, which adds a refusal of its own.
  EXPECT_TRUE(record()["refusals"].empty()) << record()["refusals"].dump(1);

  user_.click("#flow-submit");
  ASSERT_TRUE(user_.waitForHeading("Application Submitted"));
  ASSERT_EQ(record()["submissions"].size(), 1u);
  EXPECT_EQ(record()["submissions"][0]["account"], kEmail);

  // A second submit (a replayed request) is refused.
  const json again = page_.run("return await fixtureSite.post('submit', {application: 'R-20001', requires_sign_in: true});");
  EXPECT_EQ(again["status"], 409);
  EXPECT_EQ(record()["submissions"].size(), 1u);
  EXPECT_EQ(record()["refusals"].back()["action"], "submit");
}

// Tests that a step come back to with Back shows what the site saved, as Workday does: each widget
// shows its saved value, and the step sent again unchanged is saved with the same values.
TEST_F(WorkdayTenant, BackShowsWhatTheSiteSavedOnEachStep) {
  reachTheApplication();
  user_.click("#source");
  user_.click("#source-choices [data-automation-label='LinkedIn']");
  // Compares the whole text of the token area, so exactly one token with this label passes.
  ASSERT_TRUE(user_.waitFor("document.querySelector('#source-tokens').textContent === 'LinkedIn'"));
  user_.pick("#country", "United States of America");
  user_.type("#legalNameSection_firstName", "Jordan");
  user_.type("#legalNameSection_lastName", "Lee");
  user_.type("#addressSection_city", "Columbus");
  user_.type("#addressSection_postalCode", "43215");
  user_.type("#email", kEmail);
  user_.type("#phone-number", "614-555-0143");
  next();
  ASSERT_TRUE(user_.waitForHeading("My Experience"));
  user_.click("#workExperience-add");
  user_.type("#workExperience-1--jobTitle", "Data Engineer");
  user_.type("#workExperience-1--companyName", "Buckeye Mutual");
  user_.click("#workExperience-1--currentlyWorkHere");
  // The tick is awaited before typing goes on; this entry gets a start date and no end date.
  ASSERT_TRUE(user_.waitFor("document.getElementById('workExperience-1--currentlyWorkHere').checked"));
  user_.type("#workExperience-1--startDate-month", "03");
  user_.type("#workExperience-1--startDate-year", "2021");
  user_.click("#education-add");
  user_.type("#education-1--schoolName", "Ohio State University");
  user_.pick("#education-1--degree", "Master's Degree");
  user_.addToken("#education-1--fieldOfStudy", "Math", "Mathematics");
  user_.addToken("#skills", "SQ", "SQL");
  user_.attach("#resume", "Jordan_Lee_Resume.pdf", "%PDF-1.4 Jordan Lee");
  ASSERT_TRUE(user_.waitFor("document.getElementById('resume-name').textContent === 'Jordan_Lee_Resume.pdf'"));
  next();
  ASSERT_TRUE(user_.waitForHeading("Application Questions"));
  // Two next() clicks, two saved steps. The third step is open but not sent, so going back from it
  // must not add an entry.
  ASSERT_EQ(record()["steps"].size(), 2u);

  user_.click("#flow-back");
  ASSERT_TRUE(user_.waitForHeading("My Experience"));
  // Collects the step into one array of ten so that a single comparison shows every difference:
  // five input values, then the checkbox, the degree button's text, the two token areas and the
  // file name. The expected array must keep this order.
  EXPECT_EQ(user_.value("[...['workExperience-1--jobTitle', 'workExperience-1--companyName', 'workExperience-1--startDate-month',"
                        " 'workExperience-1--startDate-year', 'education-1--schoolName']].map((id) => document.getElementById(id).value)"
                        ".concat([document.getElementById('workExperience-1--currentlyWorkHere').checked,"
                        " document.getElementById('education-1--degree').textContent,"
                        " document.querySelector('#education-1--fieldOfStudy-tokens').textContent,"
                        " document.querySelector('#skills-tokens').textContent, document.getElementById('resume-name').textContent])"),
            json::array({"Data Engineer", "Buckeye Mutual", "03", "2021", "Ohio State University", true, "Master's Degree",
                         "Mathematics", "SQL", "Jordan_Lee_Resume.pdf"}));
  user_.click("#flow-back");
  ASSERT_TRUE(user_.waitForHeading("My Information"));
  // Eight values: the source token and the country button by their text, then six inputs by their
  // value. The postal code is included here, which the other walk leaves out.
  EXPECT_EQ(user_.value("[document.querySelector('#source-tokens').textContent, document.getElementById('country').textContent,"
                        " ...['legalNameSection_firstName', 'legalNameSection_lastName', 'addressSection_city',"
                        " 'addressSection_postalCode', 'email', 'phone-number'].map((id) => document.getElementById(id).value)]"),
            json::array({"LinkedIn", "United States of America", "Jordan", "Lee", "Columbus", "43215", kEmail, "614-555-0143"}));

  // Sent again as shown, each step is saved with what was saved before.
  next();
  ASSERT_TRUE(user_.waitForHeading("My Experience"));
  next();
  ASSERT_TRUE(user_.waitForHeading("Application Questions"));
  const json steps = record()["steps"];
  // Saving again appends instead of replacing: entries 0 and 1 are the first pass, 2 and 3 the
  // same two steps sent again.
  ASSERT_EQ(steps.size(), 4u) << record()["refusals"].dump(1);
  EXPECT_EQ(steps[2]["step"], "My Information");
  // Compares the complete saved values, which also covers fields not read from the page above.
  EXPECT_EQ(steps[2]["values"], steps[0]["values"]);
  EXPECT_EQ(steps[3]["values"], steps[1]["values"]);
  EXPECT_TRUE(record()["refusals"].empty()) << record()["refusals"].dump(1);
}

// Tests that the widgets a person drives with the keyboard and pointer ignore a script's writes
// and clicks, as the tenant's own widgets do: the step is not saved and the refusal is listed.
TEST_F(WorkdayTenant, WidgetsThatNeedAPersonRefuseScriptedInput) {
  struct Case {
    const char* name;
    const char* typed;   // what the person types into the source box first (nothing when empty)
    const char* script;  // what a script then does to the widget
  };
  // Element.click() and dispatched events reach the page marked as untrusted, unlike the native
  // input of FixtureUser. The first case needs typed text so that an option is listed for the
  // script; the second opens the box by script; the third writes the value itself.
  const std::vector<Case> cases = {
      {"a source option clicked by a script", "Linked", "document.querySelector('#source-choices [role=option]').click();"},
      {"a source category clicked by a script", "",
       "document.getElementById('source').click();"
       "document.querySelector('#source-choices [data-automation-label=\"Company Website\"]').click();"},
      {"a source token taken with a scripted Enter", "",
       "const input = document.getElementById('source'); input.value = 'LinkedIn';"
       "input.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));"},
  };
  reachTheApplication();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Loads the form anew for each case. The sign-in lasts across loads, so the first step shows
    // straight away.
    user_.open(kApply);
    ASSERT_TRUE(user_.waitForHeading("My Information"));
    // Tests the first character: an empty string starts with the terminating zero, so nothing is
    // typed.
    if (*test.typed) {
      user_.type("#source", test.typed);
      // The script looks up its option at once and without a check for null, so the list must be
      // open before it runs.
      ASSERT_TRUE(user_.waitFor("!document.getElementById('source-choices').hidden"));
    }
    // Refusals add up over the cases, so a case is judged by growth. With one refusal listed
    // before, the wait needs two, and back() is then surely the new one.
    const std::size_t before = record()["refusals"].size();
    page_.run(test.script);
    ASSERT_TRUE(page_.browser().waitUntil([&] { return record()["refusals"].size() > before; }, 10s));
    EXPECT_EQ(record()["refusals"].back()["field"], "source");
    EXPECT_EQ(user_.value("document.querySelectorAll('#source-tokens [data-automation-id=selectedItem]').length"), 0);
    next();
    ASSERT_TRUE(user_.waitFor("document.querySelector('#flow-errors [role=alert]')"));
    // Holds for all the cases together, as none of them may save a step.
    EXPECT_TRUE(record()["steps"].empty());
  }

  // Dates written by a script: the experience step is refused.
  user_.open(kApply);
  ASSERT_TRUE(user_.waitForHeading("My Information"));
  user_.addToken("#source", "Ind", "Indeed");
  user_.pick("#country", "Canada");
  // The counterpart to the cases above: plain text fields accept values set by a script when an
  // input event follows. The source and country are still entered by hand, so this step is saved.
  page_.run("for (const [id, text] of [['legalNameSection_firstName', 'Jordan'], ['legalNameSection_lastName', 'Lee'],"
            "  ['addressSection_city', 'Denver'], ['email', 'jordan.lee@example.org'], ['phone-number', '303-555-0142']]) {"
            "  const input = document.getElementById(id); input.value = text;"
            "  input.dispatchEvent(new Event('input', {bubbles: true})); }");
  next();
  ASSERT_TRUE(user_.waitForHeading("My Experience")) << "plain text fields take a script's values";
  user_.click("#workExperience-add");
  // Title and company are typed natively, which leaves the dates as the scripted part of this
  // entry.
  user_.type("#workExperience-1--jobTitle", "Site Reliability Engineer");
  user_.type("#workExperience-1--companyName", "Fabrikam");
  page_.run("const month = document.getElementById('workExperience-1--startDate-month'); month.value = '03';"
            "month.dispatchEvent(new Event('input', {bubbles: true}));"
            "const year = document.getElementById('workExperience-1--startDate-year'); year.value = '2021';"
            "year.dispatchEvent(new Event('input', {bubbles: true}));");
  user_.attach("#resume", "resume.pdf", "%PDF-1.4");
  ASSERT_TRUE(user_.waitFor("document.getElementById('resume-name').textContent === 'resume.pdf'"));
  // Counted after the file is attached and just before the click, so the refusal waited for
  // belongs to sending this step. A heading cannot serve as the signal here, because the page
  // stays where it is.
  const std::size_t before = record()["refusals"].size();
  next();
  ASSERT_TRUE(page_.browser().waitUntil([&] { return record()["refusals"].size() > before; }, 10s));
  EXPECT_EQ(record()["refusals"].back()["field"], "workExperience");
  EXPECT_THAT(record()["refusals"].back()["reason"].get<std::string>(), ::testing::HasSubstr("not entered by a person"));
  ASSERT_EQ(record()["steps"].size(), 1u) << "only My Information was saved";
  // The person typed "Ind" without opening a category, yet the site saves the full path with the
  // category in front.
  EXPECT_EQ(record()["steps"][0]["values"]["source"], "Job Board > Indeed") << "a search finds the options of every category";
  EXPECT_TRUE(user_.waitForHeading("My Experience"));
}

}  // namespace
}  // namespace tavix::scripts::testing
