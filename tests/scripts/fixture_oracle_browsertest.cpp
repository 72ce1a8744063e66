// The Oracle fixture application: the e-mail step and the e-mailed code step as the application's
// entry script reads them, a person completing the application, and the codes and picker input
// the site refuses. Every check of what the site received reads the site's own record. The
// person's walk also checks the recorded snapshots of its steps (snapshot_recorder.h).
#include <gdk/gdkkeysyms.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "scripts/fill_script.h"
#include "scripts/fixture_user.h"
#include "scripts/oracle_entry.h"
#include "scripts/script_page.h"
#include "scripts/snapshot_recorder.h"
#include "support/test_support/case_name.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kHost = "tavix-test.fa.us2.oraclecloud.com";
constexpr const char* kJob = "https://tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/2/";
constexpr const char* kEmail = "sam.ortiz@example.org";

class OracleApplication : public ::testing::Test {
 public:  // the cases' tables drive the page through these
  OracleApplication() { page_.browser().trustFixtureHost(kHost); }
  json record() { return page_.browser().server().record(kHost); }
  std::string stage() {
    return page_.run(oracleEntryScript(), {{"operation", "inspect"}, {"observationID", ""}, {"expectedURL", ""},
                                           {"email", ""}, {"allowTerms", false}, {"code", ""}})["stage"];
  }
  std::string newestCode() { return record()["mails"].back()["verification"]["code"]; }
  // The e-mail step done: the code step shows and one code was mailed.
  void enterEmail(const std::string& email = kEmail) {
    user_.open(std::string(kJob) + "apply/email/");
    user_.type("#email", email);
    user_.click("label[for=terms]");
    user_.click("#next");
    ASSERT_TRUE(user_.waitFor("document.getElementById('pin')"));
  }
  void enterCode(const std::string& code) {
    user_.type("#pin", code);
    user_.click("#verify");
  }
  // Types `typed` into the location picker `field` and clicks the one row its catalogue answers,
  // `option`. The whole text lands first: on a busy machine the catalogue can answer a prefix with
  // that one row before the last keys land, and those keys would go into the input after the click.
  void choose(const std::string& field, const std::string& typed, const std::string& option) {
    const std::string input = "document.getElementById('" + field + "')";
    const std::string rows = "document.querySelectorAll('#" + field + "-results td')";
    user_.type("#" + field, typed);
    ASSERT_TRUE(user_.waitFor(input + ".value === " + json(typed).dump()));
    ASSERT_TRUE(user_.waitFor(rows + ".length === 1 && " + rows + "[0].textContent === " + json(option).dump()));
    user_.click("#" + field + "-results td");
    ASSERT_TRUE(user_.waitFor(input + ".value === " + json(option).dump() + " && " + input +
                              ".getAttribute('aria-expanded') === 'false'"));
  }

  // Types `typed` into the picker `field` and clicks its row `option` among those the catalogue answers.
  void chooseAmong(const std::string& field, const std::string& typed, const std::string& option) {
    const std::string input = "document.getElementById('" + field + "')";
    const std::string row = "[...document.querySelectorAll('#" + field + "-results td')].find((cell) => cell.textContent === " +
                            json(option).dump() + ")";
    user_.type("#" + field, typed);
    ASSERT_TRUE(user_.waitFor(input + ".value === " + json(typed).dump()));
    ASSERT_TRUE(user_.waitFor("!!" + row)) << field << " offers no " << option;
    page_.run(row + ".dataset.pick = 'yes';");
    user_.click("#" + field + "-results td[data-pick=yes]");
    ASSERT_TRUE(user_.waitFor(input + ".value === " + json(option).dump()));
  }

  ScriptPage page_;
  FixtureUser user_{page_.browser()};
};

TEST_F(OracleApplication, APersonEntersTheMailedCodeAndCompletesTheApplication) {
  user_.open(std::string(kJob) + "apply/email/");
  EXPECT_EQ(stage(), "email");
  enterEmail();
  EXPECT_EQ(stage(), "code");
  ASSERT_EQ(record()["mails"].size(), 1u);
  const json mail = record()["mails"][0];
  EXPECT_EQ(mail["to"], kEmail);
  EXPECT_THAT(mail["text"].get<std::string>(), ::testing::HasSubstr(newestCode()));
  EXPECT_EQ(mail["job_url"], kJob);
  enterCode(newestCode());
  ASSERT_TRUE(user_.waitForHeading("Contact Information"));
  SnapshotRecorder recorder(user_, "oracle");
  recorder.observe();
  ASSERT_EQ(record()["sign_ins"].size(), 1u);
  EXPECT_EQ(record()["sign_ins"][0]["method"], "code");

  user_.type("#firstName", "Sam");
  user_.type("#lastName", "Ortiz");
  user_.type("#phoneNumber", "720-555-0199");
  // Each picker's catalogue answers the typed query with one row, which the person clicks.
  ASSERT_NO_FATAL_FAILURE(choose("country", "United S", "United States"));
  ASSERT_NO_FATAL_FAILURE(choose("state", "Colo", "Colorado"));
  ASSERT_NO_FATAL_FAILURE(choose("city", "Bou", "Boulder"));
  user_.type("#postalCode", "80302");
  user_.click("#flow-next");

  ASSERT_TRUE(user_.waitForHeading("Experience"));
  recorder.observe();
  user_.click("#experience-add");
  user_.type("#experience-1--jobTitle", "Data Analyst");
  user_.type("#experience-1--employerName", "Contoso");
  user_.type("#experience-1--startDate-month", "06");
  user_.type("#experience-1--startDate-year", "2019");
  user_.click("#flow-next");

  ASSERT_TRUE(user_.waitForHeading("Supporting Documents"));
  recorder.observe();
  user_.attach("#resume", "Sam_Ortiz_Resume.pdf", "%PDF-1.4 Sam Ortiz");
  ASSERT_TRUE(user_.waitFor("document.getElementById('resume-name').textContent === 'Sam_Ortiz_Resume.pdf'"));
  user_.click("#flow-next");

  ASSERT_TRUE(user_.waitForHeading("Application Questions"));
  recorder.observe();
  user_.click("#authorized-0");
  user_.click("#sponsorship-1");
  page_.run("const select = document.getElementById('noticePeriod'); select.value = '2 weeks';"
            "select.dispatchEvent(new Event('change', {bubbles: true}));");
  user_.click("#flow-next");

  ASSERT_TRUE(user_.waitForHeading("Review"));
  recorder.observe();
  recorder.finish();
  const json steps = record()["steps"];
  ASSERT_EQ(steps.size(), 4u) << steps.dump(1);
  EXPECT_EQ(steps[0]["account"], kEmail);
  EXPECT_EQ(steps[0]["values"]["country"], "United States");
  EXPECT_EQ(steps[0]["values"]["state"], "Colorado");
  EXPECT_EQ(steps[0]["values"]["city"], "Boulder");
  EXPECT_EQ(steps[1]["values"]["experience"][0]["employerName"], "Contoso");
  EXPECT_EQ(steps[1]["values"]["experience"][0]["startDate"], "06/2019");
  EXPECT_EQ(steps[3]["values"]["authorized"], "Yes");
  EXPECT_EQ(steps[3]["values"]["noticePeriod"], "2 weeks");
  EXPECT_EQ(record()["files"][0]["name"], "Sam_Ortiz_Resume.pdf");
  EXPECT_TRUE(record()["submissions"].empty());
  EXPECT_TRUE(record()["refusals"].empty()) << record()["refusals"].dump(1);

  user_.click("#flow-submit");
  ASSERT_TRUE(user_.waitForHeading("Application Submitted"));
  EXPECT_EQ(record()["submissions"].size(), 1u);
}

// Tests the codes the site refuses: a wrong one, an expired one, and one replaced by a newer code.
TEST_F(OracleApplication, TheCodeStepRefusesWrongExpiredAndReplacedCodes) {
  struct Case {
    const char* name;
    std::function<std::string(OracleApplication&)> code;  // what the person enters, after any set-up
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a wrong code", [](OracleApplication& test) { return test.newestCode() == "000000" ? std::string("111111") : std::string("000000"); }, "incorrect"},
      {"a code replaced by a newer one", [](OracleApplication& test) {
         const std::string old = test.newestCode();
         const std::size_t mails = test.record()["mails"].size();
         test.user_.click("#resend");
         EXPECT_TRUE(test.page_.browser().waitUntil([&] { return test.record()["mails"].size() == mails + 1; }, 10s));
         return old == test.newestCode() ? std::string("000000") : old;
       }, "incorrect"},
      {"an expired code", [](OracleApplication& test) {
         test.page_.browser().server().sites().advanceClock(tavix::testing::FixtureSites::kCodeLifetime + std::chrono::minutes(1));
         return test.newestCode();
       }, "expired"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    enterEmail();
    const std::size_t refusals = record()["refusals"].size();
    enterCode(test.code(*this));
    ASSERT_TRUE(user_.waitFor("document.getElementById('alert').textContent !== ''"));
    EXPECT_THAT(user_.value("document.getElementById('alert').textContent").get<std::string>(), ::testing::HasSubstr(test.message));
    EXPECT_EQ(record()["refusals"].size(), refusals + 1);
    EXPECT_EQ(record()["refusals"].back()["action"], "check-code");
    EXPECT_TRUE(record()["sign_ins"].empty());
  }
  EXPECT_TRUE(record()["steps"].empty());
}

// Tests that a choice of country draws the state and city pickers anew, as the Oracle site does:
// new, empty inputs under the same ids, so that a state chosen first is gone.
TEST_F(OracleApplication, ACountrysChoiceDrawsTheStateAndCityAnew) {
  enterEmail();
  enterCode(newestCode());
  ASSERT_TRUE(user_.waitForHeading("Contact Information"));
  ASSERT_NO_FATAL_FAILURE(choose("state", "Colo", "Colorado"));
  page_.run("window.stateBefore = document.getElementById('state');");
  ASSERT_NO_FATAL_FAILURE(choose("country", "Canada", "Canada"));
  EXPECT_EQ(user_.value("[document.getElementById('state') === window.stateBefore, document.getElementById('state').value,"
                        " document.getElementById('city').value, document.getElementById('country').value]"),
            json::array({false, "", "", "Canada"}));
}

// Tests that the state and city catalogues know an applicant of any state, territory included: a
// state and a city typed in lower case are offered as the site names them, and the site records them.
TEST_F(OracleApplication, TheCataloguesOfferEveryStateAndItsCitiesInTheirOwnCase) {
  struct Case {
    const char* state;  // as typed
    const char* stateRow;
    const char* city;  // as typed
    const char* cityRow;
  };
  const std::vector<Case> cases = {
      {"ohio", "Ohio", "columbus", "Columbus"},
      {"north car", "North Carolina", "asheville", "Asheville"},
      {"puerto", "Puerto Rico", "san juan", "San Juan"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.stateRow);
    // An applicant of their own each time: the site shows an applicant their saved application again.
    enterEmail("jordan.ellis." + std::string(test.cityRow).substr(0, 3) + "@example.org");
    enterCode(newestCode());
    ASSERT_TRUE(user_.waitForHeading("Contact Information"));
    user_.type("#firstName", "Jordan");
    user_.type("#lastName", "Ellis");
    user_.type("#phoneNumber", "614-555-0143");
    ASSERT_NO_FATAL_FAILURE(choose("country", "United S", "United States"));
    ASSERT_NO_FATAL_FAILURE(chooseAmong("state", test.state, test.stateRow));
    ASSERT_NO_FATAL_FAILURE(chooseAmong("city", test.city, test.cityRow));
    user_.type("#postalCode", "43215");
    const std::size_t steps = record()["steps"].size();
    user_.click("#flow-next");
    ASSERT_TRUE(user_.waitForHeading("Experience"));
    ASSERT_EQ(record()["steps"].size(), steps + 1);
    const json values = record()["steps"].back()["values"];
    EXPECT_EQ(values["state"], test.stateRow);
    EXPECT_EQ(values["city"], test.cityRow);
  }
  EXPECT_TRUE(record()["refusals"].empty()) << record()["refusals"].dump(1);
}

// Tests that the location pickers keep only a person's typing: a script's value is refused.
TEST_F(OracleApplication, ThePickersRefuseAScriptsValue) {
  enterEmail();
  enterCode(newestCode());
  ASSERT_TRUE(user_.waitForHeading("Contact Information"));
  page_.run("for (const [id, text] of [['firstName', 'Sam'], ['lastName', 'Ortiz'], ['phoneNumber', '720-555-0199'],"
            "  ['country', 'United States'], ['state', 'Colorado'], ['city', 'Boulder'], ['postalCode', '80302']]) {"
            "  const input = document.getElementById(id); input.value = text;"
            "  input.dispatchEvent(new Event('input', {bubbles: true})); input.dispatchEvent(new Event('change', {bubbles: true})); }");
  user_.click("#flow-next");
  ASSERT_TRUE(user_.waitFor("document.querySelector('#flow-errors [role=alert]')"));
  ASSERT_TRUE(page_.browser().waitUntil([&] { return record()["refusals"].size() >= 3; }, 10s));
  std::vector<std::string> fields;
  const json refusals = record()["refusals"];
  for (const auto& refusal : refusals) fields.push_back(refusal["field"]);
  std::sort(fields.begin(), fields.end());  // sent side by side, they arrive in any order
  EXPECT_EQ(fields, (std::vector<std::string>{"city", "country", "state"}));
  EXPECT_TRUE(record()["steps"].empty());
}


// The contact step's country and state pickers as tenants draw them: a family's driver takes the
// picker whose markup it knows (an editable input whose catalogue answers a typed query in a grid),
// and any other combobox, read-only or not, is opened, its options read once they have loaded, the
// fitted option clicked and the commit checked by the fill's role-based chooser.
struct OraclePickerCase {
  const char* label;
  const char* variant;  // the fixtureSiteVariant cookie
  bool native;          // handed to the family's driver (else committed by the fill itself)
};

const OraclePickerCase kOraclePickers[] = {
    {"Editable catalogue goes to the family's driver", "", true},
    {"Read-only combobox is chosen through its listbox", "listbox-pickers", false},
};

class OracleContactPickers : public OracleApplication, public ::testing::WithParamInterface<OraclePickerCase> {
 protected:
  json fill(const json& plan) {
    return page_.run("return await " + fillScript(), fillScriptArguments(plan, std::string("attempt-1"), {}), 90s);
  }
  // The plan item of the scanned field `label` (its required mark aside).
  static json planned(const json& fields, const std::string& label, const std::string& value) {
    for (const auto& field : fields) {
      std::string shown = field.value("label", "");
      while (!shown.empty() && (shown.back() == '*' || shown.back() == ' ')) shown.pop_back();
      if (shown == label) {
        return {{"id", field.at("id")}, {"label", field.at("label")}, {"type", field.at("type")}, {"value", value}};
      }
    }
    ADD_FAILURE() << "no field " << label << " in " << fields.dump(1);
    return nullptr;
  }
};

TEST_P(OracleContactPickers, TakeTheApplicantsPlace) {
  const OraclePickerCase& c = GetParam();
  user_.open(std::string(kJob) + "apply/email/");
  page_.run("document.cookie = 'fixtureSiteVariant=" + std::string(c.variant) + "; path=/'; return true;");
  enterEmail();
  enterCode(newestCode());
  ASSERT_TRUE(user_.waitForHeading("Contact Information"));
  const json fields = page_.scan({{"eagerOptionDiscovery", false}});
  const json plan = json::array({planned(fields, "Country", "United States"), planned(fields, "State", "Colorado")});
  ASSERT_FALSE(plan[0].is_null() || plan[1].is_null());
  const json result = fill(plan);
  if (c.native) {
    EXPECT_EQ(result.at("nativeCountries").size(), 2u) << result.dump(1);
    EXPECT_EQ(result.at("filled"), 0) << result.dump(1);
    return;
  }
  EXPECT_EQ(result.at("nativeCountries"), json::array()) << result.dump(1);
  EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
  EXPECT_EQ(result.at("filled"), 2) << result.dump(1);
  // The site's own reading of the step holds both choices.
  ASSERT_EQ(page_.run("return await fixtureSite.saveDraft();"), true);
  const json drafts = record()["drafts"];
  ASSERT_FALSE(drafts.empty()) << record().dump(1);
  EXPECT_EQ(drafts.back()["values"]["country"], "United States") << drafts.back().dump(1);
  EXPECT_EQ(drafts.back()["values"]["state"], "Colorado") << drafts.back().dump(1);
  // Filled again in the same attempt, both already show their choice: nothing is opened again.
  const json again = fill(plan);
  EXPECT_EQ(again.at("filled"), 2) << again.dump(1);
  EXPECT_EQ(record()["submissions"], json::array());
}

INSTANTIATE_TEST_SUITE_P(Renderings, OracleContactPickers, ::testing::ValuesIn(kOraclePickers),
                         tavix::testing::caseName<OraclePickerCase>);

}  // namespace
}  // namespace tavix::scripts::testing
