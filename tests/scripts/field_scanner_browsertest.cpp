// The field scanner on the fixture job pages, in WebKit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "scripts/fill_script.h"
#include "scripts/script_page.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kSinglePageForm = "jobs.example-careers.test/apply/senior-backend-engineer.html";
constexpr const char* kWorkdayStep =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/applyManually";

json options(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  json list = json::array();
  for (const auto& [label, value] : pairs) list.push_back({{"label", label}, {"value", value}});
  return list;
}

// Where the scan placed the control whose element id is `elementId`: [history section, entry index,
// key], or null when the scan gave no field for it.
json placementOf(ScriptPage& page, const json& fields, const std::string& elementId) {
  const json id = page.run("return document.getElementById(id)?.getAttribute('data-vorn-apply-field') ?? null;",
                           {{"id", elementId}});
  const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
  if (field == fields.end()) return nullptr;
  return json::array({field->value("historySection", ""), field->value("historyIndex", -1), field->value("historyKey", "")});
}

TEST(FieldScanner, SinglePageFormGivesEveryControlKindGroupsFirst) {
  ScriptPage page;
  page.open(kSinglePageForm);
  const json fields = page.scan();

  struct Expected {
    const char* label;
    const char* type;
    const char* name;
    const char* tag;
    bool required;
  };
  const Expected expected[] = {
      {"Which languages do you use professionally?", "checkbox-group", "languages[]", "fieldset", false},
      {"Are you legally authorized to work in the United States?", "radio-group", "work_authorization", "fieldset", true},
      {"How did you hear about this job?", "radio-group", "source", "fieldset", false},
      {"First name *", "text", "first_name", "input", true},                         // asterisk in the label
      {"Last name *", "text", "last_name", "input", true},
      {"Email", "email", "email", "input", true},                                    // required attribute
      {"Phone", "tel", "phone", "input", true},                                      // aria-required
      {"Where are you based?", "select-one", "location", "select", false},
      {"Years of professional experience *", "combobox", "experience", "input", true},
      {"Which university did you attend most recently?", "combobox", "university", "input", false},
      {"Why are you interested in this role?", "textarea", "cover_letter", "textarea", false},
      // The lone consent box reads only "I agree": the text before it is its question.
      {"I consent to Example Careers storing and processing my application data for twelve months. I agree",
       "checkbox", "data_consent", "input", true},
      {"Portfolio or GitHub URL", "url", "portfolio", "input", false},  // inside a shadow root
  };
  ASSERT_EQ(fields.size(), std::size(expected)) << fields.dump(1);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(fields[i].at("label"), expected[i].label);
    EXPECT_EQ(fields[i].at("type"), expected[i].type);
    EXPECT_EQ(fields[i].at("name"), expected[i].name);
    EXPECT_EQ(fields[i].at("tag"), expected[i].tag);
    EXPECT_EQ(fields[i].at("required"), expected[i].required);
    EXPECT_FALSE(fields[i].contains("historySection"));
  }

  EXPECT_EQ(fields[0].at("options"), options({{"Go", "go"}, {"Rust", "rust"}, {"Python", "python"}, {"Java", "java"}}));
  EXPECT_EQ(fields[1].at("options"), options({{"Yes", "yes"}, {"No", "no"}}));
  // Hidden native radios are scanned through their visible labels.
  EXPECT_EQ(fields[2].at("options"),
            options({{"Job board", "job_board"}, {"Employee referral", "referral"}, {"Conference or meetup", "event"}}));
  // A disabled option is left out.
  EXPECT_EQ(fields[7].at("options"), options({{"Select…", ""}, {"Remote (US)", "remote-us"}, {"Austin, TX", "austin"},
                                              {"New York, NY", "nyc"}}));
  // Options that exist only while the picker is open are read eagerly, the virtualised list to its end.
  EXPECT_EQ(fields[8].at("options"), options({{"Less than 1 year", "Less than 1 year"}, {"1–2 years", "1–2 years"},
                                              {"3–5 years", "3–5 years"}, {"6–9 years", "6–9 years"},
                                              {"10+ years", "10+ years"}}));
  ASSERT_EQ(fields[9].at("options").size(), 120u);
  EXPECT_EQ(fields[9].at("options").front().at("label"), "Example State University, Campus 001");
  EXPECT_EQ(fields[9].at("options").back().at("label"), "Example State University, Campus 120");
  for (std::size_t i = 3; i < fields.size(); ++i) {
    if (fields[i].at("type") != "combobox" && fields[i].at("type") != "select-one") {
      EXPECT_TRUE(fields[i].at("options").empty()) << fields[i].at("label");
    }
  }
  // The popups were closed again.
  EXPECT_EQ(page.run("return document.querySelectorAll('[role=listbox]').length;"), 0);
}

TEST(FieldScanner, IdentifiersAreWrittenOnThePageAndHeaderSearchIsLeftOut) {
  ScriptPage page;
  page.open(kSinglePageForm);
  const json fields = page.scan({{"eagerOptionDiscovery", false}});

  const std::regex groupId("vorn-group-[0-9a-z]+-0");
  const std::regex radioId("vorn-radio-[0-9a-z]+-[01]");
  const std::regex singleId("vorn-[0-9a-z]+-([0-9]+)");
  ASSERT_GE(fields.size(), 4u);
  EXPECT_TRUE(std::regex_match(fields[0].at("id").get<std::string>(), groupId)) << fields[0].at("id");
  EXPECT_TRUE(std::regex_match(fields[1].at("id").get<std::string>(), radioId));
  EXPECT_TRUE(std::regex_match(fields[2].at("id").get<std::string>(), radioId));
  for (std::size_t i = 3; i < fields.size(); ++i) {
    std::smatch match;
    const std::string id = fields[i].at("id");
    ASSERT_TRUE(std::regex_match(id, match, singleId)) << id;
    EXPECT_EQ(std::stoul(match[1]), i - 3) << "index in the control list";
  }

  const json tags = page.run(R"JS(
    const field = (selector) => document.querySelector(selector)?.getAttribute("data-vorn-apply-field") ?? null;
    return {
      email: field("#email"),
      search: field("#site-search"),
      token: field("[name=authenticity_token]"),
      portfolio: document.querySelector("acme-text-field").shadowRoot.querySelector("input").getAttribute("data-vorn-apply-field"),
      languages: [...document.querySelectorAll("[name='languages[]']")].map((box) => box.getAttribute("data-vorn-apply-group")),
      sources: [...document.querySelectorAll("[name=source]")].map((radio) => radio.getAttribute("data-vorn-apply-radio-group")),
    };
  )JS");
  EXPECT_EQ(tags.at("email"), fieldNamed(fields, "email")->at("id"));
  EXPECT_EQ(tags.at("portfolio"), fieldNamed(fields, "portfolio")->at("id"));
  EXPECT_TRUE(tags.at("search").is_null()) << "the header search box is portal chrome";
  EXPECT_TRUE(tags.at("token").is_null());
  EXPECT_EQ(fieldNamed(fields, "q"), nullptr);
  for (const auto& tag : tags.at("languages")) EXPECT_EQ(tag, fields[0].at("id"));
  for (const auto& tag : tags.at("sources")) EXPECT_EQ(tag, fields[2].at("id"));
}

TEST(FieldScanner, ReceiptsRefuseAControlThatChangedAfterTheScan) {
  ScriptPage page;
  page.open(kSinglePageForm);
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json result = page.run(R"JS(
    const email = document.getElementById("email");
    const id = email.dataset.vornApplyField;
    const receipt = window.__tavixScannedFieldIdentities.get(id);
    const planCheck = window.__vornApplyTextPlanIdentities.get(id);
    const groupId = document.querySelector("[name=source]").dataset.vornApplyRadioGroup;
    const group = window.__tavixScannedChoiceGroups.get(groupId);
    const before = { receipt: receipt.valid(), plan: planCheck(email), group: group.valid(),
                     element: receipt.element === email, groupUrl: group.url === location.href };
    // The single-page form reuses the input for another question.
    document.querySelector("label[for=email]").textContent = "Emergency contact email";
    // One choice of the group is re-rendered with another value.
    document.getElementById("source-event").value = "meetup";
    return { before, after: { receipt: receipt.valid(), plan: planCheck(email), group: group.valid(),
                              otherText: planCheck(document.getElementById("phone")) } };
  )JS");
  EXPECT_EQ(result.at("before"),
            json({{"receipt", true}, {"plan", true}, {"group", true}, {"element", true}, {"groupUrl", true}}));
  EXPECT_EQ(result.at("after"), json({{"receipt", false}, {"plan", false}, {"group", false}, {"otherText", false}}));
}

// Tests that a Greenhouse board's education entry is placed whichever way its controls are named:
// the numbered entries ("school--0"), the older single-entry block ("school", "end-year") and a
// single entry with a prefix ("edu_school"), so that the résumé's school reaches each.
TEST(FieldScanner, GreenhouseEducationIsPlacedInBothIdStyles) {
  struct Case {
    const char* page;
    const char* elementId;
    const char* key;
    const char* section = "education";
  };
  const Case cases[] = {
      {"boards.greenhouse.io/embed/job_app/", "school--0", "school"},
      {"boards.greenhouse.io/embed/job_app/", "degree--0", "degree"},
      {"boards.greenhouse.io/embed/job_app/", "discipline--0", "field_of_study"},
      {"boards.greenhouse.io/embed/job_app/single-education.html", "school", "school"},
      {"boards.greenhouse.io/embed/job_app/single-education.html", "degree", "degree"},
      {"boards.greenhouse.io/embed/job_app/single-education.html", "discipline", "field_of_study"},
      {"boards.greenhouse.io/embed/job_app/single-education.html", "end-year", "end_year"},
      // The single entry's controls named with a prefix ("edu_end_year").
      {"boards.greenhouse.io/embed/job_app/prefixed-education.html", "edu_school", "school"},
      {"boards.greenhouse.io/embed/job_app/prefixed-education.html", "edu_degree", "degree"},
      {"boards.greenhouse.io/embed/job_app/prefixed-education.html", "edu_start_month", "start_month"},
      {"boards.greenhouse.io/embed/job_app/prefixed-education.html", "edu_end_year", "end_year"},
      // An employment entry in the newer boards' block ("employment--form").
      {"boards.greenhouse.io/embed/job_app/prefixed-education.html", "company-name-0", "company", "work"},
      {"boards.greenhouse.io/embed/job_app/prefixed-education.html", "start-date-year-0", "start_year", "work"},
  };
  ScriptPage page;
  std::string opened;
  json fields;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " #" + c.elementId);
    if (opened != c.page) {
      page.open(c.page);
      fields = page.scan({{"eagerOptionDiscovery", false}});
      opened = c.page;
    }
    EXPECT_EQ(placementOf(page, fields, c.elementId), json::array({c.section, 0, c.key})) << fields.dump(1);
  }
}

// Tests that a board numbering its education and employment blocks with one counter (the schools
// 0 and 1, the jobs 2 and 3) places each block as the entry its place among its section's blocks
// says, so that the résumé's first job reaches the block numbered 2.
TEST(FieldScanner, BoardBlocksNumberedByOneCounterArePlacedByTheirRank) {
  ScriptPage page;
  page.open("boards.greenhouse.io/embed/job_app/");
  page.run(R"JS(
    const school = (n) => `<fieldset class="education--form"><h4>Education ${n + 1}</h4>
      <label for="school--${n}">School</label><input id="school--${n}">
      <label for="degree--${n}">Degree</label><input id="degree--${n}"></fieldset>`;
    const job = (n) => `<fieldset class="employment--form"><h4>Employment ${n - 1}</h4>
      <label for="company-name-${n}">Company name</label><input id="company-name-${n}">
      <label for="title-${n}">Title</label><input id="title-${n}"></fieldset>`;
    document.body.innerHTML = `<form><h3>Education</h3>${school(0)}${school(1)}<h3>Employment</h3>${job(2)}${job(3)}</form>`;
    return true;
  )JS");
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json expected = json::parse(R"({"school--0": ["education", 0, "school"], "degree--1": ["education", 1, "degree"],
    "company-name-2": ["work", 0, "company"], "title-2": ["work", 0, "title"], "company-name-3": ["work", 1, "company"],
    "title-3": ["work", 1, "title"]})");
  for (const auto& [elementId, placement] : expected.items()) {
    SCOPED_TRACE(elementId);
    EXPECT_EQ(placementOf(page, fields, elementId), placement) << fields.dump(1);
  }
}

// Tests that an entry drawn as a block named by its number (a group's own name "Employment 2", a
// fieldset's legend "Education 1") places the controls it holds in that entry, where no heading
// names it.
TEST(FieldScanner, EntryBlocksNamedByTheirNumberPlaceTheirControls) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    const job = (n) => `<div role="group" aria-label="Employment ${n + 1}"><label for="employer-${n}a">Company Name</label>
      <input id="employer-${n}a"><label for="role-${n}a">Title</label><input id="role-${n}a"></div>`;
    document.body.innerHTML = `<form><h1>Apply</h1><div id="jobs-title">Employment</div><div aria-labelledby="jobs-title">${job(0)}${job(1)}</div>
      <fieldset><legend>Education 1</legend><label for="place-a">School</label><input id="place-a"></fieldset></form>`;
    return true;
  )JS");
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json expected = json::parse(R"({"employer-0a": ["work", 0, "company"], "role-1a": ["work", 1, "title"],
    "place-a": ["education", 0, "school"]})");
  for (const auto& [elementId, placement] : expected.items()) {
    SCOPED_TRACE(elementId);
    EXPECT_EQ(placementOf(page, fields, elementId), placement) << fields.dump(1);
  }
}

// Tests that the fields of a timeline's open form, which carry no entry number, are placed in the
// entry the expansion marked the form with, each by its question; the job's "City" as its place, not
// its employer, though its name says "employerCity"; a job's "Position" as its title.
TEST(FieldScanner, TimelineFormMarkedWithItsEntryPlacesItsFields) {
  struct Case {
    const char* elementId;
    const char* key;
    const char* section = "work";
    int index = 1;
  };
  const Case cases[] = {{"employerName-21", "company"},       {"jobTitle-22", "title"},
                        {"employerCity-23", "location"},      {"month-startDate-24", "start_month"},
                        {"year-startDate-25", "start_year"},  {"responsibilities-26", "description"},
                        // A job's title asked as its "Position", its description as its "Achievements",
                        // a school's field as its "Area of Study".
                        {"emp-31", "company", "work", 2},     {"title-31", "title", "work", 2},
                        {"desc-31", "description", "work", 2}, {"study-32", "field_of_study", "education", 0}};
  ScriptPage page;
  page.open("jobs.example-careers.test/apply/history-from-to.html");
  page.run(R"JS(
    const row = (id, name, label) => `<div class="input-row"><label for="${id}">${label}</label><input id="${id}" name="${name}"></div>`;
    document.body.innerHTML = `<h2>Experience</h2><div class="tile">Analyst, Initech<button aria-label="Edit Analyst">Edit</button></div>
      <div class="timeline-form" data-tavix-history-entry="work" data-tavix-history-index="1">
        ${row('employerName-21', 'employerName', 'Employer Name')}${row('jobTitle-22', 'jobTitle', 'Job Title')}
        ${row('employerCity-23', 'employerCity', 'City')}
        <fieldset><legend>Start Date</legend>${row('month-startDate-24', 'startDate', 'Month')}${row('year-startDate-25', 'startDate', 'Year')}</fieldset>
        <div class="input-row"><label for="responsibilities-26">Responsibilities</label><textarea id="responsibilities-26" name="responsibilities"></textarea></div>
        <button type="button">Save</button></div>
      <div class="timeline-form" data-tavix-history-entry="work" data-tavix-history-index="2">
        ${row('emp-31', 'emp', 'Company')}${row('title-31', 'title', 'Position')}
        <div class="input-row"><label for="desc-31">Achievements</label><textarea id="desc-31"></textarea></div>
        <button type="button">Save</button></div>
      <h2>Education</h2><div class="timeline-form" data-tavix-history-entry="education" data-tavix-history-index="0">
        ${row('school-32', 'school', 'Institution')}${row('study-32', 'study', 'Area of Study')}
        <button type="button">Save</button></div>`;
    return true;
  )JS");
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elementId);
    EXPECT_EQ(placementOf(page, fields, c.elementId), json::array({c.section, c.index, c.key})) << fields.dump(1);
  }
}

// Tests that a history row's dates asked "From" and "To" are placed as its start and end, as one
// month input or as a month and a year, a school's graduation year as its end year and its first and
// last years attended as its start and end years; and that a
// month typed in a text box's own format is held there by the fill that typed it, also the next time.
TEST(FieldScanner, HistoryDatesAskedFromAndToArePlacedAsStartAndEnd) {
  struct Case {
    const char* elementId;
    const char* section;
    const char* key;
    int index = 0;
  };
  const Case cases[] = {
      {"work-from-1", "work", "start_date"},        {"work-to-1", "work", "end_date"},
      {"edu-from-month-1", "education", "start_month"}, {"edu-from-year-1", "education", "start_year"},
      {"edu-to-month-1", "education", "end_month"},   {"edu-to-year-1", "education", "end_year"},
      {"work-from-2", "work", "start_date", 1},     {"work-to-2", "work", "end_date", 1},
      {"edu-graduation-2", "education", "end_year", 1},
      // One box for the month and year together, named for both, is one date, not its month.
      {"work-from-3", "work", "start_date", 2},     {"work-to-3", "work", "end_date", 2},
      // The first year attended is when the school began, though "attended" holds the letters of "end".
      {"edu-year-a-3", "education", "start_year", 2}, {"edu-last-year-3", "education", "end_year", 2},
  };
  ScriptPage page;
  page.open("jobs.example-careers.test/apply/history-from-to.html");
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elementId);
    EXPECT_EQ(placementOf(page, fields, c.elementId), json::array({c.section, c.index, c.key})) << fields.dump(1);
  }
  // The text box takes the résumé's month in the format its placeholder gives.
  const json id = page.run("return document.getElementById('work-from-2').getAttribute('data-vorn-apply-field');");
  const auto from = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
  ASSERT_NE(from, fields.end());
  const json plan = json::array({{{"id", id}, {"label", from->at("label")}, {"type", from->at("type")},
                                  {"historySection", "work"}, {"historyIndex", 1}, {"historyKey", "start_date"},
                                  {"value", "2020-02"}}});
  const json result = page.run("return await " + fillScript(), fillScriptArguments(plan, "attempt-1", {}), 90s);
  EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
  EXPECT_EQ(page.run("return document.getElementById('work-from-2').value;"), "02/2020");
  // The box's own writing of the month is what the page observation reports as the answer in place.
  EXPECT_EQ(page.run("return document.getElementById('work-from-2').getAttribute('data-vorn-apply-committed-choice');"),
            "02/2020");
  // The same plan again in the same attempt: the box already holds the month, and nothing is typed.
  page.run("document.getElementById('work-from-2').addEventListener('input', () => { window.typedAgain = true; });"
           " return true;");
  const json again = page.run("return await " + fillScript(), fillScriptArguments(plan, "attempt-1", {}), 90s);
  EXPECT_EQ(again.at("failed"), json::array()) << again.dump(1);
  EXPECT_EQ(again.at("filled"), 1) << again.dump(1);
  EXPECT_EQ(page.run("return window.typedAgain === true;"), false);
}

// Tests that a picker is scanned by what it is on any host, also inside a component's open shadow
// root, and that a required mark named by one of an aria-labelledby chain's ids marks the question
// required (and stays in its label).
TEST(FieldScanner, PickersAndRequiredMarksAreReadWhereverThePageDrawsThem) {
  struct Case {
    const char* page;
    const char* element;  // an expression for the control (a member of a group)
    const char* type;
    const char* label;
    bool required;
  };
  constexpr const char* kShown = "jobs.example-careers.test/apply/shown-controls.html";
  constexpr const char* kShadow = "jobs.smartrecruiters.com/TavixTest/900300-site-engineer/apply/";
  const Case cases[] = {
      {kShown, "document.querySelector('careers-picker').shadowRoot.querySelector('button')", "combobox",
       "Employment type", false},
      {kShown, "document.querySelector('[data-field=team]')", "combobox", "Which team interests you most?", false},
      {kShown, "document.querySelectorAll('[data-toggles=relocate] button')[0]", "radio-group",
       "Are you willing to relocate to Denver? *", true},
      {kShown, "document.querySelectorAll('[data-toggles=sponsorship] button')[0]", "radio-group",
       "Will you now or in the future require visa sponsorship?", false},
      {kShadow, "document.getElementById('firstName').shadowRoot.querySelector('input')", "text", "First name *", true},
      {kShadow, "document.getElementById('email').shadowRoot.querySelector('input')", "email", "Email *", true},
      {kShadow, "document.getElementById('city').shadowRoot.querySelector('input')", "combobox", "City *", true},
  };
  ScriptPage page;
  std::string opened;
  json fields;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.element);
    if (opened != c.page) {
      page.open(c.page);
      fields = page.scan({{"eagerOptionDiscovery", false}});
      opened = c.page;
    }
    const json id = page.run("const element = " + std::string(c.element) +
                             "; return element?.getAttribute('data-vorn-apply-field') ??"
                             " element?.getAttribute('data-vorn-apply-radio-group') ?? null;");
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
    ASSERT_NE(field, fields.end()) << fields.dump(1);
    EXPECT_EQ(field->at("type"), c.type) << field->dump();
    EXPECT_EQ(field->at("label"), c.label) << field->dump();
    EXPECT_EQ(field->at("required"), c.required) << field->dump();
  }
}

// Tests that a row of toggle buttons under one question is read as its choice however the page marks
// the pressed button (aria-pressed from the start, aria-pressed only once pressed, or only a class),
// that the fill presses the fitting one and reads it back by that mark, and that a row of buttons
// that is not a question's (unnamed, holding a link, submitting) is no choice.
TEST(FieldScanner, ARowOfToggleButtonsUnderOneQuestionIsAChoiceHoweverThePressedOneIsMarked) {
  struct Case {
    const char* name;
    const char* row;  // the question's markup; its buttons are #yes and #no when it is a choice
    const char* press;  // how the page marks the pressed button: "aria", "checked", "class"
    bool choice;
    bool required = true;  // the question is marked required
  };
  const Case cases[] = {
      {"pressed state from the start",
       R"(<div role="group" aria-labelledby="q"><span id="q">Are you authorized to work here? *</span>
          <button type="button" id="yes" aria-pressed="false">Yes</button><button type="button" id="no" aria-pressed="false">No</button></div>)",
       "aria", true},
      {"pressed state only once pressed",
       R"(<label id="q">Are you authorized to work here? *</label><div role="group" aria-labelledby="q">
          <button type="button" id="yes" class="_option_x1">Yes</button><button type="button" id="no" class="_option_x1">No</button></div>)",
       "aria", true},
      {"pressed only by a class",
       R"(<fieldset><legend>Are you authorized to work here?</legend>
          <button type="button" id="yes" class="toggle">Yes</button><button type="button" id="no" class="toggle">No</button></fieldset>)",
       "class", true, false},
      {"radio buttons of a named radio group",
       R"(<div role="radiogroup" aria-labelledby="q"><span id="q">Are you authorized to work here? *</span>
          <button type="button" role="radio" id="yes" aria-checked="false">Yes</button><button type="button" role="radio" id="no" aria-checked="false">No</button></div>)",
       "checked", true},
      {"a row with no question",
       R"(<div role="group"><button type="button" id="yes">Yes</button><button type="button" id="no">No</button></div>)",
       "class", false},
      {"a row holding a link",
       R"(<div role="group" aria-label="Pagination"><button type="button" id="yes">Previous</button>
          <a href="#next">Page 2</a><button type="button" id="no">Next</button></div>)",
       "class", false},
      {"a row of form buttons",
       R"(<fieldset><legend>Your answer</legend><button id="yes">Save</button><button id="no">Cancel</button></fieldset>)",
       "class", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open(kSinglePageForm);
    page.run(std::string(R"(document.body.innerHTML = `<form id="apply" onsubmit="return false">)") + c.row +
                 R"(</form>`;
             const buttons = [...document.querySelectorAll('#yes, #no')];
             for (const button of buttons) button.addEventListener('click', () => {
               for (const other of buttons) {
                 if (press === 'class') other.classList.toggle('is-selected', other === button);
                 else if (press === 'checked') other.setAttribute('aria-checked', String(other === button));
                 else other.setAttribute('aria-pressed', String(other === button));
               }
             });
             return true;)",
             {{"press", c.press}});
    const json fields = page.scan({{"eagerOptionDiscovery", false}});
    const json id = page.run("return document.getElementById('no').getAttribute('data-vorn-apply-radio-group');");
    if (!c.choice) {
      EXPECT_TRUE(id.is_null()) << fields.dump(1);
      continue;
    }
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
    ASSERT_NE(field, fields.end()) << fields.dump(1);
    EXPECT_EQ(field->at("type"), "radio-group");
    EXPECT_EQ(field->at("label"), std::string("Are you authorized to work here?") + (c.required ? " *" : ""));
    EXPECT_EQ(field->at("required"), c.required);
    EXPECT_EQ(field->at("options"), json::parse(R"([{"label":"Yes","value":"Yes"},{"label":"No","value":"No"}])"));
    const json plan = json::array(
        {{{"id", id}, {"label", field->at("label")}, {"type", "radio-group"}, {"options", field->at("options")},
          {"value", "No"}}});
    const json result = page.run("return await " + fillScript(), fillScriptArguments(plan, "attempt-1", {}), 90s);
    EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
    EXPECT_EQ(result.at("filled"), 1) << result.dump(1);
    // The page's own mark says the No button is the pressed one, and only it.
    EXPECT_EQ(page.run(R"(const pressed = (button) => button.getAttribute('aria-pressed') === 'true'
                           || button.getAttribute('aria-checked') === 'true' || button.classList.contains('is-selected');
                         return [pressed(document.getElementById('yes')), pressed(document.getElementById('no'))];)"),
              json::parse("[false, true]"));
  }
}

// Tests that on a site other than Workday a control of a numbered history row ("Work Experience 2")
// is placed in its entry, keyed by its prompt, and that a control merely under a section heading
// of that name is not.
TEST(FieldScanner, NumberedHistoryRowsOfAnotherSiteGivePlacements) {
  ScriptPage page;
  page.open(kSinglePageForm);
  page.run(R"(document.body.innerHTML = `
    <h3>Work Experience</h3>
    <label for=alone>Job Title</label><input id=alone>
    <section><h3>Work Experience</h3>
      <div class=row><h4>Work Experience 1</h4>
        <label for=r1-title>Job Title*</label><input id=r1-title>
        <label for=r1-employer>Employer Name*</label><input id=r1-employer>
        <input type=checkbox id=r1-now><label for=r1-now>Current Job</label>
        <span id=r1-from>From</span><select id=r1-from-month aria-labelledby=r1-from><option value="">Month</option><option value="04">April</option></select>
        <input id=r1-from-year aria-label="From year">
        <label for=r1-duties>Responsibilities</label><textarea id=r1-duties></textarea>
      </div>
      <div class=row><h4>Work Experience 2</h4>
        <label for=r2-title>Job Title*</label><input id=r2-title>
        <span id=r2-to>To</span><input id=r2-endDate-month aria-labelledby=r2-to>
        <label for=r2-summary>Summary</label><textarea id=r2-summary></textarea>
      </div>
      <button type=button>Add</button>
    </section>`; return true;)");
  const json fields = page.scan();
  struct Case {
    const char* elementId;
    const char* section;  // nullptr: no history placement
    int index;
    const char* key;
  };
  const Case cases[] = {
      {"alone", nullptr, 0, nullptr},
      {"r1-title", "work", 0, "title"},
      {"r1-employer", "work", 0, "company"},
      {"r1-now", "work", 0, "current"},
      {"r1-from-month", "work", 0, "start_month"},
      {"r1-from-year", "work", 0, "start_year"},
      {"r1-duties", "work", 0, "description"},
      {"r2-title", "work", 1, "title"},
      {"r2-endDate-month", "work", 1, "end_month"},
      {"r2-summary", "work", 1, "description"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elementId);
    const json id = page.run("return document.getElementById(id)?.getAttribute('data-vorn-apply-field') ?? null;",
                             {{"id", c.elementId}});
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
    ASSERT_NE(field, fields.end()) << fields.dump(1);
    if (c.section == nullptr) {
      EXPECT_FALSE(field->contains("historySection")) << field->dump();
      continue;
    }
    EXPECT_EQ(field->value("historySection", ""), c.section) << field->dump();
    EXPECT_EQ(field->value("historyIndex", -1), c.index) << field->dump();
    EXPECT_EQ(field->value("historyKey", ""), c.key) << field->dump();
  }
}

// Tests that a school's "Degree Completed?" asks whether its degree was completed, not which degree
// it was, and that the school's degree and graduation year beside it keep their own places.
TEST(FieldScanner, ASchoolsDegreeCompletedIsAskedApartFromItsDegree) {
  ScriptPage page;
  page.open(kSinglePageForm);
  page.run(R"(document.body.innerHTML = `
    <section><h3>Education</h3>
      <div class=row><h4>Education 1</h4>
        <label for=e1-school>School*</label><input id=e1-school>
        <label for=e1-degree>Degree*</label><select id=e1-degree><option value="">Select</option><option>Masters Degree</option></select>
        <fieldset><legend>Degree Completed?*</legend>
          <label><input type=radio name=e1-done value=Y>Yes</label><label><input type=radio name=e1-done value=N>No</label></fieldset>
        <label for=e1-year>Graduation Year</label><input id=e1-year placeholder=YYYY>
      </div>
      <button type=button>Add Another Education</button>
    </section>`; return true;)");
  const json fields = page.scan();
  const std::pair<const char*, const char*> cases[] = {
      {"School", "school"}, {"Degree", "degree"}, {"Degree Completed?", "completed"}, {"Graduation Year", "end_year"}};
  for (const auto& [label, key] : cases) {
    SCOPED_TRACE(label);
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) {
      const std::string shown = f.value("label", "");
      return shown.rfind(label, 0) == 0 && (shown.size() == std::strlen(label) || shown[std::strlen(label)] == '*');
    });
    ASSERT_NE(field, fields.end()) << fields.dump(1);
    EXPECT_EQ(field->value("historySection", ""), "education") << field->dump();
    EXPECT_EQ(field->value("historyIndex", -1), 0) << field->dump();
    EXPECT_EQ(field->value("historyKey", ""), key) << field->dump();
  }
}

// Tests that a one-page form whose history sections each draw their blocks under a numbered heading
// of their own ("Education 1", "Employment 1") places each block's fields in its entry, and the
// questions around the sections (the applicant's name, a notice period) in none, whether the form
// has one such section or two.
TEST(FieldScanner, NumberedBlocksOfAOnePageFormPlaceOnlyTheirOwnFields) {
  struct Case {
    const char* elementId;
    const char* section;  // nullptr: no history placement
    int index;
  };
  const std::string personal = R"(
    <label for=first>First Name *</label><input id=first>
    <label for=email>Email *</label><input id=email type=email>)";
  const std::string education = R"(
    <section><h2>Education</h2>
      <div class=block><h3>Education 1</h3>
        <label for=school-0>School *</label><input id=school-0>
        <label for=degree-0>Degree *</label><select id=degree-0><option value="">--</option><option>Masters</option></select>
      </div><button type=button>Add another</button></section>)";
  const std::string employment = R"(
    <section><h2>Employment</h2>
      <div class=block><h3>Employment 1</h3>
        <label for=company-0>Company *</label><input id=company-0>
        <label for=title-0>Title *</label><input id=title-0>
      </div><button type=button>Add another</button></section>)";
  const std::string questions = R"(
    <label for=notice>What is your notice period?</label><input id=notice>)";
  const struct {
    const char* what;
    std::string html;
    std::vector<Case> cases;
  } pages[] = {
      {"education and employment", personal + education + employment + questions,
       {{"first", nullptr, 0}, {"email", nullptr, 0}, {"school-0", "education", 0}, {"degree-0", "education", 0},
        {"company-0", "work", 0}, {"title-0", "work", 0}, {"notice", nullptr, 0}}},
      {"education alone", personal + education + questions,
       {{"first", nullptr, 0}, {"school-0", "education", 0}, {"degree-0", "education", 0}, {"notice", nullptr, 0}}},
  };
  for (const auto& form : pages) {
    SCOPED_TRACE(form.what);
    ScriptPage page;
    page.open(kSinglePageForm);
    page.run("document.body.innerHTML = '<form>' + html + '</form>'; return true;", {{"html", form.html}});
    const json fields = page.scan();
    for (const Case& c : form.cases) {
      SCOPED_TRACE(c.elementId);
      const json id = page.run("return document.getElementById(id)?.getAttribute('data-vorn-apply-field') ?? null;",
                               {{"id", c.elementId}});
      const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
      ASSERT_NE(field, fields.end()) << fields.dump(1);
      if (c.section == nullptr) {
        EXPECT_FALSE(field->contains("historySection")) << field->dump();
        continue;
      }
      EXPECT_EQ(field->value("historySection", ""), c.section) << field->dump();
      EXPECT_EQ(field->value("historyIndex", -1), c.index) << field->dump();
    }
  }
}

// Tests that the entries of a history section under its own heading, drawn alike and told apart by
// the number their fields' ids end in (counted from 0, from 1, on the block or on each field), are
// placed in the résumé's entries in their order, each control in its own entry and none in another's,
// while fields under such a heading whose ids merely end in digits are placed nowhere.
TEST(FieldScanner, EntriesOfAHistorySectionAreToldApartByTheirNumbers) {
  struct Case {
    const char* what;
    const char* body;
    const char* elementId;
    const char* section;  // nullptr: no history placement
    int index;
    const char* key;
  };
  constexpr const char* kFromZero = R"(
    <div><h3>Education</h3><div>
      <div class=education id=education-0><label for=school--0>School*</label><input id=school--0><input type=hidden name=school--0>
        <label for=discipline--0>Discipline*</label><input id=discipline--0 role=combobox>
        <label for=end-year--0>End date year</label><input id=end-year--0></div>
      <div class=education id=education-1><label for=school--1>School*</label><input id=school--1><input type=hidden name=school--1>
        <label for=discipline--1>Discipline*</label><input id=discipline--1 role=combobox>
        <label for=end-year--1>End date year</label><input id=end-year--1></div></div>
      <button type=button>+ Add another</button></div>
    <div><h3>Employment</h3><div>
      <div class=employment><label for=company-name-0>Company name*</label><input id=company-name-0>
        <label for=title-0>Title*</label><input id=title-0>
        <input type=checkbox id=current-role-0_1><label for=current-role-0_1>Current role</label></div>
      <div class=employment><label for=company-name-1>Company name*</label><input id=company-name-1>
        <label for=title-1>Title*</label><input id=title-1>
        <input type=checkbox id=current-role-1_1><label for=current-role-1_1>Current role</label></div></div></div>
    <div><h3>Questions</h3><label for=q-1>Title of your thesis</label><input id=q-1></div>)";
  constexpr const char* kFromOne = R"(
    <div><h3>Employment</h3>
      <div id=employment_1><label for=employment_company_name_1>Company Name *</label><input id=employment_company_name_1>
        <fieldset><legend>Start Date</legend><input aria-label="Start Date Month" id=employment_start_month_1>
        <input aria-label="Start Date Year" id=employment_start_year_1></fieldset></div>
      <div id=employment_2><label for=employment_company_name_2>Company Name *</label><input id=employment_company_name_2>
        <fieldset><legend>Start Date</legend><input aria-label="Start Date Month" id=employment_start_month_2>
        <input aria-label="Start Date Year" id=employment_start_year_2></fieldset></div></div>)";
  constexpr const char* kLoneDigits = R"(
    <div><h3>Experience</h3><label for=question_40112001>Years with Python</label><input id=question_40112001>
      <label for=question_40112002>Job title you want</label><input id=question_40112002></div>)";
  // A section of past jobs under a heading that places it in the past, each block under its own
  // numbered heading, a job to the present ticked as "Present Employer".
  constexpr const char* kPrevious = R"(
    <div><h2>Previous Employment</h2>
      <div><h4>Previous Employment 1</h4><label for=owe_employer_1>Employer Name *</label><input id=owe_employer_1>
        <label for=owe_title_1>Job Title *</label><input id=owe_title_1>
        <label><input type=checkbox id=owe_present_1> Present Employer</label></div>
      <div><h4>Previous Employment 2</h4><label for=owe_employer_2>Employer Name *</label><input id=owe_employer_2>
        <label for=owe_title_2>Job Title *</label><input id=owe_title_2>
        <label><input type=checkbox id=owe_present_2> Present Employer</label></div></div>
    <div><h2>Education</h2><label for=edu_school_1>School</label><input id=edu_school_1>
      <label for=edu_major_1>Major</label><input id=edu_major_1></div>)";
  // Questions of a job that name its being the present one but ask something else: its name, its
  // title.
  constexpr const char* kPresentAsked = R"(
    <div><h2>Work Experience</h2>
      <div><h4>Work Experience 1</h4><label for=pe_name_1>Name of present employer</label><input id=pe_name_1>
        <label for=pe_title_1>Present job title</label><input id=pe_title_1></div></div>)";
  // Editors the history expansion opened and marked with their entries, asked in short words.
  constexpr const char* kEditors = R"(
    <div role=dialog data-tavix-history-entry=work data-tavix-history-index=1>
      <label for=w-description>Description</label><textarea id=w-description></textarea></div>
    <div role=dialog data-tavix-history-entry=education data-tavix-history-index=1>
      <label for=e-year>Year Completed</label><select id=e-year><option>2015</option></select>
      <label for=e-from>From</label><input id=e-from placeholder=YYYY>
      <label for=e-to>To (or expected) *</label><input id=e-to placeholder=YYYY></div>)";
  const Case cases[] = {
      {"a job's description", kEditors, "w-description", "work", 1, "description"},
      {"a school's year completed", kEditors, "e-year", "education", 1, "end_year"},
      {"a year box asked From", kEditors, "e-from", "education", 1, "start_year"},
      {"a year box asked To (or expected)", kEditors, "e-to", "education", 1, "end_year"},
      {"a school of the first entry, from 0", kFromZero, "school--0", "education", 0, "school"},
      {"a school of the second entry, from 0", kFromZero, "school--1", "education", 1, "school"},
      {"a discipline", kFromZero, "discipline--1", "education", 1, "field_of_study"},
      {"a graduation year", kFromZero, "end-year--1", "education", 1, "end_year"},
      {"a company of the first job", kFromZero, "company-name-0", "work", 0, "company"},
      {"a title of the second job", kFromZero, "title-1", "work", 1, "title"},
      {"a current role of the second job", kFromZero, "current-role-1_1", "work", 1, "current"},
      {"a question under another heading", kFromZero, "q-1", nullptr, 0, nullptr},
      {"a company of the first job, from 1", kFromOne, "employment_company_name_1", "work", 0, "company"},
      {"a start year of the second job, from 1", kFromOne, "employment_start_year_2", "work", 1, "start_year"},
      {"a lone question ending in digits", kLoneDigits, "question_40112002", nullptr, 0, nullptr},
      {"an employer of previous employment", kPrevious, "owe_employer_1", "work", 0, "company"},
      {"a title of the second previous job", kPrevious, "owe_title_2", "work", 1, "title"},
      {"a present employer", kPrevious, "owe_present_1", "work", 0, "current"},
      {"the name of the present employer", kPresentAsked, "pe_name_1", "work", 0, "company"},
      {"the present job's title", kPresentAsked, "pe_title_1", "work", 0, "title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " (" + c.elementId + ")");
    ScriptPage page;
    page.open(kSinglePageForm);
    page.run("document.body.innerHTML = body; return true;", {{"body", c.body}});
    const json fields = page.scan({{"eagerOptionDiscovery", false}});
    const json id = page.run("return document.getElementById(id)?.getAttribute('data-vorn-apply-field') ?? null;",
                             {{"id", c.elementId}});
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
    ASSERT_NE(field, fields.end()) << fields.dump(1);
    if (c.section == nullptr) {
      EXPECT_FALSE(field->contains("historySection")) << field->dump();
      continue;
    }
    EXPECT_EQ(field->value("historySection", ""), c.section) << field->dump();
    EXPECT_EQ(field->value("historyIndex", -1), c.index) << field->dump();
    EXPECT_EQ(field->value("historyKey", ""), c.key) << field->dump();
  }
}

// Tests that on a site other than Workday an entry named by a control's ancestor ("education_2",
// in any case and any of the identity attributes) places the control, in an open shadow tree too,
// while a hidden row heading and a row heading beside another in the same box place nothing.
TEST(FieldScanner, HistoryEntriesOfAnotherSiteAreFoundFromTheDocumentOnce) {
  ScriptPage page;
  page.open(kSinglePageForm);
  page.run(R"(document.body.innerHTML = `
    <div name="EDUCATION_2"><label for=e-school>School</label><input id=e-school></div>
    <fieldset data-automation-id="workExperience-3"><label for=w-title>Job Title</label><input id=w-title></fieldset>
    <div><h4 hidden>Work Experience 4</h4><label for=h-title>Job Title</label><input id=h-title></div>
    <div><h4>Education 1</h4><h4>Education 2</h4><label for=b-school>School</label><input id=b-school></div>
    <div id=host></div>`;
    const inner = document.getElementById("host").attachShadow({ mode: "open" });
    inner.innerHTML = `<div><h4>Work Experience 5</h4><label>Employer <input id=s-company></label></div>`;
    return true;)");
  const json fields = page.scan();
  struct Case {
    const char* elementId;
    const char* section;  // nullptr: no history placement
    int index;
    const char* key;
  };
  const Case cases[] = {
      {"e-school", "education", 1, "school"},
      {"w-title", "work", 2, "title"},
      {"h-title", nullptr, 0, nullptr},
      {"b-school", nullptr, 0, nullptr},
      {"s-company", "work", 4, "company"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elementId);
    const json id = page.run(
        "const found = document.getElementById(id) ?? document.getElementById('host').shadowRoot.getElementById(id);"
        "return found?.getAttribute('data-vorn-apply-field') ?? null;",
        {{"id", c.elementId}});
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
    ASSERT_NE(field, fields.end()) << fields.dump(1);
    if (c.section == nullptr) {
      EXPECT_FALSE(field->contains("historySection")) << field->dump();
      continue;
    }
    EXPECT_EQ(field->value("historySection", ""), c.section) << field->dump();
    EXPECT_EQ(field->value("historyIndex", -1), c.index) << field->dump();
    EXPECT_EQ(field->value("historyKey", ""), c.key) << field->dump();
  }
}

// Tests that a control's receipt is refused once the page gives or takes away what places it in a
// history after the scan (an entry identity or a row heading, in the document or in an open shadow
// tree), and still holds after a change that places nothing.
TEST(FieldScanner, ReceiptsFollowTheHistoryPlacementThePageChangesAfterTheScan) {
  struct Case {
    const char* what;
    const char* page;    // the body; the control is #title, in the document or in #host's shadow tree
    const char* change;  // run after the scan
    bool validAfter;
  };
  const Case cases[] = {
      {"an ancestor named as an entry", "<div id=row><label for=title>Job Title</label><input id=title></div>",
       "document.getElementById('row').setAttribute('name', 'workExperience-1');", false},
      {"the control moved into an entry", "<label for=title>Job Title</label><input id=title>",
       "const row = document.createElement('div'); row.dataset.automationId = 'workExperience-2';"
       "document.body.append(row); row.append(...document.body.querySelectorAll('label, input'));",
       false},
      {"the entry's name taken away",
       "<div id=row name=workExperience-1><label for=title>Job Title</label><input id=title></div>",
       "document.getElementById('row').removeAttribute('name');", false},
      {"a row heading added", "<div id=row><label for=title>Job Title</label><input id=title></div>",
       "document.getElementById('row').insertAdjacentHTML('afterbegin', '<h4>Work Experience 1</h4>');", false},
      {"an entry named in a shadow tree", "<div id=host></div>",
       "control().parentElement.setAttribute('id', 'education-1');", false},
      {"an ancestor marked as an open entry form", "<div id=row><label for=title>Job Title</label><input id=title></div>",
       "const row = document.getElementById('row'); row.dataset.tavixHistoryIndex = '0';"
       "row.dataset.tavixHistoryEntry = 'work';",
       false},
      {"the control moved into an entry form", "<label for=title>Job Title</label><input id=title>",
       "document.body.insertAdjacentHTML('beforeend', '<div data-tavix-history-entry=work data-tavix-history-index=1></div>');"
       "document.body.lastElementChild.append(...document.body.querySelectorAll('label, input'));",
       false},
      {"a paragraph added", "<div id=row><label for=title>Job Title</label><input id=title></div>",
       "document.body.insertAdjacentHTML('beforeend', '<p id=note>Saved</p>');", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptPage page;
    page.open(kSinglePageForm);
    page.run(R"(document.body.innerHTML = body;
      const host = document.getElementById("host");
      if (host) host.attachShadow({ mode: "open" }).innerHTML = `<div><label>Job Title <input id=title></label></div>`;
      return true;)",
             {{"body", c.page}});
    page.scan({{"eagerOptionDiscovery", false}});
    const std::string control =
        "const control = () => document.getElementById('title') ?? document.getElementById('host').shadowRoot.getElementById('title');";
    const json result = page.run(control + R"(
      const receipt = () => window.__tavixScannedFieldIdentities.get(control().dataset.vornApplyField);
      const before = receipt().valid();
      )" + std::string(c.change) + R"(
      return { before, after: receipt().valid() };)");
    EXPECT_EQ(result, json({{"before", true}, {"after", c.validAfter}}));
  }
}

// Tests that a later scan of the same document places a control by what the page changed since the
// earlier scan: a row marked as an open entry form, an entry identity, a row heading, and a row
// moved into a shadow tree, where the document's facts are read afresh.
TEST(FieldScanner, ALaterScanPlacesByWhatThePageChangedSinceTheEarlierOne) {
  struct Case {
    const char* what;
    const char* change;  // run between the scans; the control is #title, in #row
    int index;
  };
  const Case cases[] = {
      {"an entry form marked",
       "row.dataset.tavixHistoryIndex = '2'; row.dataset.tavixHistoryEntry = 'work';", 2},
      {"an entry identity given", "row.setAttribute('name', 'workExperience-2');", 1},
      {"a row heading added", "row.insertAdjacentHTML('afterbegin', '<h4>Work Experience 4</h4>');", 3},
      {"the row moved into a shadow tree with a row heading",
       "const host = document.createElement('div'); document.body.append(host);"
       "const inner = host.attachShadow({ mode: 'open' }); inner.append(row);"
       "row.insertAdjacentHTML('afterbegin', '<h4>Work Experience 5</h4>');",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptPage page;
    page.open(kSinglePageForm);
    page.run(R"(document.body.innerHTML = "<div id=row><label for=title>Job Title</label><input id=title></div>";
      return true;)");
    const auto placement = [&] {
      const json fields = page.scan({{"eagerOptionDiscovery", false}});
      const json id = page.run(
          "const row = document.getElementById('row') ?? [...document.querySelectorAll('div')].map((d) => d.shadowRoot)"
          ".find(Boolean).getElementById('row');"
          "return row.querySelector('input').getAttribute('data-vorn-apply-field');");
      const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
      return field == fields.end() ? json(nullptr) : json::array({field->value("historySection", ""), field->value("historyIndex", -1)});
    };
    EXPECT_EQ(placement(), json::array({"", -1}));
    page.run(std::string("const row = document.getElementById('row');") + c.change + "return true;");
    EXPECT_EQ(placement(), json::array({"work", c.index}));
  }
}

TEST(FieldScanner, WorkdayStepGivesHistoryPlacementsAndFieldLabels) {
  ScriptPage page;
  page.open(kWorkdayStep);
  const json fields = page.scan();

  auto byElementId = [&](const std::string& elementId) -> json {
    const json fieldId = page.run("return document.getElementById(id)?.getAttribute('data-vorn-apply-field') ?? null;",
                                  {{"id", elementId}});
    for (const auto& field : fields) {
      if (field.at("id") == fieldId) return field;
    }
    return nullptr;
  };

  struct Expected {
    const char* elementId;
    const char* section;  // nullptr: no history placement
    int index;
    const char* key;
  };
  const Expected expected[] = {
      {"workExperience-1--jobTitle", "work", 0, "title"},
      {"workExperience-1--companyName", "work", 0, "company"},
      {"workExperience-1--location", "work", 0, "location"},
      {"workExperience-1--currentlyWorkHere", "work", 0, "current"},
      {"workExperience-1--startDate-dateSectionMonth-input", "work", 0, "start_month"},
      {"workExperience-1--startDate-dateSectionYear-input", "work", 0, "start_year"},
      {"workExperience-1--endDate-dateSectionMonth-input", "work", 0, "end_month"},
      {"workExperience-1--endDate-dateSectionYear-input", "work", 0, "end_year"},
      {"workExperience-1--roleDescription", "work", 0, "description"},
      {"workExperience-2--jobTitle", "work", 1, "title"},
      {"workExperience-2--companyName", "work", 1, "company"},
      {"education-1--schoolName", "education", 0, "school"},
      {"education-1--degree", "education", 0, "degree"},
      {"education-1--fieldOfStudy", "education", 0, "field_of_study"},
      {"education-1--gradeAverage", "education", 0, "gpa"},
      {"skills--skills", nullptr, 0, nullptr},
      {"country", nullptr, 0, nullptr},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.elementId);
    const json field = byElementId(e.elementId);
    ASSERT_TRUE(field.is_object());
    if (e.section == nullptr) {
      EXPECT_FALSE(field.contains("historySection"));
      EXPECT_FALSE(field.contains("historyIndex"));
      continue;
    }
    EXPECT_EQ(field.at("historySection"), e.section);
    EXPECT_EQ(field.at("historyIndex"), e.index);
    EXPECT_EQ(field.at("historyKey"), e.key);
  }

  // "I currently work here" stays a single checkbox; the picker showing a country is labelled by its question.
  EXPECT_EQ(byElementId("workExperience-1--currentlyWorkHere").at("type"), "checkbox");
  const json country = byElementId("country");
  EXPECT_EQ(country.at("label"), "Country*");
  EXPECT_EQ(country.at("type"), "combobox");
  EXPECT_TRUE(country.at("required"));
  EXPECT_EQ(country.at("options"), options({{"Canada", "Canada"}, {"Mexico", "Mexico"}, {"United Kingdom", "United Kingdom"},
                                            {"United States of America", "United States of America"}}));
  EXPECT_EQ(byElementId("skills--skills").at("type"), "workday-skills");
  EXPECT_EQ(byElementId("skills--skills").at("label"), "Type to Add Skills");
  EXPECT_EQ(byElementId("education-1--degree").at("options").size(), 5u);
  EXPECT_EQ(byElementId("education-1--fieldOfStudy").at("label"), "Field of Study");
  EXPECT_EQ(byElementId("workExperience-1--startDate-dateSectionMonth-input").at("label"), "Month");
  EXPECT_TRUE(byElementId("workExperience-1--jobTitle").at("required"));

  // Portal chrome of the Workday header is never a field.
  const json chrome = page.run(R"JS(
    return ["[data-automation-id=keywordSearchInput]", "[data-automation-id=settingsSelector]",
            "[data-automation-id=accountMenu]"].map((s) => document.querySelector(s).hasAttribute("data-vorn-apply-field"));
  )JS");
  EXPECT_EQ(chrome, json({false, false, false}));
}

TEST(FieldScanner, NonEagerScanOpensOnlySensitivePromptsAndTheCacheServesTheNextScan) {
  ScriptPage page;
  page.open(kWorkdayStep);
  page.run(R"JS(
    window.__opened = {};
    for (const button of document.querySelectorAll("main button[aria-haspopup=listbox]")) {
      button.addEventListener("click", () => { window.__opened[button.id] = (window.__opened[button.id] || 0) + 1; });
    }
    return true;
  )JS");
  auto optionsOf = [&](const json& fields, const std::string& elementId) {
    const json fieldId = page.run("return document.getElementById(id).getAttribute('data-vorn-apply-field');",
                                  {{"id", elementId}});
    for (const auto& field : fields) {
      if (field.at("id") == fieldId) return field.at("options");
    }
    return json();
  };

  const json first = page.scan({{"eagerOptionDiscovery", false}});
  EXPECT_EQ(page.run("return window.__opened;"), json({{"workAuthorization", 1}}));
  EXPECT_EQ(optionsOf(first, "workAuthorization"), options({{"Yes", "Yes"}, {"No", "No"}}));
  EXPECT_TRUE(optionsOf(first, "sponsorship").empty());
  EXPECT_TRUE(optionsOf(first, "country").empty());

  const json second = page.scan({{"eagerOptionDiscovery", false}});
  EXPECT_EQ(page.run("return window.__opened;"), json({{"workAuthorization", 1}})) << "served from the option cache";
  EXPECT_EQ(optionsOf(second, "workAuthorization"), options({{"Yes", "Yes"}, {"No", "No"}}));

  // Option discovery for a chosen field of the latest scan opens just that picker.
  const json sponsorshipId = page.run("return document.getElementById('sponsorship').getAttribute('data-vorn-apply-field');");
  const json discovered = page.scan({{"optionFieldIDs", json::array({sponsorshipId, "vorn-gone-1"})}});
  EXPECT_EQ(discovered, json::array({{{"id", sponsorshipId}, {"options", options({{"Yes", "Yes"}, {"No", "No"}})}}}));
  EXPECT_EQ(page.run("return window.__opened.sponsorship;"), 1);
  const json third = page.scan({{"eagerOptionDiscovery", false}});
  EXPECT_EQ(optionsOf(third, "sponsorship"), options({{"Yes", "Yes"}, {"No", "No"}}));
  EXPECT_EQ(page.run("return window.__opened.sponsorship;"), 1);
}

TEST(FieldScanner, ReportsAtMost250FieldsGroupsFirst) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    let html = "";
    for (let i = 0; i < 300; i += 1) html += `<label for="q${i}">Question ${i}</label><input id="q${i}" name="q${i}" type="text">`;
    for (let g = 0; g < 10; g += 1) {
      html += `<fieldset><legend>Group ${g}</legend><label><input type="checkbox" name="g${g}" value="a"> A</label>` +
              `<label><input type="checkbox" name="g${g}" value="b"> B</label></fieldset>`;
    }
    document.getElementById("root").innerHTML = `<form>${html}</form>`;
    return true;
  )JS");
  const json fields = page.scan();
  ASSERT_EQ(fields.size(), 250u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(fields[i].at("type"), "checkbox-group") << i;
  EXPECT_EQ(fields[10].at("label"), "Question 0");
  EXPECT_EQ(fields[249].at("label"), "Question 239");
  EXPECT_EQ(page.run("return document.getElementById('q240').hasAttribute('data-vorn-apply-field');"), false);
}

// The scan keeps what it reads of labels and text while nothing but itself runs; opening a popup
// runs the page's code, which may change any other question.
TEST(FieldScanner, WhatAnOpenedPopupChangesIsReadAfterIt) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    document.getElementById("root").innerHTML = `<form>
      <label id="pick-label" for="pick">Preferred office</label>
      <div class="picker"><input id="pick" name="pick" role="combobox" aria-haspopup="listbox"
        aria-expanded="false" aria-labelledby="pick-label" aria-controls="pick-menu"></div>
      <label for="city" id="city-label">Home city</label><input id="city" name="city" type="text">
      <label for="notes" id="notes-label">Notes</label><input id="notes" name="notes" type="text"></form>`;
    const pick = document.getElementById("pick");
    pick.parentElement.addEventListener("mousedown", () => {
      if (document.getElementById("pick-menu")) return;
      // The site marks the next question required and renames another once an office is offered.
      document.getElementById("city-label").textContent = "Home city *";
      document.getElementById("notes-label").replaceWith(Object.assign(document.createElement("label"),
        { htmlFor: "notes", textContent: "Anything else we should know" }));
      const menu = Object.assign(document.createElement("div"), { id: "pick-menu", role: "listbox" });
      menu.setAttribute("role", "listbox");
      menu.innerHTML = '<div role="option">Berlin</div><div role="option">Lisbon</div>';
      pick.parentElement.appendChild(menu);
      pick.setAttribute("aria-expanded", "true");
    });
    pick.addEventListener("keydown", (event) => {
      if (event.key !== "Escape") return;
      document.getElementById("pick-menu")?.remove();
      pick.setAttribute("aria-expanded", "false");
    });
    return true;
  )JS");
  const json fields = page.scan();
  ASSERT_EQ(fields.size(), 3u) << fields.dump();
  EXPECT_EQ(fields[0].at("options"), options({{"Berlin", "Berlin"}, {"Lisbon", "Lisbon"}}));
  EXPECT_EQ(fields[1].at("name"), "city");
  EXPECT_EQ(fields[1].at("required"), true) << "the star the popup added";
  EXPECT_EQ(fields[2].at("name"), "notes");
  EXPECT_EQ(fields[2].at("label"), "Anything else we should know");
}

// On a Workday tenant a control is placed under the section heading drawn before it; a section the
// page draws while a popup is open (its heading among them) places the controls after it.
TEST(FieldScanner, ASectionDrawnWhileAPopupIsOpenPlacesTheControlsAfterIt) {
  ScriptPage page;
  page.open("acme.wd5.myworkdayjobs.com/blank.html");
  page.run(R"JS(
    document.getElementById("root").innerHTML = `<form>
      <h3>Work Experience</h3>
      <label for="jobTitle">Job Title</label><input id="jobTitle" name="jobTitle" type="text">
      <label id="pick-label" for="pick">How did you hear about us?</label>
      <div class="picker"><input id="pick" name="pick" role="combobox" aria-haspopup="listbox"
        aria-expanded="false" aria-labelledby="pick-label" aria-controls="pick-menu"></div>
      <div id="education"></div>
      <label for="schoolName">School or University</label><input id="schoolName" name="schoolName" type="text"></form>`;
    const pick = document.getElementById("pick");
    pick.parentElement.addEventListener("mousedown", () => {
      if (document.getElementById("pick-menu")) return;
      // The site draws the next section's heading once the first answers are in.
      document.getElementById("education").innerHTML = "<h3>Education</h3>";
      const menu = Object.assign(document.createElement("div"), { id: "pick-menu" });
      menu.setAttribute("role", "listbox");
      menu.innerHTML = '<div role="option">Indeed</div><div role="option">Dice</div>';
      pick.parentElement.appendChild(menu);
      pick.setAttribute("aria-expanded", "true");
    });
    pick.addEventListener("keydown", (event) => {
      if (event.key !== "Escape") return;
      document.getElementById("pick-menu")?.remove();
      pick.setAttribute("aria-expanded", "false");
    });
    return true;
  )JS");
  const json fields = page.scan();
  ASSERT_EQ(fields.size(), 3u) << fields.dump();
  EXPECT_EQ(fields[0].at("name"), "jobTitle");
  EXPECT_EQ(fields[0].value("historySection", ""), "work") << fields[0].dump();
  EXPECT_EQ(fields[0].value("historyKey", ""), "title") << fields[0].dump();
  EXPECT_EQ(fields[1].at("options"), options({{"Indeed", "Indeed"}, {"Dice", "Dice"}}));
  EXPECT_EQ(fields[2].at("name"), "schoolName");
  EXPECT_EQ(fields[2].value("historySection", ""), "education") << fields[2].dump();
  EXPECT_EQ(fields[2].value("historyIndex", -1), 0) << fields[2].dump();
  EXPECT_EQ(fields[2].value("historyKey", ""), "school") << fields[2].dump();
}

TEST(FieldScanner, ANewerScanCancelsTheOneWaitingOnACombobox) {
  ScriptPage page;
  page.open(kSinglePageForm);
  page.run("window.__first = (" + scanFieldsScript() +
           ").then(() => 'finished', (error) => error.message); return true;");
  const json second = page.scan({{"eagerOptionDiscovery", false}});
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(page.run("return await window.__first;"), "Application field scan cancelled");
}

}  // namespace
}  // namespace tavix::scripts::testing
