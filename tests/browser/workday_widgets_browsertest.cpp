// The fill run on a Workday-like step whose widgets keep their own model and ignore what page
// scripts write: date spin-buttons, a role description that takes only trusted typing, the Field of
// Study prompt with a catalog that answers late, the Skills prompt with its lazy option list, and
// "How did you hear about us?" with its nested sources. Only the native drivers can fill them.
#include "browser/agent/page_agent.h"
#include "browser/agent/workday_widget_drivers.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser_test_support.h"
#include "scripts/scan_fields.h"
#include "sites/workday_widget_rules.h"

namespace tavix {
void PrintTo(const FormFiller::FillCounts& counts, std::ostream* out);
}  // namespace tavix

namespace tavix::testing {
namespace {

constexpr const char* kWidgets =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/native-widgets.html";

class WorkdayWidgetFill : public BrowserFixture {
 protected:
  void open(bool secure = false, const std::string& query = "") {
    const std::string url = (secure ? secureSite(kWidgets) : site(kWidgets)) + query;
    Job job = jobAt("R-10042", url);
    job.company = "Acme Corporation";
    browser_->selectedJob = job;
    load(browser_, url);
    fields_ = run(browser_, "return await " + scripts::scanFieldsScript(), {{"eagerOptionDiscovery", true}});
  }

  // The scanned field of the element with this id.
  json field(const std::string& domID) {
    const std::string tagged =
        run(browser_, "return document.getElementById(id)?.getAttribute('data-vorn-apply-field') ?? '';", {{"id", domID}})
            .get<std::string>();
    for (const auto& field : fields_) {
      if (field.at("id") == tagged) return field;
    }
    throw std::runtime_error("no scanned field for #" + domID);
  }

  PlannedField answer(const std::string& domID, const std::string& value, json extra) {
    const json scanned = field(domID);
    json item = {{"id", scanned.at("id")}, {"label", scanned.at("label")}, {"type", scanned.at("type")}, {"value", value}};
    item.update(extra);
    return PlannedField::fromJson(item);
  }

  std::vector<PlannedField> wholeStep() {
    const json work = {{"historySection", "work"}, {"historyIndex", 0}, {"source", "résumé"}};
    json month = work;
    month["historyKey"] = "start_month";
    json year = work;
    year["historyKey"] = "start_year";
    json description = work;
    description["historyKey"] = "description";
    description["type"] = "textarea";
    return {
        answer("workExperience-1--startDate-dateSectionMonth-input", "03", month),
        answer("workExperience-1--startDate-dateSectionYear-input", "2019", year),
        answer("roleDescription", "Led the \"Atlas\" rewrite: p99 latency <= 40 ms.", description),
        answer("fos-input", "Computer Science",
               {{"historySection", "education"}, {"historyIndex", 0}, {"historyKey", "field_of_study"},
                {"source", "résumé"}, {"type", "combobox"}}),
        answer("skills-input", "Python\nGolang\nAWS", {{"source", "résumé skills"}, {"type", "workday-skills"}}),
        answer("source-input", "Company careers site", {{"source", "referral source preference"}}),
    };
  }

  void usePlan(std::vector<PlannedField> planned) {
    browser_->form().scannedFields = ::tavix::json::decode<std::vector<FormField>>(fields_);
    FieldPlan plan;
    plan.planned = std::move(planned);
    browser_->form().plan = plan;
    browser_->form().assistState = ApplicationForm::AssistState::planned();
  }

  void fill() { blockOn(browser_->fill().fillCurrentPlan(false, std::nullopt)); }

  json shown() {
    return run(browser_, "return window.widgetModel();");
  }

  json fields_;
};

// Tests that one fill run writes every widget of the step through native input and reports it so.
TEST_F(WorkdayWidgetFill, FillsEveryWidgetNatively) {
  open();
  // A script's write is ignored by these widgets: the page keeps its own model.
  run(browser_, "document.getElementById('roleDescription').value = 'scripted'; return true;");
  ASSERT_EQ(run(browser_, "return window.roleDescription();"), "");

  usePlan(wholeStep());
  std::vector<std::string> messages;
  sigc::connection watch = browser_->preparation().preparationMessage.willChange().connect(
      [&](const std::string& message) { messages.push_back(message); });
  fill();
  watch.disconnect();

  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::complete("Filled 6 approved fields."));
  EXPECT_EQ(browser_->fill().fieldFillCounts, (FormFiller::FillCounts{6, 6, 0}));
  EXPECT_EQ(shown(), json({{"month", "03"},
                           {"year", "2019"},
                           {"description", "Led the \u2019Atlas\u2019 rewrite: p99 latency at most  40 ms."},
                           {"fieldOfStudy", {"Computer and Information Science"}},
                           {"skills", {"Amazon Web Services (AWS)", "Go (Programming Language)", "Python (Programming Language)"}},
                           {"source", {"Acme Careers"}},
                           {"submits", 0}}));
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Adding résumé skills\u2026 3/3"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Selecting résumé field of study\u2026"), messages.end());
}

// Tests "How did you hear about us?" answered by the applicant herself, in the questions popup or by
// editing the field: the source she chose is chosen once and the fill counts it filled (a second
// click would take it back), and "Company Website" takes the employer's careers leaf as a saved
// preference does. The same source from the answer memory is not the applicant's choice and is not
// chosen; an answer two scanned options match is not guessed. A tenant slow to show the chosen pill
// (as on a busy machine) gets the one click too: the driver waits for the page's answer.
TEST_F(WorkdayWidgetFill, ChoosesTheSourceTheApplicantGave) {
  struct Case {
    std::string value;
    std::string source;
    json options;
    json committed;
    bool filled;
    int clicks;
    int answerDelay = 0;  // ms from a click on a source to its pill
  };
  const json twoAnswering = json::array({{{"label", "Indeed"}, {"value", "Employee Referral"}},
                                         {{"label", "Employee Referral"}, {"value", "er"}}});
  const Case cases[] = {
      {"Employee Referral", "human popup", nullptr, {"Employee Referral"}, true, 1},
      {"Company Website", "human popup", nullptr, {"Acme Careers"}, true, 1},
      {"Employee Referral", "human edit", nullptr, {"Employee Referral"}, true, 1},
      {"Employee Referral", "answer memory", nullptr, json::array(), false, 0},
      {"Employee Referral", "human popup", twoAnswering, json::array(), false, 0},
      {"Employee Referral", "human popup", nullptr, {"Employee Referral"}, true, 1, 600},
      {"Company Website", "human popup", nullptr, {"Acme Careers"}, true, 1, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " from " + c.source + (c.options.is_null() ? "" : " among two answering options") +
                 (c.answerDelay ? " on a slow tenant" : ""));
    open();
    run(browser_, "window.sourceDelay = delay; return true;", {{"delay", c.answerDelay}});
    json extra = {{"source", c.source}};
    if (!c.options.is_null()) extra["options"] = c.options;
    usePlan({answer("source-input", c.value, extra)});
    fill();
    EXPECT_EQ(shown().at("source"), c.committed);
    EXPECT_EQ(run(browser_, "return window.sourceClicks;"), c.clicks);
    EXPECT_EQ(shown().at("submits"), 0);
    if (c.filled) {
      EXPECT_EQ(browser_->fill().fieldFillCounts, (FormFiller::FillCounts{1, 1, 0}));
    }
  }
}

// Tests the Skills row clicked once it is the one match, on a tenant that takes the click late (its
// check and token come seconds after it; a second click would take the skill back) and on one that
// draws the list anew under the first press, so that this click misses the row and the new row
// is clicked once more. Either way the skill is chosen once and nothing is submitted.
TEST_F(WorkdayWidgetFill, ChoosesASkillOnceWhenTheTenantTakesTheClickLateOrRedrawsTheRow) {
  struct Case {
    const char* label;
    int delay;  // ms from a click on a row to its check and token
    bool redraw;
  };
  for (const Case c : {Case{"a click taken late", 2500, false}, Case{"the row drawn anew under the first press", 0, true}}) {
    SCOPED_TRACE(c.label);
    open();
    run(browser_, "window.skillDelay = delay; window.redrawSkillRows = redraw; return true;",
        {{"delay", c.delay}, {"redraw", c.redraw}});
    usePlan({answer("skills-input", "Python", {{"source", "résumé skills"}, {"type", "workday-skills"}})});
    fill();
    EXPECT_EQ(shown().at("skills"), json::array({"Python (Programming Language)"}));
    EXPECT_EQ(run(browser_, "return window.skillClicks;"), 1);
    EXPECT_EQ(shown().at("submits"), 0);
    EXPECT_EQ(browser_->fill().fieldFillCounts, (FormFiller::FillCounts{1, 1, 0}));
  }
}

// Tests a skill the tenant's catalog does not list: its search is typed once, and once its list
// stayed empty to the end of the wait the query is remembered, so that a second fill in the same
// preparation attempt counts it unavailable without typing it again.
TEST_F(WorkdayWidgetFill, RemembersASkillQueryWhoseListStayedEmpty) {
  open();
  usePlan({answer("skills-input", "Rust", {{"source", "résumé skills"}, {"type", "workday-skills"}})});
  fill();
  EXPECT_EQ(run(browser_, "return window.skillSearches;"), json::array({"Rust"}));
  fill();
  EXPECT_EQ(run(browser_, "return window.skillSearches;"), json::array({"Rust"}));
  EXPECT_EQ(shown().at("skills"), json::array());
  EXPECT_EQ(shown().at("submits"), 0);
}

// Tests a Workday text question about the source, answered by the applicant herself: her words are
// typed into it, not handed to the source picker's driver.
TEST_F(WorkdayWidgetFill, TypesTheApplicantsOwnWordsIntoATextQuestionAboutTheSource) {
  open();
  run(browser_,
      "const box = document.createElement('div');"
      "box.innerHTML = '<label for=\"source-other\">If other, how did you hear about us?</label>"
      "<input type=\"text\" id=\"source-other\">';"
      "document.querySelector('form, main, body').append(box); return true;");
  fields_ = run(browser_, "return await " + scripts::scanFieldsScript(), {{"eagerOptionDiscovery", true}});
  usePlan({answer("source-other", "A friend at the meetup", {{"source", "human popup"}})});
  fill();
  EXPECT_EQ(run(browser_, "return document.getElementById('source-other').value;"), "A friend at the meetup");
  EXPECT_EQ(browser_->fill().fieldFillCounts, (FormFiller::FillCounts{1, 1, 0}));
  EXPECT_EQ(shown().at("source"), json::array());
}

// Tests the date check after typing: a date part lost once is typed again and the fill goes on
// (the first attempt stays among the unverified fields); a part lost again stops the fill with its
// message before the skills.
TEST_F(WorkdayWidgetFill, RetriesALostDateOnceThenStops) {
  struct Case {
    int forgets;
    bool completes;
  };
  for (const Case c : {Case{1, true}, Case{3, false}}) {
    SCOPED_TRACE(c.forgets);
    open();
    run(browser_, "window.forgetYear = forgets; return true;", {{"forgets", c.forgets}});
    std::vector<PlannedField> step = wholeStep();
    usePlan({step[0], step[1], step[4]});
    fill();
    if (c.completes) {
      EXPECT_EQ(browser_->form().assistState.get(),
                ApplicationForm::AssistState::complete("Filled 2 approved fields. Could not verify: Year."));
      EXPECT_EQ(shown().at("year"), "2019");
      EXPECT_EQ(shown().at("skills").size(), 3u);
    } else {
      EXPECT_EQ(browser_->form().assistState.get(),
                ApplicationForm::AssistState::failed("Workday did not retain the reviewed dates after verification. "
                                                     "Preparation paused before continuing; no extra résumé was "
                                                     "uploaded."));
      EXPECT_EQ(shown().at("skills"), json::array());
    }
  }
}

// Tests a history date typed natively whether its month and year parts are inputs of the
// spinbutton role or elements of that role with no input, showing their number through
// aria-valuetext: the scan finds both parts, the keyboard types into each and the fill verifies
// what each part shows.
TEST_F(WorkdayWidgetFill, TypesADateIntoSpinbuttonsDrawnWithOrWithoutAnInput) {
  struct Case {
    const char* label;
    const char* query;
  };
  for (const Case c : {Case{"inputs", ""}, Case{"spinbutton elements", "?spin-parts"}}) {
    SCOPED_TRACE(c.label);
    open(false, c.query);
    std::vector<PlannedField> step = wholeStep();
    usePlan({step[0], step[1]});
    fill();
    EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::complete("Filled 2 approved fields."));
    EXPECT_EQ(shown().at("month"), "03");
    EXPECT_EQ(shown().at("year"), "2019");
  }
}

// Tests the preparation agent's field-of-study catalog search on the step served over https, as a
// Workday tenant is: the observation advertises the approved subject's alternative queries, the
// search types one natively and counts what the late catalog answers, and the page then remembers
// which query found the approved subject. A query that was not advertised is refused untyped.
TEST_F(WorkdayWidgetFill, AgentFindsAFieldOfStudyByItsAlias) {
  open(/*secure=*/true);
  ASSERT_EQ(run(browser_, "return location.protocol;"), "https:");
  std::vector<PlannedField> step = wholeStep();
  usePlan({step[3]});
  browser_->preparation().embeddedPreparationID = "attempt-1";

  const EmbeddedBrowserSnapshot snapshot = blockOn(browser_->agent().embeddedObservation());
  const std::string fieldID = field("fos-input").at("id");
  const auto control = std::find_if(snapshot.controls.begin(), snapshot.controls.end(),
                                    [&](const auto& candidate) { return candidate.fieldID == fieldID; });
  ASSERT_NE(control, snapshot.controls.end());
  ASSERT_TRUE(snapshot.capabilities.has_value());
  EXPECT_THAT(*snapshot.capabilities, ::testing::Contains(WorkdayCatalogRecovery::kCapability));
  EXPECT_EQ(control->catalogQueries, (std::vector<std::string>{"Computer and Information Science", "Computer"}));

  EmbeddedBrowserAction action{.kind = "query_catalog", .target = control->id, .value = "Computer Science"};
  action.query = "Mathematics";
  EXPECT_EQ(failureOf(browser_->agent().executeEmbeddedAction(action, snapshot)),
            "This catalog search is no longer authorized. Observe the field again.");
  EXPECT_EQ(run(browser_, "return document.getElementById('fos-results').children.length;"), 0);

  action.query = "Computer and Information Science";
  blockOn(browser_->agent().executeEmbeddedAction(action, snapshot));
  // The catalog answers every subject sharing a word with the query; one of them is the alias.
  EXPECT_EQ(browser_->preparation().preparationMessage.get(),
            "Catalog search returned 3 options. Checking the approved subject\u2026");
  EXPECT_EQ(run(browser_, "return [...document.querySelectorAll('#fos-results [role=option]')].map(o => o.textContent);"),
            json::array({"Computer and Information Science", "Computer Engineering", "Information Technology"}));
  EXPECT_EQ(blockOn(WorkdayCatalogRecovery::preferredQuery(WidgetPage{&browser_->webFrames(), std::nullopt}, "fos-input",
                                                           "Computer Science", "attempt-1")),
            std::optional<std::string>("Computer and Information Science"));
}

// Tests the two-level "How Did You Hear About Us?" of the Workday tenant, where a category's row
// ("Job Board") opens a second list (Dice, Glassdoor, Indeed) and takes only a person's clicks: the
// questions popup is offered every row the site can take, each category's read through native
// clicks and named with its category, and the applicant's choice of a second-level row is chosen
// in that list, which the site then holds. Once with the kit's prompt beside its search box, once
// with the prompt opened in a layer at the end of the body that the search box does not name.
struct WorkdayTwoLevelSource : WorkdayWidgetFill, ::testing::WithParamInterface<const char*> {};

TEST_P(WorkdayTwoLevelSource, OffersAndChoosesTheSecondLevelOfATwoLevelSource) {
  constexpr const char* kTenant = "tavix-test.wd5.myworkdayjobs.com";
  constexpr const char* kApply = "tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-20001/apply/";
  server_.sites().addAccount(kTenant, "rin.okafor@example.net", "Quartz-Lantern-42");
  const std::string url = secureSite(kApply);
  browser_->selectedJob = jobAt("R-20001", url);
  load(browser_, url);
  run(browser_, R"JS(
    await fetch('/__fixture/sign-in', {method: 'POST', headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({email: 'rin.okafor@example.net', password: 'Quartz-Lantern-42'})});
    return true;)JS");
  run(browser_, "document.cookie = 'fixtureSiteVariant=' + variant + '; path=/'; return true;", {{"variant", GetParam()}});
  load(browser_, url);
  const auto sourceInput = [&] {
    return run(browser_, "const held = document.querySelector('input[name=source]');"
                         "return held ? held.id.replace(/-value$/, '') : '';").get<std::string>();
  };
  ASSERT_TRUE(waitUntil([&] { return !sourceInput().empty(); })) << "the tenant did not open its first step";
  fields_ = run(browser_, "return await " + scripts::scanFieldsScript(), {{"eagerOptionDiscovery", true}});
  // The question as a scan leaves it: without choices, or with the prompt's first level read; and
  // asked again while a sheet is up over the window (the questions popup of an earlier ask), when
  // no click reaches the page: the question keeps the choices its scan read, and the run goes on.
  const std::vector<std::string> firstLevel = {"Company Website", "Employee Referral", "Job Board", "LinkedIn",
                                               "Recruiter"};
  const std::vector<std::string> everyRow = {"Company Website > Careers Site", "Company Website > Employee Blog",
                                             "Employee Referral", "Job Board > Dice", "Job Board > Glassdoor",
                                             "Job Board > Indeed", "LinkedIn", "Recruiter"};
  const struct {
    const char* name;
    std::vector<std::string> scanned;
    bool underSheet;
    std::vector<std::string> offered;
  } scans[] = {{"no choices", {}, false, everyRow},
               {"the first level", firstLevel, false, everyRow},
               {"the first level, under a sheet", firstLevel, true, firstLevel}};
  for (const auto& scan : scans) {
    SCOPED_TRACE(scan.name);
    PlannedField asked = answer(sourceInput(), "", {{"type", "combobox"}});
    asked.options.reset();
    std::vector<FormOption> scanned;
    for (const std::string& label : scan.scanned) scanned.push_back({label, label});
    if (!scanned.empty()) asked.options = scanned;
    GtkWidget* sheet = nullptr;
    if (scan.underSheet) {
      sheet = gtk_dialog_new();
      gtk_window_set_transient_for(GTK_WINDOW(sheet), GTK_WINDOW(window_.gobj()));
      gtk_window_set_modal(GTK_WINDOW(sheet), TRUE);
      gtk_widget_show(sheet);
    }
    std::vector<std::string> labels;
    try {
      const auto offered = blockOn(browser_->prompts().popupQuestionsWithChoices({asked}, [] {}));
      ASSERT_EQ(offered.size(), 1u);
      for (const auto& option : offered[0].options.value_or(std::vector<FormOption>{})) labels.push_back(option.label);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "the ask ended: " << error.what();
    }
    if (sheet) gtk_widget_destroy(sheet);
    EXPECT_EQ(labels, scan.offered);
    EXPECT_EQ(run(browser_, "return document.querySelector('[data-automation-id=promptContainer]').hidden;"), true)
        << "the reading leaves the prompt closed";
  }

  usePlan({answer(sourceInput(), "Job Board > Indeed", {{"source", "human popup"}})});
  fill();
  EXPECT_EQ(run(browser_, "return document.querySelector('input[name=source]').value;"), "Job Board > Indeed");
  EXPECT_EQ(browser_->fill().fieldFillCounts, (FormFiller::FillCounts{1, 1, 0}));
  // The site's own word: asked to go on, it holds back the step for the fields left empty, and the
  // source is not among them.
  const auto missing = [&] {
    std::vector<std::string> fields;
    for (const json& refusal : server_.record(kTenant).value("refusals", json::array())) {
      if (refusal.value("step", "") == "My Information" && refusal.value("reason", "") == "required") {
        fields.push_back(refusal.value("field", ""));
      }
    }
    return fields;
  };
  run(browser_, "document.getElementById('flow-next').click(); return true;");
  const std::vector<std::string> leftEmpty = {"country", "legalNameSection_firstName", "legalNameSection_lastName",
                                              "addressSection_city", "email", "phone-number"};
  ASSERT_TRUE(waitUntil([&] {
    const std::vector<std::string> held = missing();
    return std::ranges::all_of(leftEmpty, [&](const std::string& name) { return std::ranges::count(held, name) > 0; });
  })) << server_.record(kTenant).dump(1);
  const std::vector<std::string> held = missing();
  EXPECT_EQ(std::ranges::count(held, std::string("source")), 0) << ::testing::PrintToString(held);
}

INSTANTIATE_TEST_SUITE_P(Renderings, WorkdayTwoLevelSource, ::testing::Values("", "portal-lists"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(*info.param ? "PortalLayer" : "Kit");
                         });

}  // namespace
}  // namespace tavix::testing
