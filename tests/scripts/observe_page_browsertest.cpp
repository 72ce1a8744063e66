// The agent's page observation on fixture pages: the application dialog as root, control records
// with labels, values, options, points and scan identities, missing answers, re-rendered fields,
// posting pages and block reasons.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scripts/embedded_observation.h"
#include "scripts/agent_page_support.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kObservePage = "jobs.example-careers.test/apply/observe-application.html";
constexpr const char* kPosting = "jobs.example-careers.test/jobs/posting-data-platform-engineer.html";

const json* control(const json& snapshot, const std::string& label) {
  for (const auto& item : snapshot.at("controls")) {
    if (item.at("label") == label) return &item;
  }
  return nullptr;
}

// The control the observation `snapshot` gave for the element whose id is `id`, or null when it gave none.
const json* observedControl(ScriptPage& page, const json& snapshot, const std::string& id) {
  const json at = page.run("return window.__tavixEmbeddedObservation.elements.indexOf(document.getElementById(id));",
                           {{"id", id}});
  if (!at.is_number_integer() || at.get<int>() < 0) return nullptr;
  return &snapshot.at("controls").at(at.get<std::size_t>());
}

TEST(ObservePage, SnapshotOfTheApplicationDialog) {
  ScriptPage page;
  page.open(kObservePage);
  page.scan();
  const json snapshot = page.run(embeddedBrowserObservationScript());

  // The cookie banner is another dialog: only the application dialog is observed.
  EXPECT_EQ(control(snapshot, "Accept all"), nullptr);
  const json* first = control(snapshot, "First name *");
  ASSERT_NE(first, nullptr) << snapshot.at("controls").dump(1);
  EXPECT_TRUE(first->at("field_id").is_string());
  EXPECT_EQ(first->at("value"), "Ada");
  EXPECT_EQ(first->at("type"), "text");
  EXPECT_EQ(first->at("final"), false);
  EXPECT_EQ(first->at("forbidden"), false);
  EXPECT_TRUE(first->at("x").is_number_integer() && first->at("y").is_number_integer());
  EXPECT_GE(first->at("x").get<int>(), 0);
  EXPECT_LE(first->at("x").get<int>(), 1000);
  EXPECT_TRUE(first->at("generation").is_number_integer());

  const json* submit = control(snapshot, "Submit application");
  ASSERT_NE(submit, nullptr);
  EXPECT_EQ(submit->at("final"), true);
  EXPECT_EQ(submit->at("forbidden"), true);
  EXPECT_EQ(control(snapshot, "I agree to the privacy notice")->at("forbidden"), true);
  EXPECT_EQ(control(snapshot, "Open to relocation")->at("checked"), false);
  EXPECT_EQ(control(snapshot, "Where are you based?")->at("options"),
            json::array({"Select…", "Austin, TX", "Remote (US)"}));
  // Scrolled out of the dialog's view: chosen by id only, no screenshot point.
  const json* notes = control(snapshot, "Anything else?");
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->at("x").is_null() && notes->at("y").is_null());

  EXPECT_TRUE(contains(snapshot.at("missing"), "Email")) << snapshot.at("missing").dump();
  EXPECT_FALSE(contains(snapshot.at("missing"), "First name *"));
  EXPECT_EQ(snapshot.at("hasForm"), true);
  EXPECT_EQ(snapshot.at("final"), true);
  EXPECT_EQ(snapshot.at("blocked"), "");
  EXPECT_EQ(snapshot.at("approved"), json::array());
  EXPECT_EQ(snapshot.at("frame"), false);
  EXPECT_EQ(snapshot.at("nativeReady"), false);
  EXPECT_EQ(snapshot.at("fieldLabels").at(first->at("field_id").get<std::string>()), "First name *");
  EXPECT_NE(snapshot.at("text").get<std::string>().find("Apply to Example Widgets"), std::string::npos);

  // The element list stays in the page under the snapshot's identifier.
  EXPECT_EQ(page.run("const o = window.__tavixEmbeddedObservation;"
                     "return [o.id, o.url, o.elements.length, o.labels.length, o.fieldIDs.length];"),
            json::array({snapshot.at("id"), std::string("http://") + kObservePage, snapshot.at("controls").size(),
                         snapshot.at("controls").size(), snapshot.at("controls").size()}));
}

TEST(ObservePage, ReRenderedFieldIsStaleAndUnbound) {
  ScriptPage page;
  page.open(kObservePage);
  page.scan();
  const json before = page.run(embeddedBrowserObservationScript());
  const json emailID = control(before, "Email")->at("field_id");
  ASSERT_TRUE(emailID.is_string());

  page.run("window.rerenderEmail();");
  const json after = page.run(embeddedBrowserObservationScript());
  EXPECT_TRUE(control(after, "Email")->at("field_id").is_null());
  EXPECT_TRUE(contains(after.at("staleFieldIDs"), emailID.get<std::string>())) << after.at("staleFieldIDs").dump();
  EXPECT_TRUE(contains(after.at("unboundRequiredLabels"), "Email")) << after.at("unboundRequiredLabels").dump();
}

// Tests that a city lookup the scan read drawn disabled, waiting on its region, is reported as read
// before its time once the region is chosen and it takes typing.
TEST(ObservePage, PickerReadWhileDisabledIsStaleOnceItCanBeChosen) {
  ScriptPage page;
  page.open("jobs.example-careers.test/apply/fill-region-cities.html");
  page.scan();
  const json cityID = page.run("return document.getElementById('office-city').dataset.vornApplyField ?? null;");
  ASSERT_TRUE(cityID.is_string());
  EXPECT_FALSE(contains(page.run(embeddedBrowserObservationScript()).at("staleFieldIDs"), cityID.get<std::string>()));
  page.run("const region = document.getElementById('office-region'); region.value = 'NC';"
           "region.dispatchEvent(new Event('change', { bubbles: true }));");
  const json after = page.run(embeddedBrowserObservationScript());
  EXPECT_TRUE(contains(after.at("staleFieldIDs"), cityID.get<std::string>())) << after.at("staleFieldIDs").dump();
}

TEST(ObservePage, BlockReasonsLaterTestWins) {
  struct Case {
    const char* html;
    const char* blocked;
  };
  const Case cases[] = {
      {"<label for=pw>Password</label><input id=pw type=password>", "Sign in on this application page, then retry."},
      {"<label for=pw>Password</label><input id=pw type=password><h2>Thank you for applying</h2>",
       "This page reports an existing submission. Check it before preparing again."},
      {"<p>Please verify you are human.</p>", "Complete the verification challenge, then retry."},
      // Six digit boxes of a mailed code are no optional questions of the application.
      {"<p>Enter the code we sent you.</p><div><input maxlength=1 inputmode=numeric aria-label='Digit 1 of 6'>"
       "<input maxlength=1 inputmode=numeric aria-label='Digit 2 of 6'><input maxlength=1 inputmode=numeric "
       "aria-label='Digit 3 of 6'><input maxlength=1 inputmode=numeric aria-label='Digit 4 of 6'><input maxlength=1 "
       "inputmode=numeric aria-label='Digit 5 of 6'><input maxlength=1 inputmode=numeric aria-label='Digit 6 of 6'></div>",
       "This page asks for the code the site sent you. Enter it on the page, then continue."},
  };
  ScriptPage page;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    page.open(kObservePage);
    page.run("document.getElementById('application').insertAdjacentHTML('afterbegin', html);", {{"html", c.html}});
    EXPECT_EQ(page.run(embeddedBrowserObservationScript()).at("blocked"), c.blocked);
  }
}

TEST(ObservePage, PostingPageOffersOnlyItsEntry) {
  ScriptPage page;
  page.open(kPosting);
  const json snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_EQ(snapshot.at("hasForm"), false);
  EXPECT_EQ(snapshot.at("final"), false);
  EXPECT_EQ(snapshot.at("missing"), json::array());
  bool sawEntry = false;
  for (const auto& item : snapshot.at("controls")) {
    SCOPED_TRACE(item.dump());
    if (item.at("label") == "Apply now") {
      sawEntry = true;
      EXPECT_EQ(item.at("forbidden"), false);
    } else {
      EXPECT_EQ(item.at("forbidden"), true);  // job alerts and the search form are no application
    }
  }
  EXPECT_TRUE(sawEntry);
}

// Tests that a posting whose Apply drops its choices down as a menu beneath it offers the menu's
// items as controls, each named by its text: "Apply Manually" is an entry to take, the other
// choices are no application. Once with the items as plain list items, once as links.
TEST(ObservePage, PostingMenuOffersItsChoices) {
  const struct {
    const char* name;
    const char* item;
  } renderings[] = {{"list items", "<li role=menuitem tabindex=-1>%s</li>"},
                    {"links", "<li role=none><a role=menuitem href=/apply/%s>%s</a></li>"}};
  for (const auto& rendering : renderings) {
    SCOPED_TRACE(rendering.name);
    ScriptPage page;
    page.open(kPosting);
    page.run("const apply = document.querySelector('a.apply');"
             "apply.setAttribute('aria-haspopup', 'menu'); apply.setAttribute('aria-expanded', 'true');"
             "const menu = document.createElement('ul'); menu.setAttribute('role', 'menu');"
             "menu.innerHTML = ['Autofill with Resume', 'Apply Manually']"
             "  .map((text) => item.replaceAll('%s', text)).join('');"
             "apply.after(menu); return true;",
             {{"item", rendering.item}});
    const json snapshot = page.run(embeddedBrowserObservationScript());
    const json* manual = control(snapshot, "Apply Manually");
    ASSERT_NE(manual, nullptr) << snapshot.at("controls").dump(1);
    EXPECT_EQ(manual->at("forbidden"), false);
    const json* autofill = control(snapshot, "Autofill with Resume");
    ASSERT_NE(autofill, nullptr);
    EXPECT_EQ(autofill->at("forbidden"), true);
  }
}

TEST(ObservePage, CapsTheControlListButNotTheMissingAnswers) {
  ScriptPage page;
  page.open(kObservePage);
  page.run("const form = document.getElementById('application');"
           "for (let i = 0; i < 260; i += 1) form.insertAdjacentHTML('afterbegin', `<button type=button>Option ${i}</button>`);"
           "form.insertAdjacentHTML('beforeend', '<label for=late>Late question</label><input id=late required>');");
  const json snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_EQ(snapshot.at("controls").size(), 250u);
  EXPECT_TRUE(contains(snapshot.at("missing"), "Late question"));
}

// Tests that a Workday search field whose choices became tokens (the input emptied) holds them as
// its value: it is not missing, and its control record shows them, so that no answer already
// entered is entered again.
TEST(ObservePage, WorkdayTokenIsTheSearchFieldsValue) {
  ScriptPage page;
  page.open("acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/fill-skills.html");
  page.run("document.getElementById('skills-input').required = true;");
  json snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_TRUE(contains(snapshot.at("missing"), "Type to Add Skills"));
  ASSERT_NE(control(snapshot, "Type to Add Skills"), nullptr) << snapshot.at("controls").dump(1);
  EXPECT_EQ(control(snapshot, "Type to Add Skills")->at("value"), "");
  page.run("window.addToken('Python'); window.addToken('Go');");
  snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_FALSE(contains(snapshot.at("missing"), "Type to Add Skills"));
  EXPECT_EQ(control(snapshot, "Type to Add Skills")->at("value"), "Python; Go");
}

TEST(ObservePage, EmployerListingOffersOnlyItsOwnApplyLink) {
  ScriptPage page;
  page.open("www.northwind-careers.test/careers/listing/platform-engineer/4411/");
  const json snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_EQ(snapshot.at("hasForm"), false);
  std::vector<std::string> allowed;
  for (const auto& item : snapshot.at("controls")) {
    if (item.at("forbidden") == false) allowed.push_back(item.at("label").get<std::string>() + " " + item.at("id").get<std::string>());
  }
  // The marketing form, the header's general apply link and the second link are all off limits.
  ASSERT_EQ(allowed.size(), 1u) << snapshot.at("controls").dump(1);
  EXPECT_EQ(allowed[0].rfind("Apply now", 0), 0u);
  EXPECT_EQ(page.run("return window.__tavixEmbeddedObservation.elements[Number(id)].getAttribute('href');",
                     {{"id", allowed[0].substr(allowed[0].rfind(' ') + 1)}}),
            "/careers/apply/platform-engineer/4411");
}

// Tests that each control is observed with what it shows, on widgets drawn as component libraries
// draw them: a listbox button's caption (no value attribute), a pressed toggle of a Yes/No pair, a
// radio drawn as a button, a switch, a React-Select-like choice beside its cleared input, month
// and year spinbuttons through aria-valuetext, a select's chosen option and a picker inside an
// open shadow root. A choice the page shows is no missing answer.
TEST(ObservePage, EachControlShowsWhatThePageShows) {
  struct Case {
    const char* page;
    const char* element;  // an expression for the control's element
    const char* value;
    std::optional<bool> checked;
  };
  constexpr const char* kShown = "jobs.example-careers.test/apply/shown-controls.html";
  constexpr const char* kWorkday =
      "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/shown-questions.html";
  const Case cases[] = {
      {kShown, "document.querySelectorAll('[data-toggles=relocate] button')[0]", "Yes", true},
      {kShown, "document.querySelectorAll('[data-toggles=relocate] button')[1]", "No", false},
      {kShown, "document.querySelectorAll('[data-toggles=sponsorship] button')[1]", "No", false},
      {kShown, "document.querySelectorAll('[data-toggles=work_setting] button')[1]", "Remote", true},
      {kShown, "document.querySelectorAll('[data-toggles=work_setting] button')[2]", "Hybrid", false},
      {kShown, "document.querySelector('[role=switch]')", "", true},
      {kShown, "document.querySelector('#degree-input')", "Bachelor's Degree", std::nullopt},
      {kShown, "document.querySelector('[data-part=month]')", "March", std::nullopt},
      {kShown, "document.querySelector('[data-part=year]')", "2021", std::nullopt},
      {kShown, "document.querySelector('#citizenship')", "United States", std::nullopt},
      {kShown, "document.querySelector('careers-picker').shadowRoot.querySelector('button')", "Full time", std::nullopt},
      {kShown, "document.querySelector('[data-field=team]')", "", std::nullopt},
      {kWorkday, "document.querySelector('#country')", "United States of America", std::nullopt},
      {kWorkday, "document.querySelector('#authorized')", "", std::nullopt},
  };
  ScriptPage page;
  std::string opened;
  json snapshot;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.element);
    if (opened != c.page) {
      opened = c.page;
      page.open(c.page);
      page.scan({{"eagerOptionDiscovery", false}});
      snapshot = page.run(embeddedBrowserObservationScript());
    }
    const json at = page.run("return window.__tavixEmbeddedObservation.elements.indexOf(" + std::string(c.element) + ");");
    ASSERT_TRUE(at.is_number_integer() && at.get<int>() >= 0) << snapshot.at("controls").dump(1);
    const json& observed = snapshot.at("controls").at(at.get<std::size_t>());
    EXPECT_EQ(observed.at("value"), std::string(c.value)) << observed.dump();
    EXPECT_EQ(observed.at("checked"), c.checked ? json(*c.checked) : json(nullptr)) << observed.dump();
  }
  EXPECT_EQ(snapshot.at("missing"), json({"Are you legally authorized to work in the United States? *"}));
}

// Tests that the caption a widget draws before anything is chosen is no answer: a select's disabled
// "Choose an option" without a value of its own, a caption of dashes around a word, listbox
// buttons captioned "--" and "-- Select --", and "Select One" on a button labelled by its question
// and itself. Each reads as empty, and the required selects and listbox buttons as missing, named
// by their questions alone.
TEST(ObservePage, AnUnchosenCaptionIsNoAnswer) {
  ScriptPage page;
  page.open("jobs.example-careers.test/apply/unchosen-captions.html");
  page.scan({{"eagerOptionDiscovery", false}});
  const json snapshot = page.run(embeddedBrowserObservationScript());
  for (const char* id : {"shift", "clearance", "oncall", "source", "disability", "veteran"}) {
    SCOPED_TRACE(id);
    const json* observed = observedControl(page, snapshot, id);
    ASSERT_NE(observed, nullptr) << snapshot.at("controls").dump(1);
    EXPECT_EQ(observed->at("value"), std::string());
  }
  EXPECT_EQ(snapshot.at("missing"), json({"First name", "Preferred shift", "Security clearance",
                                          "Are you willing to join the on-call rotation?", "How did you hear about us?",
                                          "Disability status *", "Veteran status"}));
}

// Tests that a button drawn by an input is known by the caption it shows, as a person reads it:
// its value, an image button's alternative text, a bare submit input's "Submit"; the submitting
// ones are final, and the page holding them is a final step. A reset button is never pressed.
TEST(ObservePage, AnInputButtonIsNamedByItsCaption) {
  struct Case {
    const char* id;
    const char* label;
    bool final;
    bool forbidden;
  };
  const Case cases[] = {
      {"submit_app", "Submit Application", true, true},
      {"submit_plain", "Submit", true, true},
      {"send_image", "Send application", true, true},
      {"add_education", "Add another education", false, false},
      {"clear_form", "Start over", false, true},
  };
  ScriptPage page;
  page.open("jobs.example-careers.test/apply/input-buttons.html");
  page.scan();
  const json snapshot = page.run(embeddedBrowserObservationScript());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const json* observed = observedControl(page, snapshot, c.id);
    ASSERT_NE(observed, nullptr) << snapshot.at("controls").dump(1);
    EXPECT_EQ(observed->at("label"), std::string(c.label)) << observed->dump();
    EXPECT_EQ(observed->at("final"), c.final) << observed->dump();
    EXPECT_EQ(observed->at("forbidden"), c.forbidden) << observed->dump();
  }
  EXPECT_EQ(snapshot.at("final"), true);
}

// Tests that a button drawing its words in blocks (a title and a line saying what it does) is named
// as a person reads it, its blocks apart; a caption whose words are not all drawn keeps them all.
TEST(ObservePage, AButtonDrawingItsWordsInBlocksIsNamedAsItReads) {
  const struct {
    const char* id;
    const char* label;
  } cases[] = {
      {"manual", "Apply Manually Enter your information yourself"},
      {"resume", "Autofill with Resume Upload a resume to fill in your details"},
      {"close", "Close dialog"},
      {"add", "Add work experience"},
  };
  ScriptPage page;
  page.open("jobs.example-careers.test/apply/block-captions.html");
  const json snapshot = page.run(embeddedBrowserObservationScript());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const json* observed = observedControl(page, snapshot, c.id);
    ASSERT_NE(observed, nullptr) << snapshot.at("controls").dump(1);
    EXPECT_EQ(observed->at("label"), std::string(c.label));
  }
}

// Tests that a radio group whose fieldset carries the required flag (its buttons none) is a
// missing answer until one of its buttons is chosen, named once by its question; an optional group
// beside it is not.
TEST(ObservePage, ARadioGroupRequiredByItsFieldsetIsMissingUntilChosen) {
  ScriptPage page;
  page.open("jobs.example-careers.test/apply/group-required-radios.html");
  page.scan();
  EXPECT_EQ(page.run(embeddedBrowserObservationScript()).at("missing"), json({"Veteran Status *"}));
  page.run("document.getElementById('veteranStatus-2').checked = true;");
  EXPECT_EQ(page.run(embeddedBrowserObservationScript()).at("missing"), json::array());
}

}  // namespace
}  // namespace tavix::scripts::testing
