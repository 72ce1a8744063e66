// The fill run with other sites' widget drivers on fixture pages whose widgets take only trusted
// input: SmartRecruiters screening questions and the city geocoder, and the Phenom careers site
// whose host is a bundle setting. Every planned field must end written and confirmed by the site's
// own model, with nothing left as not filled.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/widgets/oracle_country_picker.h"
#include "browser/widgets/smart_recruiters_question_input.h"
#include "browser_test_support.h"
#include "platform/bundle/bundle.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "scripts/scan_fields.h"

namespace tavix {
// Readable failures for the counts the tests compare.
void PrintTo(const FormFiller::FillCounts& counts, std::ostream* out);
}  // namespace tavix

namespace tavix::testing {
namespace {

using WidgetCounts = FormFiller::FillCounts;

constexpr const char* kSmartApply = "jobs.smartrecruiters.com/Northwind/900001-platform-engineer/apply/";
constexpr const char* kPhenomApply = "careers.example-phenom.test/global/en/apply/";
constexpr const char* kSmartQuestions = "jobs.smartrecruiters.com/Northwind/900003-support-engineer/apply/";
constexpr const char* kSmartHistory = "jobs.smartrecruiters.com/Northwind/900002-data-analyst/history.html";
constexpr const char* kOracleAddress =
    "tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/1/apply/section/2/";
constexpr const char* kOracleHost = "tavix-test.fa.us2.oraclecloud.com";
constexpr const char* kOracleApplication = "tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/2/";

class SiteWidgetFill : public BrowserFixture {
 protected:
  SiteWidgetFill() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-widgets-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    bundleFolder_ = pattern;
  }
  ~SiteWidgetFill() override {
    Bundle::setMain(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(bundleFolder_, ignored);
  }

  // A bundle whose Info dictionary is `info`.
  void useInfo(const json& info) {
    std::ofstream(bundleFolder_ / "Info.json") << info.dump();
    Bundle::setMain(std::make_shared<const Bundle>(bundleFolder_, true));
  }

  void open(const std::string& page) {
    load(browser_, site(page));
    scan();
  }
  void scan() { fields_ = run(browser_, "return await " + scripts::scanFieldsScript(), {{"eagerOptionDiscovery", true}}); }

  // A planned answer to the scanned field of the element with this id; `extra` adds planned members.
  PlannedField answer(const std::string& elementID, const std::string& value, json extra = json::object()) {
    const json tag = run(browser_, "return document.getElementById(id)?.dataset.vornApplyField ?? null;",
                         {{"id", elementID}});
    for (const auto& field : fields_) {
      if (field.at("id") != tag) continue;
      json item = {{"id", field.at("id")}, {"label", field.at("label")}, {"type", field.at("type")}, {"value", value}};
      item.update(extra);
      return PlannedField::fromJson(item);
    }
    throw std::runtime_error("no scanned field " + elementID + " in " + fields_.dump());
  }

  void fillPlan(std::vector<PlannedField> planned, PlanSummary summary = {}) {
    usePlan(std::move(planned), std::move(summary));
    blockOn(browser_->fill().fillCurrentPlan(false, std::nullopt));
  }
  void usePlan(std::vector<PlannedField> planned, PlanSummary summary = {}) {
    browser_->form().scannedFields = ::tavix::json::decode<std::vector<FormField>>(fields_);
    FieldPlan plan;
    plan.planned = std::move(planned);
    plan.summary = std::move(summary);
    browser_->form().plan = plan;
    browser_->form().assistState = ApplicationForm::AssistState::planned();
  }

  WidgetCounts counts() const { return browser_->fill().fieldFillCounts; }
  std::string message() const { return browser_->form().assistState.get().message; }

  std::filesystem::path bundleFolder_;
  json fields_ = json::array();
};

// Tests a SmartRecruiters application: the screening questions open on the native Down Arrow and
// take the native click on the answer (a stored option value is handed over as its caption), the
// city and the state are typed natively (the state as its code, with Shift) and their late
// suggestions chosen, and the site's own model holds each answer; no widget saw a value written by
// script.
TEST_F(SiteWidgetFill, FillsSmartRecruitersQuestionsAndCity) {
  useInfo(json::object());
  open(kSmartApply);
  fillPlan({
      answer("firstName", "Ada"),
      answer("q-authorized", "1", {{"options", json::array({{{"label", "Yes"}, {"value", "1"}},
                                                            {{"label", "No"}, {"value", "2"}}})}}),
      answer("q-notice", "two  WEEKS"),
      answer("city", "Portland, OR"),
      answer("state", "tx"),
  });
  EXPECT_EQ(counts(), (WidgetCounts{5, 5, 0})) << message();
  EXPECT_EQ(message(), "Filled 5 approved fields.");
  const json shown = run(browser_, R"JS(
    const value = (id) => document.getElementById(id).value;
    return {first: value("firstName"), model: window.siteModel, scriptWrites: window.scriptWrites,
            marked: document.getElementById("q-authorized").dataset.vornApplyCommittedChoice ?? null,
            stateKeys: window.stateKeys,
            cityMarked: document.getElementById("city").dataset.vornApplyCommittedChoice ?? null,
            open: [...document.querySelectorAll("[role=listbox]")].filter((list) => !list.hidden).length};
  )JS");
  EXPECT_EQ(shown, json({{"first", "Ada"},
                         {"model",
                          {{"q-authorized", "Yes"},
                           {"q-notice", "Two weeks"},
                           {"city", "Portland, OR, United States"},
                           {"state", "Texas"}}},
                         {"scriptWrites", 0},
                         {"marked", "Yes"},
                         {"stateKeys", {{{"key", "Backspace"}, {"shift", false}},
                                        {{"key", "T"}, {"shift", true}},
                                        {{"key", "X"}, {"shift", true}}}},
                         {"cityMarked", "Portland, OR, United States"},
                         {"open", 0}}));
}

// Tests that a city geocoder that shows its pick as a chip beside the box it empties holds the
// place once the native click took it: the driver confirms the pick by the chip, and the site's own
// model holds the place.
TEST_F(SiteWidgetFill, TakesASmartRecruitersCityShownAsAChip) {
  useInfo(json::object());
  open(kSmartApply);
  run(browser_, "window.pickAsChip = true;");
  fillPlan({answer("city", "Portland, OR")});
  EXPECT_EQ(counts(), (WidgetCounts{1, 1, 0})) << message();
  EXPECT_EQ(run(browser_, R"JS(
    return {model: window.siteModel.city, box: document.getElementById("city").value,
            chips: [...document.querySelectorAll(".chip")].map((chip) => chip.firstChild.textContent)};
  )JS"),
            json({{"model", "Portland, OR, United States"}, {"box", ""}, {"chips", {"Portland, OR, United States"}}}));
}

// Tests that a city the native keyboard types into waits while a modal dialog (a history entry's
// editor) is open over it, unwritten, and is taken by the run's next fill once the dialog has
// closed: a press behind the dialog would land on the dialog, and a failed try would use up the
// run's write of the field.
TEST_F(SiteWidgetFill, ACityBehindAnOpenDialogWaitsForTheNextFill) {
  useInfo(json::object());
  open(kSmartApply);
  run(browser_, R"JS(
    document.body.insertAdjacentHTML("beforeend", `<div id="editor" role="dialog" aria-modal="true"
      style="position: fixed; inset: 0; background: rgba(0, 0, 0, .4)"><label for="title">Title</label><input id="title"></div>`);
  )JS");
  browser_->preparation().embeddedRunID = "run-1";
  usePlan({answer("city", "Portland, OR")});
  blockOn(browser_->fill().fillCurrentPlan(true, std::nullopt));
  EXPECT_EQ(counts(), (WidgetCounts{1, 0, 1})) << message();
  EXPECT_EQ(run(browser_, "return window.siteModel.city;"), "");
  run(browser_, "document.getElementById('editor').remove();");
  blockOn(browser_->fill().fillCurrentPlan(true, std::nullopt));
  EXPECT_EQ(counts(), (WidgetCounts{1, 1, 0})) << message();
  EXPECT_EQ(run(browser_, "return window.siteModel.city;"), "Portland, OR, United States");
}

// Tests the Phenom careers site of the bundle setting: its name, e-mail, phone and city inputs are
// typed with native keys (the site formats the phone; the digits agree) and the site's model holds
// them; without the setting no native phase serves that host, and the model stays empty.
TEST_F(SiteWidgetFill, FillsThePhenomSiteOfTheSetting) {
  useInfo({{"TavixPhenomCareersHost", " Careers.Example-Phenom.test "}});
  open(kPhenomApply);
  const auto planned = [&] {
    return std::vector<PlannedField>{
        answer("cntryFields.firstName", "Ada"), answer("cntryFields.lastName", "Lovelace"),
        answer("email", "ada@example.org"),     answer("phone", "512-555-0142"),
        answer("cntryFields.city", "Austin"),
    };
  };
  fillPlan(planned());
  EXPECT_EQ(counts(), (WidgetCounts{5, 5, 0})) << message();
  const char* readModel = R"JS(
    return {model: window.phenomModel, scriptWrites: window.scriptWrites,
            invalid: document.querySelectorAll("[aria-invalid=true]").length};
  )JS";
  EXPECT_EQ(run(browser_, readModel), json({{"model",
                                             {{"firstName", "Ada"},
                                              {"lastName", "Lovelace"},
                                              {"email", "ada@example.org"},
                                              {"phone", "(512) 555-0142"},
                                              {"city", "Austin"}}},
                                            {"scriptWrites", 0},
                                            {"invalid", 0}}));

  useInfo(json::object());
  open(kPhenomApply);
  fillPlan(planned());
  const json unserved = run(browser_, readModel);
  EXPECT_EQ(unserved.at("model").at("firstName"), "");
  EXPECT_GT(unserved.at("scriptWrites").get<int>(), 0) << "the fill script wrote the inputs itself; " << message();
}

// Tests SmartRecruiters' Experience section through the history step and the history input: the
// step opens the editor for the résumé's entry and marks its inputs; the fill types the title and
// takes its late suggestion with a native click, types the company and the description, sets the
// month through the picker's year and a native click on its cell, ticks the "current" box natively;
// the step then saves the editor, whose card names the entry.
TEST_F(SiteWidgetFill, FillsAndSavesASmartRecruitersHistoryEntry) {
  useInfo(json::object());
  load(browser_, site(kSmartHistory));
  PlanSummary summary;
  summary.resume_history = std::map<std::string, std::vector<ResumeHistoryEntry>>{
      {"work", {ResumeHistoryEntry::fromJson({{"title", "Data Analyst"}, {"company", "Initech"},
                                              {"dates", "Mar 2021 - Present"},
                                              {"description", "Built dashboards for <= 5 teams"}})}},
      {"education", {ResumeHistoryEntry::fromJson({{"school", "University of London"}, {"degree", "BSc Mathematics"},
                                                   {"dates", "2012 - 2015"}})}},
  };
  const std::map<std::string, std::string> answers = {{"title", "Data Analyst"},
                                                      {"company", "Initech"},
                                                      {"description", "Built dashboards for <= 5 teams"},
                                                      {"start_date", "2021-03"},
                                                      {"current", "yes"}};
  usePlan({}, summary);
  const json opened = blockOn(browser_->preparation().smartRecruitersHistoryStep(false));
  ASSERT_EQ(opened.value("opened", false), true) << opened.dump();
  const json marked = blockOn(browser_->preparation().smartRecruitersHistoryStep(false));
  ASSERT_EQ(marked.value("editing", false), true) << marked.dump();

  fields_ = run(browser_, "return await " + scripts::scanFieldsScript(), {{"eagerOptionDiscovery", true}});
  std::vector<PlannedField> planned;
  for (const auto& field : fields_) {
    const auto key = answers.find(field.value("historyKey", ""));
    if (field.value("historySection", "") != "work" || key == answers.end()) continue;
    json item = field;
    item["value"] = key->second;
    item["source"] = "résumé history";
    planned.push_back(PlannedField::fromJson(item));
  }
  ASSERT_EQ(planned.size(), answers.size()) << fields_.dump();
  fillPlan(planned, summary);
  EXPECT_EQ(counts(), (WidgetCounts{5, 5, 0})) << message();
  EXPECT_EQ(run(browser_, "return {model: window.model, scriptWrites: window.scriptWrites,"
                          " from: document.getElementById('from').value};"),
            json({{"model",
                   {{"title", "Data Analyst"},
                    {"company", "Initech"},
                    {"description", "Built dashboards for less than or equal to  5 teams"},
                    {"year", "2021"},
                    {"from", "03/2021"},
                    {"current", true}}},
                  {"scriptWrites", 0},
                  {"from", "03/2021"}}));

  const json saved = blockOn(browser_->preparation().smartRecruitersHistoryStep(true, true));
  EXPECT_EQ(saved.value("saved", false), true) << saved.dump();
  EXPECT_EQ(run(browser_, "return [...document.querySelectorAll('#experience-section .card')].map((card) =>"
                          " card.textContent.trim().replace(/\\s+/g, ' '));"),
            json::array({"Data Analyst Initech ✎"}));
}

// Tests the drivers' modes for reading a question's choices: the screening question's list opens
// on the native Down Arrow, and the Oracle city picker searches for the query and shows its rows
// without choosing one; nothing is committed.
TEST_F(SiteWidgetFill, OpensChoicesWithoutChoosing) {
  useInfo(json::object());
  open(kSmartApply);
  const auto tagOf = [&](const char* id) {
    return run(browser_, "return document.getElementById(id).dataset.vornApplyField;", {{"id", id}}).get<std::string>();
  };
  const auto noCheck = [] {};
  EXPECT_TRUE(blockOn(SmartRecruitersQuestionInput::open(browser_->webFrames(), std::nullopt, tagOf("q-notice"), noCheck)));
  EXPECT_EQ(run(browser_, "return [document.getElementById('q-notice-list').hidden, window.siteModel['q-notice']];"),
            json::array({false, ""}));
  FrameInfo child;
  child.isMainFrame = false;
  EXPECT_FALSE(blockOn(SmartRecruitersQuestionInput::open(browser_->webFrames(), child, tagOf("q-authorized"), noCheck)));

  open(kOracleAddress);
  EXPECT_TRUE(blockOn(OracleCountryPicker::fill(browser_->webFrames(), std::nullopt, tagOf("city-input"), "Austin", "", "",
                                                /*searchOnly=*/true, noCheck)));
  EXPECT_EQ(run(browser_, "return {rows: [...document.querySelectorAll('#city-results td')].map((cell) => cell.textContent),"
                          " committed: window.committed.city ?? null, expanded: document.getElementById('city-input')"
                          ".getAttribute('aria-expanded')};"),
            json({{"rows", {"Austin", "Austinburg"}}, {"committed", nullptr}, {"expanded", "true"}}));
}

// Tests reading the choices of the questions about to be asked on SmartRecruiters: a screening
// question whose list fills only on a real Down Arrow is opened natively and its choices read; a
// question that still shows none keeps what it had and leaves the discovery record of its widget.
TEST_F(SiteWidgetFill, HarvestsScreeningChoicesShownOnlyOnceOpened) {
  useInfo(json::object());
  open(kSmartQuestions);
  const auto discovery = folders::home() / ".corvane" / "diagnostics" / "smart-choice-discovery.json";
  std::error_code ignored;
  std::filesystem::remove(discovery, ignored);
  const PlannedField notice = answer("q-notice", "");
  const PlannedField shift = answer("q-shift", "");
  const PlannedField first = answer("firstName", "Ada");
  const auto asked = blockOn(browser_->prompts().popupQuestionsWithChoices({first, notice, shift}, [] {}));
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].value, "Ada");
  EXPECT_FALSE(asked[0].options) << "a text field is not read";
  EXPECT_EQ(asked[1].options, (std::vector<FormOption>{{"Immediately", "Immediately"},
                                                       {"Two weeks", "Two weeks"},
                                                       {"One month or more", "One month or more"}}));
  EXPECT_FALSE(asked[2].options) << "an empty reading leaves the field as it came: "
                                 << ::tavix::json::encode(asked[2].options.value_or(std::vector<FormOption>{})).dump();
  EXPECT_EQ(run(browser_, "return window.opened;"), json::array({"q-notice", "q-shift"}));
  EXPECT_EQ(browser_->preparation().preparationMessage.get(),
            std::optional<std::string>("Loading choices for your unanswered questions…"));
  const json record = json::parse(files::readFile(discovery));
  EXPECT_EQ(record.at("source").at("tag"), "INPUT");
  EXPECT_EQ(record.at("owner").at("tag"), "SPL-SELECT");
  EXPECT_EQ(record.at("controls"), true);
  EXPECT_EQ(record.at("owns"), false);
  EXPECT_TRUE(record.at("options").is_array());
  EXPECT_GE(record.at("lists").size(), 2u);
}

// Tests reading an Oracle city picker's choices: the picker is searched for the applicant's city
// (trimmed) and lists the site's matches, which become the question's choices, with nothing
// committed. A search that cannot be made (a city the keyboard cannot type) keeps the question's own
// choices, so that it can still be answered.
TEST_F(SiteWidgetFill, HarvestsOracleCityChoicesFromASearchForTheApplicantsCity) {
  useInfo(json::object());
  const auto withCity = [&](const std::string& city) {
    ApplicantContext context;
    context.profileFields.push_back(ContextProfileField{.key = "personal.city", .value = city});
    service_->context = context;
  };
  const std::vector<FormOption> own = {{"Dallas", "Dallas"}};
  withCity("  Austin ");
  open(kOracleAddress);
  PlannedField city = answer("city-input", "");
  city.options = own;
  const auto asked = blockOn(browser_->prompts().popupQuestionsWithChoices({city}, [] {}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].options, (std::vector<FormOption>{{"Austin", "Austin"}, {"Austinburg", "Austinburg"}}));
  EXPECT_EQ(run(browser_, "return window.committed.city ?? null;"), nullptr);

  withCity("Aus\ttin");
  open(kOracleAddress);
  city = answer("city-input", "");
  city.options = own;
  const auto unsearched = blockOn(browser_->prompts().popupQuestionsWithChoices({city}, [] {}));
  ASSERT_EQ(unsearched.size(), 1u);
  EXPECT_EQ(unsearched[0].options, own);
}

// Tests an Oracle address section reported in page order: the pickers are driven country first,
// each opened with a native click, searched with the native query and committed with a native click
// on its one row (a grid's cell or a listbox's option); the state picker, re-rendered by the
// country's choice without its tag, is found again by its id; and the site holds every value.
TEST_F(SiteWidgetFill, FillsOracleLocationPickers) {
  useInfo(json::object());
  open(kOracleAddress);
  const std::vector<PlannedField> planned = {
      answer("postal-input", "78701"),
      answer("city-input", "Austin"),
      answer("state-input", "Texas"),
      answer("country-input", "United States"),
  };
  fillPlan(planned);
  EXPECT_EQ(counts(), (WidgetCounts{4, 4, 0})) << message();
  EXPECT_EQ(run(browser_, "return {committed: window.committed, scriptWrites: window.scriptWrites, "
                          "replacements: window.replacements};"),
            json({{"committed", {{"country", "United States"}, {"state", "Texas"}, {"city", "Austin"}, {"postal", "78701"}}},
                  {"scriptWrites", 0},
                  {"replacements", 1}}));

  // A picker that the site empties after it was committed is taken back when the run reads every
  // success again: the city's choice re-renders the state.
  open(kOracleAddress);
  run(browser_, "window.cityResetsState = true;");
  fillPlan({answer("postal-input", "78701"), answer("city-input", "Austin"), answer("state-input", "Texas"),
            answer("country-input", "United States")});
  EXPECT_EQ(counts(), (WidgetCounts{4, 3, 1})) << message();
  EXPECT_EQ(message(), "Filled 3 approved fields. Could not verify: State.");

  // A list that closes again right after its opening click is not chased: one opening click, and
  // the picker is left unfilled.
  open(kOracleAddress);
  run(browser_, "window.cityListClosesAgain = true;");
  fillPlan({answer("country-input", "United States"), answer("city-input", "Austin")});
  EXPECT_EQ(message(), "Filled 1 approved field. Could not verify: City.");
  EXPECT_EQ(run(browser_, "return window.openingClicks;"), json({{"country", 1}, {"city", 1}}));

  // A lookup that lists its results as a listbox's options, not a grid (a state's cities), is
  // searched and its one row clicked the same way.
  open(kOracleAddress);
  run(browser_, "window.rowsAsOptions = true;");
  fillPlan({answer("country-input", "United States"), answer("city-input", "Austin")});
  EXPECT_EQ(counts(), (WidgetCounts{2, 2, 0})) << message();
  EXPECT_EQ(run(browser_, "return window.committed;"), json({{"country", "United States"}, {"city", "Austin"}}));
}

// Tests the contact step of the Oracle application, whose location pickers the site's flow draws:
// signed in with the mailed code, the fill commits the country with native input, then the state
// and the city that the country's choice drew anew, and once the step is sent the site's own record
// holds every value, with nothing refused.
TEST_F(SiteWidgetFill, FillsTheOracleApplicationsContactStep) {
  useInfo(json::object());
  const std::string application = kOracleApplication;
  load(browser_, site(application + "apply/email/"));
  run(browser_, "document.getElementById('email').value = 'sam.ortiz@example.org';"
                "document.getElementById('terms').checked = true; document.getElementById('next').click();");
  waitForPage(browser_, "/apply/code/");
  const json mails = server_.record(kOracleHost)["mails"];
  ASSERT_EQ(mails.size(), 1u) << mails.dump(1);
  run(browser_, "const pin = document.getElementById('pin'); pin.value = code;"
                "pin.dispatchEvent(new Event('input')); document.getElementById('verify').click();",
      {{"code", mails[0]["verification"]["code"]}});
  waitForPage(browser_, "/apply/section/1/");
  ASSERT_TRUE(waitUntil([&] { return run(browser_, "return !!document.getElementById('city');") == json(true); }));
  scan();
  fillPlan({
      answer("firstName", "Sam"),
      answer("lastName", "Ortiz"),
      answer("phoneNumber", "720-555-0199"),
      answer("country", "United States"),
      answer("state", "Colorado"),
      answer("city", "Boulder"),
      answer("postalCode", "80302"),
  });
  EXPECT_EQ(counts(), (WidgetCounts{7, 7, 0})) << message();
  EXPECT_EQ(message(), "Filled 7 approved fields.");

  run(browser_, "document.getElementById('flow-next').click();");
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kOracleHost)["steps"].empty(); }));
  const json record = server_.record(kOracleHost);
  EXPECT_EQ(record["steps"][0]["step"], "Contact Information");
  EXPECT_EQ(record["steps"][0]["values"],
            json({{"firstName", "Sam"}, {"lastName", "Ortiz"}, {"phoneNumber", "720-555-0199"},
                  {"country", "United States"}, {"state", "Colorado"}, {"city", "Boulder"}, {"postalCode", "80302"}}));
  EXPECT_TRUE(record["refusals"].empty()) << record["refusals"].dump(1);
}

}  // namespace
}  // namespace tavix::testing
