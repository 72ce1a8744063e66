// The fill script in WebKit: a whole fixture application filled from a plan and read back, the
// choice-safety rules (ambiguous answers, identity fields, form buttons), the write limit within
// one attempt scope, the hand-offs to native input, degree captions and the cancellation token.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "scripts/embedded_observation.h"
#include "scripts/fill_script.h"
#include "scripts/script_page.h"
#include "support/test_support/case_name.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kApplication = "jobs.example-careers.test/apply/fill-application.html";
constexpr const char* kChoiceSafety = "jobs.example-careers.test/apply/fill-choice-safety.html";
constexpr const char* kWorkdayBlank = "acme.wd5.myworkdayjobs.com/blank.html";
constexpr const char* kWorkdayPickers =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/shown-questions.html";
constexpr const char* kShownControls = "jobs.example-careers.test/apply/shown-controls.html";
constexpr const char* kPhenomUSApply = "careers.example-phenom.test/us/en/apply/";
constexpr const char* kPlacePickers = "jobs.example-careers.test/apply/fill-place-pickers.html";
constexpr const char* kRegionCities = "jobs.example-careers.test/apply/fill-region-cities.html";
constexpr const char* kEligibilityPairs = "jobs.example-careers.test/apply/fill-eligibility-pairs.html";
constexpr const char* kSmartRecruitersBlank = "jobs.smartrecruiters.com/blank.html";
constexpr const char* kOracleJob = "tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/1/index.html";

const char* const kResultKeys[] = {"filled",          "retryLimitCount",      "failed",
                                   "choiceDiagnostics", "nativeDates",         "nativeSkills",
                                   "nativeLocations",   "nativeSmartHistory",  "nativeSmartQuestions",
                                   "nativeTextInputs",  "nativeCareerSources", "nativeWorkdayTextareas",
                                   "nativeCountries",   "filledIds"};
// The native lists among them, from "nativeDates" to "nativeCountries".
constexpr std::size_t kFirstNativeList = 4;
constexpr std::size_t kNativeListEnd = 13;

json fill(ScriptPage& page, const json& plan, const std::optional<std::string>& scope = std::nullopt,
          FillScriptSwitches switches = {}) {
  return page.run("return await " + fillScript(), fillScriptArguments(plan, scope, switches), 90s);
}

// The plan for the scanned fields: each answer is found by the field's name, else its label; an
// answer is a value text or an object of planned members (value, source, referralSources, …).
json planFor(const json& fields, const std::map<std::string, json>& answers) {
  json plan = json::array();
  for (const auto& field : fields) {
    auto answer = answers.find(field.value("name", ""));
    if (answer == answers.end() || field.value("name", "").empty()) answer = answers.find(field.at("label"));
    if (answer == answers.end()) continue;
    json item = {{"id", field.at("id")}, {"label", field.at("label")}, {"type", field.at("type")}};
    if (field.contains("options")) item["options"] = field.at("options");
    if (answer->second.is_object()) item.update(answer->second);
    else item["value"] = answer->second;
    plan.push_back(item);
  }
  return plan;
}

void expectEveryListEmpty(const json& result) {
  for (std::size_t i = kFirstNativeList; i < kNativeListEnd; ++i) {
    EXPECT_EQ(result.at(kResultKeys[i]), json::array()) << kResultKeys[i];
  }
}

// Tests that the lists of a design system's custom elements, each a listbox button inside the
// element's open shadow root with its options slotted from the element's own children, are filled
// where they are drawn on the job host whose own question driver types into a search box: each
// takes its answer from one fill, none is handed to that driver, and the site's own reading of the
// step holds them. Each is asked by its question (the button's name chain also lists its caption),
// and a step of such buttons alone is a form whose questions are missing until they are answered.
TEST(FillScript, ListboxButtonsInShadowRootsTakeTheirAnswers) {
  struct Case {
    const char* question;
    const char* answer;
    const char* name;  // the site's name of the field
  };
  const Case cases[] = {
      {"Are you legally authorized to work in the United States?", "Yes", "q-authorized"},
      {"Will you now or in the future require sponsorship?", "No", "q-sponsorship"},
      {"What is your notice period?", "Two weeks", "q-notice"},
  };
  ScriptPage page;
  page.open("jobs.smartrecruiters.com/TavixTest/900300-site-engineer/apply/");
  // The applicant's first step, entered as the site's elements take it; then its screening questions.
  ASSERT_EQ(page.run(R"(
    for (const [id, value] of [['firstName', 'Jamie'], ['lastName', 'Okafor'], ['email', 'jamie@example.com'], ['phoneNumber', '612-555-0189']]) {
      const input = document.getElementById(id).shadowRoot.querySelector('input');
      input.value = value;
      input.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
    }
    document.getElementById('city').value = 'Minneapolis, MN, United States';
    const file = document.getElementById('resume');
    const files = new DataTransfer();
    files.items.add(new File(['%PDF-1.4'], 'cv.pdf', { type: 'application/pdf' }));
    file.files = files.files;
    const uploaded = new Promise((done) => new MutationObserver(done).observe(document.getElementById('resume-name'), { childList: true }));
    file.dispatchEvent(new Event('change', { bubbles: true }));
    await uploaded;
    const next = new Promise((done) => new MutationObserver((changes, watch) => {
      if (document.querySelector('spl-select')) { watch.disconnect(); done(); }
    }).observe(document.getElementById('app'), { childList: true, subtree: true }));
    document.getElementById('flow-next').click();
    await next;
    return true;
  )"), true);
  // The step is a form of three unanswered required questions, though it holds only buttons.
  const json before = page.run(embeddedBrowserObservationScript());
  EXPECT_EQ(before.at("hasForm"), true);
  EXPECT_EQ(before.at("missing").size(), std::size(cases)) << before.at("missing").dump();
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  json plan = json::array();
  for (const Case& c : cases) {
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) {
      return f.at("label").get<std::string>().starts_with(c.question);
    });
    ASSERT_NE(field, fields.end()) << c.question << " in " << fields.dump(1);
    EXPECT_EQ(field->at("type"), "combobox") << field->dump();
    // The question and its required mark, without the caption the button shows.
    EXPECT_EQ(field->at("label"), std::string(c.question) + " *") << field->dump();
    EXPECT_EQ(field->at("required"), true) << field->dump();
    plan.push_back({{"id", field->at("id")}, {"label", field->at("label")}, {"type", "combobox"}, {"value", c.answer}});
  }
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
  EXPECT_EQ(result.at("filled"), plan.size()) << result.dump(1);
  expectEveryListEmpty(result);
  EXPECT_EQ(page.run(embeddedBrowserObservationScript()).at("missing"), json::array());
  // What the step holds as the site reads it, sent to the site's record without moving on.
  ASSERT_EQ(page.run("return await fixtureSite.saveDraft();"), true);
  const json drafts = page.browser().server().record("jobs.smartrecruiters.com")["drafts"];
  ASSERT_EQ(drafts.size(), 1u) << page.browser().server().record("jobs.smartrecruiters.com").dump(1);
  EXPECT_EQ(drafts[0]["step"], "Screening questions");
  const json& saved = drafts[0]["values"];
  for (const Case& c : cases) EXPECT_EQ(saved[c.name], c.answer) << c.name;
  EXPECT_EQ(page.browser().server().record("jobs.smartrecruiters.com")["submissions"], json::array());
}

// Tests that one fill writes a whole component-style application from a stand-in plan and that the
// page then shows every answer, without submitting the form.
TEST(FillScript, FillsAWholeApplicationAndThePageShowsEveryAnswer) {
  ScriptPage page;
  page.open(kApplication);
  const json fields = page.scan();
  const json plan = planFor(fields, {
      {"first_name", "Ada"},
      {"email", "ada@example.org"},
      {"phone", "+1 512 555 0142"},                                  // shown as +1 (512) 555-0142
      {"residence", "USA"},                                          // an alias of the caption
      {"city", "Austin"},                                            // a lookup that answers late
      {"work_setting", "Hybrid"},
      {"degree", "Master of Science in Computer Science"},           // a finished master's
      {"Which university did you attend most recently?", "Example State University, Campus 087"},
      {"source", "LinkedIn"},
      {"work_authorization", "Yes"},
      {"Are you open to relocating to Austin?", "No"},               // buttons inside the form
      {"languages[]", "Go, SQL"},
      {"cover_letter", "I build data platforms."},
      {"data_consent", "Yes"},
  });
  ASSERT_EQ(plan.size(), 14u) << fields.dump(1);

  const json result = fill(page, plan, "attempt-1");
  std::vector<std::string> keys;
  for (const auto& [key, value] : result.items()) keys.push_back(key);
  EXPECT_EQ(keys.size(), std::size(kResultKeys));
  EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
  EXPECT_EQ(result.at("filled"), 14);
  std::vector<std::string> planIDs;
  for (const auto& item : plan) planIDs.push_back(item.at("id"));
  EXPECT_EQ(result.at("filledIds"), json(planIDs));
  EXPECT_EQ(result.at("retryLimitCount"), 0);
  EXPECT_EQ(result.at("choiceDiagnostics"), json::array());
  expectEveryListEmpty(result);

  const json shown = page.run(R"JS(
    const value = (selector) => document.querySelector(selector).value;
    const chosen = (selector) => document.querySelector(selector).closest("[data-chosen]")?.dataset.chosen ?? null;
    return {
      first: value("#first_name"), email: value("#email"), phone: value("#phone"),
      residence: chosen("#residence-input"), city: value("#city-input"), setting: value("#work_setting"),
      degree: chosen("#degree-input"), university: chosen("#university-picker"), source: chosen("#source-input"),
      authorization: document.querySelector("[name=work_authorization]:checked")?.value ?? null,
      relocate: document.querySelector("[data-button-choices]").dataset.chosen ?? null,
      languages: [...document.querySelectorAll("[name='languages[]']:checked")].map((box) => box.value),
      cover: value("#cover_letter"), consent: document.querySelector("[name=data_consent]").checked,
      submits: window.formSubmits, lookups: window.lookups,
    };
  )JS");
  EXPECT_EQ(shown, json({{"first", "Ada"},
                         {"email", "ada@example.org"},
                         {"phone", "+1 (512) 555-0142"},
                         {"residence", "United States of America"},
                         {"city", "Austin, TX, USA"},
                         {"setting", "hybrid"},
                         {"degree", "Master's Degree"},
                         {"university", "Example State University, Campus 087"},
                         {"source", "LinkedIn"},
                         {"authorization", "yes"},
                         {"relocate", "No"},
                         {"languages", {"go", "sql"}},
                         {"cover", "I build data platforms."},
                         {"consent", true},
                         {"submits", 0},
                         {"lookups", {"austin"}}}));
}

// Tests that a list takes the option an answer is in the site's own words, by the answer fitting's
// table: a degree level named after a qualifier, a month by name for its number; and that a list
// already showing an equivalent of the answer is counted without a write.
TEST(FillScript, ListsTakeTheOptionTheAnswerIsInTheSitesWords) {
  ScriptPage page;
  page.open("boards.greenhouse.io/embed/job_app/prefixed-education.html");
  page.run(R"JS(
    window.changes = [];
    for (const select of document.querySelectorAll("select")) {
      select.addEventListener("change", () => window.changes.push(select.id));
    }
    document.getElementById("edu_end_month").value = "May";
  )JS");
  const json fields = page.scan();
  const json plan = planFor(fields, {
      {"education[degree]", "B.S. Computer Engineering"},
      {"education[start_month]", "01"},
      {"education[end_month]", "05"},
      {"job_application[country]", "country-1"},  // the planner's pick: the option's own value
  });
  ASSERT_EQ(plan.size(), 4u) << fields.dump(1);
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
  EXPECT_EQ(result.at("filled"), 4);
  const json shown = page.run(R"JS(
    const value = (id) => document.getElementById(id).value;
    return { degree: value("edu_degree"), start: value("edu_start_month"), end: value("edu_end_month"),
             country: value("country"), changes: window.changes };
  )JS");
  EXPECT_EQ(shown, json({{"degree", "ba"}, {"start", "January"}, {"end", "May"}, {"country", "country-1"},
                         {"changes", {"country", "edu_degree", "edu_start_month"}}}));
}

// Tests that a control already showing an equivalent of the answer is counted and never written:
// a city box showing the site's fuller pick, a list showing the degree's level or the month's name,
// a country under another of its names.
TEST(FillScript, AControlShowingAnEquivalentOfTheAnswerIsNeverTypedOver) {
  struct Case {
    const char* control;
    const char* answer;
  };
  const Case cases[] = {
      {R"(<input id="c" role="combobox" aria-expanded="false" aria-autocomplete="list" autocomplete="off"
           value="Portland, Oregon, United States">)", "Portland, OR"},
      {R"(<select id="c"><option value="">Select</option><option value="1" selected>Bachelor's Degree</option>
           <option value="2">Master's Degree</option></select>)", "B.S. Computer Engineering"},
      {R"(<select id="c"><option value="">Month</option><option selected>January</option><option>February</option></select>)",
       "01"},
      {R"(<input id="c" role="combobox" aria-expanded="false" autocomplete="off" value="United States of America">)",
       "USA"},
      // A read-only picker showing its default, the answer in its own words.
      {R"HTML(<input id="c" role="combobox" readonly aria-haspopup="listbox" aria-expanded="false" value="+1 (United States)">)HTML",
       "United States"},
      // A listbox button whose list opens in a popup layer at the end of the body, showing its choice.
      {R"HTML(<div id="c" role="combobox" tabindex="0" aria-label="Question" aria-haspopup="listbox" aria-expanded="false"
           aria-controls="layer">Arizona</div>)HTML",
       "AZ"},
      // A picker keeping its choice as a caption beside its search box, in the answer's other words.
      {R"HTML(<div class="picker__control"><div class="picker__single-value">AZ - Arizona</div>
           <input id="c" role="combobox" aria-expanded="false" aria-autocomplete="list" autocomplete="off"></div>)HTML",
       "Arizona"},
  };
  ScriptPage page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    page.open("jobs.example-careers.test/blank.html");
    page.run(R"JS(
      document.body.innerHTML = `<form><label for="c">Question</label>${control}</form>` +
                                `<div id="layer" role="listbox" hidden></div>`;
      window.writes = 0;
      const target = document.getElementById("c");
      const before = target.value;
      for (const type of ["input", "change", "keydown", "mousedown"]) target.addEventListener(type, () => { window.writes += 1; });
      window.before = before;
    )JS", {{"control", c.control}});
    const json fields = page.scan();
    const json plan = planFor(fields, {{"Question", c.answer}});
    ASSERT_EQ(plan.size(), 1u) << fields.dump(1);
    page.run("window.writes = 0;");  // the scan opens a list to read its options
    const json result = fill(page, plan, "attempt-1");
    EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
    EXPECT_EQ(result.at("filled"), 1);
    EXPECT_EQ(page.run("return { writes: window.writes, same: document.getElementById('c').value === window.before };"),
              json({{"writes", 0}, {"same", true}}));
  }
}

// A city lookup as such sites render it: a combobox input whose list box the page fills as it types.
constexpr const char* kCityLookupForm = R"(<form><label id="l" for="city">Location (City)</label>
  <input id="city" role="combobox" aria-labelledby="l" aria-expanded="false" aria-controls="list" autocomplete="off">
  <div id="list" role="listbox" hidden></div></form>)";

// Tests that a city lookup that searches city names only, and finds nothing for "Tucson, AZ", is
// searched by the city as a person would, and that the place of the answer's state is taken among
// the cities so named, its list answering a moment after the typing.
TEST(FillScript, ACityLookupIsSearchedByItsCityAndThePlaceOfTheAnswersStateTaken) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    document.body.innerHTML = form;
    const input = document.getElementById("city");
    const list = document.getElementById("list");
    const places = ["Tucson, Texas, United States", "Tucson, Arizona, United States"];
    window.searches = [];
    let asked = 0;
    input.addEventListener("input", () => {
      const typed = input.value.trim();
      const mine = ++asked;
      window.searches.push(typed);
      setTimeout(() => {
        if (mine !== asked) return;
        const found = places.filter((place) => place.toLowerCase().startsWith(typed.toLowerCase()));
        list.innerHTML = found.length ? found.map((place) => `<div role="option">${place}</div>`).join("")
                                      : `<div class="notice">No options</div>`;
        for (const row of list.querySelectorAll("[role=option]")) {
          row.addEventListener("click", () => { input.value = row.textContent; list.hidden = true;
                                                input.setAttribute("aria-expanded", "false"); });
        }
        list.hidden = false;
        input.setAttribute("aria-expanded", "true");
      }, 700);
    });
  )JS",
           {{"form", kCityLookupForm}});
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json plan = planFor(fields, {{"Location (City)", "Tucson, AZ"}});
  ASSERT_EQ(plan.size(), 1u) << fields.dump(1);
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
  EXPECT_EQ(page.run("return { value: document.getElementById('city').value, searches: window.searches };"),
            json({{"value", "Tucson, Arizona, United States"}, {"searches", {"Tucson, AZ", "Tucson"}}}));
}

// A search box that searches only when Enter is pressed, and shows a hint until then, is searched as
// a person searches it: the answer typed, then Enter, its form not sent. Its one hit is picked at
// once as a pill beside the box it empties (a city prompt's); a search with several hits lists them,
// and the answer's row is taken.
TEST(FillScript, ASearchBoxThatSearchesOnEnterIsSearchedWithEnter) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    document.body.innerHTML = `<form id="apply" action="/apply/submit">
      ${["city", "office"].map((id) => `<div><label for="${id}">${id === "city" ? "City" : "Office"}</label>
        <ul class="pills" id="${id}-pills"></ul><input id="${id}" role="combobox" aria-expanded="false" aria-controls="${id}-list">
        <div id="${id}-list" role="listbox" hidden><div class="hint">Type to search, then press Enter</div></div></div>`).join("")}
      <button type="submit">Submit</button></form>`;
    window.sent = false;
    document.getElementById("apply").addEventListener("submit", (event) => { event.preventDefault(); window.sent = true; });
    // Enter in a field sends its form, as a browser's implicit submission does for a person's key.
    document.addEventListener("keydown", (event) => { if (event.key === "Enter" && event.target.form) event.target.form.requestSubmit(); });
    const catalogue = { city: ["Raleigh, NC", "Durham, NC"], office: ["Raleigh Downtown", "Raleigh North Hills", "Raleigh North Hills Annex"] };
    for (const id of ["city", "office"]) {
      const input = document.getElementById(id);
      const list = document.getElementById(`${id}-list`);
      const pills = document.getElementById(`${id}-pills`);
      const pick = (row) => {
        pills.innerHTML = `<li class="chip" title="${row.split(",")[0]}">${row.split(",")[0]}</li>`;
        input.value = "";
        list.hidden = true;
        input.setAttribute("aria-expanded", "false");
      };
      input.addEventListener("mousedown", () => { list.hidden = false; input.setAttribute("aria-expanded", "true"); });
      input.addEventListener("keydown", (event) => {
        if (event.key !== "Enter") return;
        const typed = input.value.trim().toLowerCase();
        setTimeout(() => {
          const hits = catalogue[id].filter((row) => row.toLowerCase().includes(typed));
          if (hits.length === 1) return pick(hits[0]);
          list.innerHTML = hits.map((row) => `<div role="option">${row}</div>`).join("");
          for (const row of list.querySelectorAll("[role=option]")) row.addEventListener("click", () => pick(row.textContent));
        }, 300);
      });
    }
  )JS");
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json plan = planFor(fields, {{"City", "Raleigh"}, {"Office", "Raleigh North Hills"}});
  ASSERT_EQ(plan.size(), 2u) << fields.dump(1);
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
  EXPECT_EQ(page.run(R"JS(return {
      city: document.getElementById("city-pills").textContent,
      office: document.getElementById("office-pills").textContent,
      sent: window.sent };)JS"),
            json({{"city", "Raleigh"}, {"office", "Raleigh North Hills"}, {"sent", false}}));
}

// Tests the choice-safety rules on one page: an answer that names two choices, two United States
// options, a degree menu with two identical rows, a phone number the page shortens, and identity
// fields each fail with their label and leave the page as it was; a referral source without a
// caption pattern is passed over; choice buttons inside the form never submit it.
TEST(FillScript, ChoiceSafetyFailsAmbiguousAndIdentityFieldsWithoutTouchingThem) {
  ScriptPage page;
  page.open(kChoiceSafety);
  const json fields = page.scan();
  const json plan = planFor(fields, {
      {"country", "United States"},
      {"phone", "+1 512 555 0142"},
      {"sponsorship", "No"},
      {"Do you hold an active security clearance?", "Yes"},
      {"degree", "Master of Science"},
      {"learned", {{"value", "Careers page"},
                   {"source", "referral source preference"},
                   {"referralSources", {"Recruiter Jane Doe", "Company careers page"}}}},
      {"captcha_response", "X7KQ2"},
      {"sms_code", "482913"},
  });
  ASSERT_EQ(plan.size(), 8u) << fields.dump(1);

  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("failed"), json({"Will you now or in the future require visa sponsorship?", "Mobile phone", "Country of residence",
                                       "Highest degree obtained", "Type the characters shown in the picture",
                                       "One-time code sent to your phone"}))
      << result.dump(1);
  EXPECT_EQ(result.at("filled"), 2);
  EXPECT_EQ(result.at("retryLimitCount"), 0);
  expectEveryListEmpty(result);

  const json shown = page.run(R"JS(
    return {
      country: document.querySelector("#country").value,
      sponsorship: document.querySelectorAll("[name=sponsorship]:checked").length,
      clearance: document.querySelector("[data-button-choices]").dataset.chosen ?? null,
      degree: document.querySelector("#degree-input").closest("[data-chosen]")?.dataset.chosen ?? null,
      learned: document.querySelector("#learn-input").closest("[data-chosen]")?.dataset.chosen ?? null,
      captcha: document.querySelector("#captcha").value, otp: document.querySelector("#otp").value,
      submits: window.formSubmits,
    };
  )JS");
  EXPECT_EQ(shown, json({{"country", ""},
                         {"sponsorship", 0},
                         {"clearance", "Yes"},
                         {"degree", nullptr},
                         {"learned", "Company careers page"},
                         {"captcha", ""},
                         {"otp", ""},
                         {"submits", 0}}));
}

// Tests the write limit of one attempt scope: an answer already in place is counted without a write;
// a field written once is written once more only by another method or in another scope; without a
// scope nothing is ever refused.
TEST(FillScript, WriteLimitHoldsWithinOneAttemptScope) {
  ScriptPage page;
  page.open(kApplication);
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json plan = planFor(fields, {{"first_name", "Ada"}});
  page.run("window.inputs = 0; document.querySelector('#first_name').addEventListener('input', () => window.inputs += 1);");
  const auto clearName = [&] { page.run("document.querySelector('#first_name').value = '';"); };

  EXPECT_EQ(fill(page, plan, "attempt-1").at("filled"), 1);
  // In place: counted, no event, no attempt used.
  EXPECT_EQ(fill(page, plan, "attempt-1").at("filled"), 1);
  EXPECT_EQ(page.run("return window.inputs;"), 1);

  clearName();  // the page lost the answer: the same write on the same control is refused
  const json refused = fill(page, plan, "attempt-1");
  EXPECT_EQ(refused.at("filled"), 0);
  EXPECT_EQ(refused.at("retryLimitCount"), 1);
  EXPECT_EQ(refused.at("failed"), json({"First name *"}));
  EXPECT_EQ(page.run("return document.querySelector('#first_name').value;"), "");

  EXPECT_EQ(fill(page, plan, "attempt-2").at("filled"), 1);  // a new attempt starts a new record
  for (int round = 0; round < 3; ++round) {
    clearName();
    const json unscoped = fill(page, plan);
    EXPECT_EQ(unscoped.at("filled"), 1);
    EXPECT_EQ(unscoped.at("retryLimitCount"), 0);
  }
}

// Tests that a control that shows the answer holds it, on widgets drawn as component libraries
// draw them: a Workday picker that shows its choice only as its own caption (no value attribute,
// its list a virtualised portal that renders the answer only once scrolled to), a select whose chosen option's caption is the answer and its
// value a code, a React-Select-like choice beside its cleared input and pressed toggles. A choice
// kept from an earlier visit is counted without a write, and a second fill of the same attempt
// counts every answer again without writing it a second time or using the write limit. The site
// receives every answer, each written at most once.
struct ShownCase {
  const char* label;
  const char* page;
  const char* host;
  std::map<std::string, json> answers;
  json received;  // the step's values as the site records them, with the writes of each field
};

class FillKeepsWhatIsShown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(FillKeepsWhatIsShown, AndWritesEachAnswerOnce) {
  const ShownCase& c = GetParam();
  ScriptPage page;
  page.open(c.page);
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json plan = planFor(fields, c.answers);
  ASSERT_EQ(plan.size(), c.answers.size()) << fields.dump(1);
  for (const char* round : {"first", "second"}) {
    SCOPED_TRACE(round);
    const json result = fill(page, plan, "attempt-1", {.nativeDates = false});
    EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
    EXPECT_EQ(result.at("filled"), plan.size());
    EXPECT_EQ(result.at("retryLimitCount"), 0);
  }
  page.run("await window.shownControls.send();");
  const json record = page.browser().server().record(c.host);
  ASSERT_EQ(record.at("steps").size(), 1u) << record.dump(1);
  EXPECT_EQ(record.at("steps")[0].at("values"), c.received);
  EXPECT_EQ(record.at("submissions"), json::array());
}

const ShownCase kShownCases[] = {
    {"WorkdayPickers", kWorkdayPickers, "acme.wd5.myworkdayjobs.com",
     {{"Are you legally authorized to work in the United States? *", "Yes"},
      {"Which office would you report to?", "Seattle"},
      {"Country *", "United States of America"}},
     {{"authorized", "Yes"},
      {"office", "Seattle"},
      {"country", "United States of America"},
      {"writes", {{"authorized", 1}, {"office", 1}}}}},
    {"ComponentWidgets", kShownControls, "jobs.example-careers.test",
     {{"citizenship", "United States"},
      {"Highest degree earned", "Bachelor's Degree"},
      {"Are you willing to relocate to Denver? *", "Yes"},  // its required mark named by its group
      {"Will you now or in the future require visa sponsorship?", "No"},
      {"Preferred work setting", "Remote"}},
     {{"citizenship", "United States"},
      {"degree", "Bachelor's Degree"},
      {"relocate", "Yes"},
      {"sponsorship", "No"},
      {"work_setting", "Remote"},
      {"texts", true},
      {"start_month", 3},
      {"start_year", 2021},
      {"employment_type", "Full time"},
      {"writes", {{"sponsorship", 1}}}}},
};
INSTANTIATE_TEST_SUITE_P(Tests, FillKeepsWhatIsShown, ::testing::ValuesIn(kShownCases),
                         tavix::testing::caseName<ShownCase>);

// Tests that plan texts reach the page as data: quotes, backslashes, script and placeholder-like
// words are written verbatim and nothing of them runs.
TEST(FillScript, PlanValuesAndAttemptScopeAreDataNeverCode) {
  ScriptPage page;
  page.open(kApplication);
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const std::string hostile = R"(");window.injected=1;(" \ __WORKDAY_SKILLS_FILL__ __PLAN__ </script>)";
  const json plan = planFor(fields, {{"cover_letter", hostile}});
  const json result = fill(page, plan, R"(scope "with" \quotes\)");
  EXPECT_EQ(result.at("filled"), 1) << result.dump(1);
  EXPECT_EQ(page.run("return [document.querySelector('#cover_letter').value, window.injected ?? null, window.__tavixFieldWrites.run];"),
            json({hostile, nullptr, R"(scope "with" \quotes\)"}));

  EXPECT_THROW(page.run("return await " + fillScript(), {{"plan", "[]"}}), std::exception);

  const json empty = fill(page, json::array());
  EXPECT_EQ(empty.at("filled"), 0);
  EXPECT_EQ(empty.at("failed"), json::array());
  expectEveryListEmpty(empty);
}

// Tests the scanned-identity gate: a control that the page replaced after the scan is not written.
TEST(FillScript, ReplacedControlIsRejectedAndNotWritten) {
  ScriptPage page;
  page.open(kApplication);
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json plan = planFor(fields, {{"first_name", "Ada"}, {"email", "ada@example.org"}});
  page.run(R"JS(
    const old = document.querySelector("#email");
    const copy = old.cloneNode(true);          // same tag, same id, a new element
    old.replaceWith(copy);
    document.querySelector("label[for=first_name]").textContent = "Preferred name";
  )JS");
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("filled"), 0);
  EXPECT_EQ(result.at("failed"), json({"First name *", "Email *"}));
  EXPECT_EQ(page.run("return [document.querySelector('#first_name').value, document.querySelector('#email').value];"),
            json({"", ""}));
}

// Tests the cancellation token: a second fill started while the first waits stops the first at its
// next checkpoint; the second runs to its end.
TEST(FillScript, ANewerFillStopsTheOneThatIsWaiting) {
  ScriptPage page;
  page.open(kApplication);
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json plan = planFor(fields, {{"city", "Austin"}, {"first_name", "Ada"}});
  const json outcome = page.run(
      "const first = " + fillScript() + R"JS(;
      const stopped = first.then(() => "finished", (error) => error.message);
      await new Promise((resolve) => setTimeout(resolve, 200));
      const second = await )JS" + fillScript() + R"JS(;
      return [await stopped, second.filled, second.failed];
    )JS",
      fillScriptArguments(plan, std::nullopt), 90s);
  EXPECT_EQ(outcome, json({"Preparation stopped", 2, json::array()}));
}

// Tests that a list which opens only once an earlier choice of the same fill is made is waited for
// and answered in that fill: a native state list drawn disabled, "Loading…" after the country is
// chosen, then filled with "NC - North Carolina"-style options; and a state lookup drawn disabled
// until the country is chosen, whose rows come from a places search a moment after the typing,
// captioned "North Carolina (NC)" and carrying the code as their value. The site's own record of
// the pick holds the state.
TEST(FillScript, AListLoadedByAnEarlierChoiceIsAnsweredOnceItsOptionsCome) {
  struct Case {
    const char* name;
    const char* state;
  };
  const Case cases[] = {
      {"a native list", R"(<select id="state" name="state" disabled><option value="">Select…</option></select>)"},
      {"a lookup", R"(<input id="state" role="combobox" aria-expanded="false" aria-controls="state-list"
                      aria-autocomplete="list" autocomplete="off" disabled><ul id="state-list" role="listbox" hidden></ul>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open("jobs.example-careers.test/blank.html");
    page.run(R"JS(
      document.body.innerHTML = `<form>
        <label for="country">Country</label><select id="country" name="country"><option value="">Select…</option>
          <option value="CAN">Canada</option><option value="USA">United States of America</option></select>
        <label for="state">State</label>${markup}</form>`;
      const country = document.getElementById("country");
      const state = document.getElementById("state");
      window.picked = "";
      if (state.tagName === "SELECT") {
        country.addEventListener("change", () => {
          state.disabled = true;
          state.innerHTML = '<option value="">Loading…</option>';
          setTimeout(() => {
            state.innerHTML = '<option value="">Select…</option><option value="AZ">AZ - Arizona</option>' +
              '<option value="NC">NC - North Carolina</option>';
            state.disabled = false;
          }, 900);
        });
        return true;
      }
      const list = document.getElementById("state-list");
      const regions = [["AZ", "Arizona"], ["NC", "North Carolina"], ["ND", "North Dakota"]];
      const close = () => { list.hidden = true; state.setAttribute("aria-expanded", "false"); };
      country.addEventListener("change", () => { window.picked = ""; state.value = ""; close(); state.disabled = !country.value; });
      let asked = 0;
      state.addEventListener("input", () => {
        window.picked = "";
        const typed = state.value.trim().toLowerCase();
        const mine = ++asked;
        setTimeout(() => {
          if (mine !== asked || !typed) return;
          list.innerHTML = regions.filter(([, name]) => name.toLowerCase().startsWith(typed))
            .map(([code, name]) => `<li role="option" data-value="${code}">${name} (${code})</li>`).join("");
          list.hidden = false;
          state.setAttribute("aria-expanded", "true");
        }, 500);
      });
      list.addEventListener("mousedown", (event) => event.preventDefault());
      list.addEventListener("click", (event) => {
        const row = event.target.closest("[role=option]");
        if (!row) return;
        window.picked = row.dataset.value;
        state.value = row.textContent;
        close();
      });
      return true;
    )JS",
             {{"markup", c.state}});
    const json fields = page.scan({{"eagerOptionDiscovery", false}});
    const json plan = planFor(fields, {{"country", "United States of America"}, {"State", "North Carolina"}});
    ASSERT_EQ(plan.size(), 2u) << fields.dump(1);
    const json result = fill(page, plan, "attempt-1");
    EXPECT_EQ(result.at("filled"), 2) << result.dump(1);
    EXPECT_EQ(page.run("const state = document.getElementById('state');"
                       "return [document.getElementById('country').value,"
                       " state.tagName === 'SELECT' ? state.value : window.picked];"),
              json({"USA", "NC"}));
  }
}

// Tests that a Workday listbox button under a click layer of its own, whose list is appended to the
// end of the body and loads its rows only once opened ("Loading…" first, then "NC - North
// Carolina"-style rows), takes the state the answer names, fitted to those rows.
TEST(FillScript, AListboxButtonWhoseRowsLoadOnOpenTakesItsFittedAnswer) {
  ScriptPage page;
  page.open(kWorkdayBlank);
  page.run(R"JS(
    document.body.innerHTML = `<form><div data-automation-id="formField-state">
      <label id="state-label">State/Province<abbr title="required">*</abbr></label>
      <div style="position:relative"><button type="button" id="state" aria-haspopup="listbox" aria-expanded="false"
          data-automation-id="state" aria-required="true" aria-labelledby="state-label state" value="">Select One</button>
        <input type="text" tabindex="-1" aria-hidden="true" name="state" value="" style="position:absolute;opacity:0;width:1px">
        <div data-automation-id="click_filter" aria-hidden="true" style="position:absolute;inset:0"></div></div></div></form>`;
    const button = document.getElementById("state");
    const layer = document.querySelector('[data-automation-id="click_filter"]');
    layer.addEventListener("click", (event) => { event.preventDefault(); button.click(); });
    let popup = null;
    const close = () => { if (popup) popup.remove(); popup = null; button.setAttribute("aria-expanded", "false"); };
    button.addEventListener("click", () => {
      if (popup) { close(); return; }
      popup = document.createElement("div");
      const list = document.createElement("ul");
      list.setAttribute("role", "listbox");
      list.id = "state-listbox";
      list.innerHTML = '<li data-automation-id="loadingIndicator">Loading…</li>';
      popup.appendChild(list);
      document.body.appendChild(popup);
      button.setAttribute("aria-expanded", "true");
      button.setAttribute("aria-controls", list.id);
      setTimeout(() => {
        if (!popup) return;
        list.innerHTML = "";
        for (const name of ["Select One", "AZ - Arizona", "NC - North Carolina", "ND - North Dakota"]) {
          const row = document.createElement("li");
          row.setAttribute("role", "option");
          row.setAttribute("aria-selected", "false");
          row.innerHTML = `<div data-automation-id="promptOption" data-automation-label="${name}">${name}</div>`;
          row.addEventListener("click", () => {
            const value = name === "Select One" ? "" : name;
            button.textContent = value || "Select One";
            button.value = value;
            document.querySelector('input[name="state"]').value = value;
            close();
          });
          list.appendChild(row);
        }
      }, 600);
    });
    return true;
  )JS");
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  json plan = json::array();
  for (const json& field : fields) {
    if (field.at("label").get<std::string>().rfind("State/Province", 0) == 0) {
      plan.push_back({{"id", field.at("id")}, {"label", field.at("label")}, {"type", field.at("type")},
                      {"value", "North Carolina"}, {"source", "applicant context"}});
    }
  }
  ASSERT_EQ(plan.size(), 1u) << fields.dump(1);
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("filled"), 1) << result.dump(1);
  EXPECT_EQ(page.run("return document.getElementById('state').value;"), "NC - North Carolina") << result.dump(1);
}

// Tests that a list of several choices takes each line of the answer the list offers, fitted to its
// options by the answer fitting ("Go" is "Go (Golang)"), and only those: a line it does not offer
// chooses nothing, and an answer none of whose lines it offers is left to the applicant.
TEST(FillScript, AListOfSeveralChoicesTakesTheLinesItOffers) {
  struct Case {
    const char* name;
    const char* answer;
    int filled;
    json chosen;
  };
  const Case cases[] = {
      {"the offered skills of the résumé", "Python\nGo\nKubernetes", 1, {"py", "go"}},
      {"none offered", "Kubernetes\nTerraform", 0, json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open("jobs.example-careers.test/blank.html");
    page.run(R"JS(
      document.body.innerHTML = `<form><label for="skills">Technical skills</label>
        <select id="skills" name="skills" multiple><option value="java">Java</option><option value="py">Python</option>
          <option value="go">Go (Golang)</option><option value="spark">Apache Spark</option></select></form>`;
      return true;
    )JS");
    const json fields = page.scan({{"eagerOptionDiscovery", false}});
    const json plan = planFor(fields, {{"skills", c.answer}});
    ASSERT_EQ(plan.size(), 1u) << fields.dump(1);
    const json result = fill(page, plan, "attempt-1");
    EXPECT_EQ(result.at("filled"), c.filled) << result.dump(1);
    EXPECT_EQ(page.run("return [...document.getElementById('skills').selectedOptions].map((o) => o.value);"), c.chosen);
  }
}

// A token box (type an entry, press Enter: it becomes a token beside the box), drawn as real sites
// draw it: a tokenizer whose suggestions Enter takes first (a camel-case "…Tokenizer" of "…Token"
// spans), a tags input that takes the typed text (Bootstrap's "bootstrap-tagsinput" of "tag"
// spans), and a plain box that says to press Enter. Each is read as a list and takes every line of
// the answer as a token of its own: by the suggestion that is it ("SQL", not the "PostgreSQL" Enter
// would take), else by Enter; an entry the box suggests only other entries for ("Agile Project
// Management" for "Project Management") is left out, never replaced by one of them, and a token
// already there that only holds the entry among other words ("Python (Django)") is not the entry.
TEST(FillScript, ATokenBoxTakesEachLineAsAToken) {
  struct Case {
    const char* name;
    const char* box;        // the box's markup, around an input#skills
    bool suggests;          // the page lists suggestions as the box is typed into
    const char* answer;
    json tokens;
    bool filled;
    json before = json::array();  // the tokens the box holds when the fill comes
  };
  const char* tokenizer = R"(<div class="xyTokenizer" id="holder"><input id="skills" role="combobox" aria-controls="suggest"
          aria-expanded="false" autocomplete="off"></div><div id="suggest" role="listbox" hidden></div>)";
  const Case cases[] = {
      {"a tokenizer with suggestions",
       R"(<div class="xyTokenizer" id="holder"><input id="skills" role="combobox" aria-controls="suggest"
          aria-expanded="false" autocomplete="off"></div><div id="suggest" role="listbox" hidden></div>)",
       true, "Python\nSQL\nKubernetes", {"Python", "SQL", "Kubernetes"}, true},
      {"a tokenizer suggesting only another entry",
       R"(<div class="xyTokenizer" id="holder"><input id="skills" role="combobox" aria-controls="suggest"
          aria-expanded="false" autocomplete="off"></div><div id="suggest" role="listbox" hidden></div>)",
       true, "Python\nGo", {"Python"}, false},
      {"a tokenizer suggesting longer entries of several words", tokenizer, true,
       "Project Management\nMachine Learning\nGoogle Cloud", {"Google Cloud"}, false},
      {"a tokenizer holding a longer entry", tokenizer, true, "Python", {"Python (Django)", "Python"}, true,
       {"Python (Django)"}},
      {"a tags input", R"(<div class="bootstrap-tagsinput" id="holder"><input id="skills" placeholder="Add a skill"></div>)",
       false, "Go\nTerraform", {"Go", "Terraform"}, true},
      {"a box that says to press Enter",
       R"(<div id="holder"><input id="skills" placeholder="Type a skill and press Enter"></div>)", false, "Go",
       {"Go"}, true},
      {"a box in a container named tags", R"(<div class="tags" id="holder"><input id="skills" type="text"></div>)", false,
       "Go\nTerraform", {"Go", "Terraform"}, true},
      {"a box whose description says to press Enter",
       R"(<div id="holder"><input id="skills" aria-describedby="skills-hint"></div><p id="skills-hint">Press Enter after each skill</p>)",
       false, "Go", {"Go"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open("jobs.example-careers.test/blank.html");
    page.run(R"JS(
      document.body.innerHTML = `<form><label for="skills">Skills</label>${box}<label for="city">City</label><input id="city"></form>`;
      const input = document.getElementById("skills"), holder = document.getElementById("holder");
      const suggest = document.getElementById("suggest");
      const catalogue = ["Agile Project Management", "Apache Airflow", "Google Cloud", "Kubernetes",
        "Machine Learning Engineering", "PostgreSQL", "Python", "Python (Django)", "SQL"];
      window.tokens = [];
      const add = (entry) => {
        if (!window.tokens.includes(entry)) window.tokens.push(entry);
        input.value = "";
        if (suggest) suggest.hidden = true;
        for (const old of holder.querySelectorAll(".xyToken,.tag")) old.remove();
        for (const token of window.tokens) {
          const span = document.createElement("span");
          span.className = suggest ? "xyToken" : "tag label label-info";
          span.innerHTML = `${token} <button type="button" aria-label="Remove ${token}">×</button>`;
          holder.insertBefore(span, input);
        }
      };
      for (const entry of before) add(entry);
      if (suggests) {
        input.addEventListener("input", () => {
          const typed = input.value.trim().toLowerCase();
          const hits = typed ? catalogue.filter((entry) => entry.toLowerCase().includes(typed)) : [];
          setTimeout(() => {
            suggest.innerHTML = hits.map((entry) => `<div role="option">${entry}</div>`).join("");
            for (const row of suggest.querySelectorAll("[role=option]")) {
              row.addEventListener("mousedown", (event) => { event.preventDefault(); add(row.textContent); });
            }
            suggest.hidden = !hits.length;
          }, 200);
        });
      }
      input.addEventListener("keydown", (event) => {
        if (event.key !== "Enter") return;
        event.preventDefault();
        const first = suggest && !suggest.hidden && suggest.querySelector("[role=option]");
        if (first) add(first.textContent);
        else if (input.value.trim()) add(input.value.trim());
      });
      return true;
    )JS", {{"box", c.box}, {"suggests", c.suggests}, {"before", c.before}});
    const json fields = page.scan({{"eagerOptionDiscovery", false}});
    const json plan = planFor(fields, {{"Skills", c.answer}});
    ASSERT_EQ(plan.size(), 1u) << fields.dump(1);
    EXPECT_EQ(plan[0].at("type"), "token-list");
    const json result = fill(page, plan, "attempt-1");
    EXPECT_EQ(result.at("filled"), c.filled ? 1 : 0) << result.dump(1);
    EXPECT_EQ(page.run("return window.tokens;"), c.tokens);
    EXPECT_EQ(page.run("return document.getElementById('skills').value;"), "") << "no typed text is left in the box";
  }
}

// Tests that a box whose own label says to press Enter after each entry is a token box, as one whose
// placeholder says so is.
TEST(FillScript, ABoxLabelledToTakeEnterAfterEachEntryIsATokenBox) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    document.body.innerHTML = `<form><label for="skills">Skills (press Enter after each skill)</label>
      <div id="holder"><input id="skills" type="text" autocomplete="off"></div></form>`;
    return true;
  )JS");
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  ASSERT_EQ(fields.size(), 1u) << fields.dump(1);
  EXPECT_EQ(fields[0].at("type"), "token-list") << fields.dump(1);
}

// Tests that a plain box whose words say to separate its entries by commas keeps them as one text:
// it is no token box, and the answer's entries go into it joined by commas, not typed one by one
// and emptied when no token comes.
TEST(FillScript, ABoxSayingToSeparateByCommasKeepsOneText) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    document.body.innerHTML = `<form><label for="skills">Skills</label>
      <input id="skills" placeholder="List your skills, separated by commas"></form>`;
    return true;
  )JS");
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json plan = planFor(fields, {{"Skills", "Python, Go"}});
  ASSERT_EQ(plan.size(), 1u) << fields.dump(1);
  EXPECT_NE(plan[0].at("type"), "token-list");
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("filled"), 1) << result.dump(1);
  EXPECT_EQ(page.run("return document.getElementById('skills').value;"), "Python, Go");
}

// A number box (an expected salary of type number) keeps only digits: an amount is written as its
// number, and an answer that is no one number is not written into it (the box would drop it). A box
// whose placeholder gives a date's format ("MM/DD/YYYY") asks a date and takes one, never words
// ("Two weeks", the applicant's notice, for "Earliest start date").
TEST(FillScript, ANumberBoxTakesTheAnswersNumber) {
  struct Case {
    const char* box;
    const char* answer;
    const char* held;
    int filled;
  };
  const char* number = R"(<input id="box" type="number" inputmode="numeric" required>)";
  const char* date = R"(<input id="box" type="text" placeholder="MM/DD/YYYY">)";
  const Case cases[] = {
      {number, "$120,000", "120000", 1}, {number, "120k", "120000", 1}, {number, "3.5", "3.5", 1},
      {number, "$100,000 - $120,000", "", 0}, {number, "Two weeks", "", 0},
      {date, "03/15/2027", "03/15/2027", 1}, {date, "Two weeks", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.answer);
    ScriptPage page;
    page.open("jobs.example-careers.test/blank.html");
    page.run(R"JS(
      document.body.innerHTML = `<form><label for="box">Earliest start date or salary</label>${box}</form>`;
      return true;
    )JS", {{"box", c.box}});
    const json fields = page.scan({{"eagerOptionDiscovery", false}});
    const json plan = planFor(fields, {{"Earliest start date or salary", c.answer}});
    ASSERT_EQ(plan.size(), 1u) << fields.dump(1);
    // The date box is read as asking a date, which the planner answers with a date or not at all.
    EXPECT_EQ(plan[0].at("type"), c.box == date ? "date" : "number");
    const json result = fill(page, plan, "attempt-1");
    EXPECT_EQ(result.at("filled"), c.filled) << result.dump(1);
    EXPECT_EQ(page.run("return document.getElementById('box').value;"), c.held);
  }
}

// Tests that a picker that keeps several choices and draws its options only once it opens (a
// skills multi-select) is read as a list of several choices with those options, and that an answer
// of several lines is picked line by line, each pick a chip beside the box the site keeps: whether
// the picker's frame says it is a multi-select or only its open list does (aria-multiselectable).
// A picker that keeps one choice takes no answer of several lines and is left as it was.
TEST(FillScript, APickerOfSeveralChoicesTakesEachLineOfTheAnswerAsAPick) {
  struct Case {
    const char* name;
    const char* frame;  // the class of the box's frame
    bool listSaysSeveral;
    const char* type;
    int filled;
    json chips;
  };
  const Case cases[] = {
      {"a frame marked as a multi-select", "values values--is-multi", false, "select-multiple", 1, {"Python", "Go (Golang)"}},
      {"a list that says it keeps several", "values", true, "select-multiple", 1, {"Python", "Go (Golang)"}},
      {"a picker of one choice", "values", false, "combobox", 0, json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open("jobs.example-careers.test/blank.html");
    page.run(R"JS(
      document.body.innerHTML = `<form><label id="tools-label" for="tools">Which of these have you used in production?</label>
        <div class="picker"><div class="${frame}"><input id="tools" role="combobox" aria-expanded="false"
          aria-autocomplete="list" autocomplete="off" aria-labelledby="tools-label"></div></div>
        <input type="hidden" name="tools" id="tools-kept"></form>`;
      const input = document.getElementById("tools");
      const values = input.parentElement;
      const kept = document.getElementById("tools-kept");
      const all = ["Java", "Python", "Go (Golang)", "Apache Spark"];
      const chosen = [];
      let list = null;
      const close = () => { list?.remove(); list = null; input.setAttribute("aria-expanded", "false"); input.removeAttribute("aria-controls"); };
      const draw = () => {
        const typed = input.value.trim().toLowerCase();
        const offered = all.filter((name) => !chosen.includes(name) && name.toLowerCase().includes(typed));
        list.innerHTML = offered.map((name) => `<div role="option">${name}</div>`).join("") || "<div>No options</div>";
      };
      const open = () => {
        if (list) return;
        list = document.createElement("div");
        list.id = "tools-list";
        list.setAttribute("role", "listbox");
        list.setAttribute("aria-multiselectable", String(listSaysSeveral));
        values.parentElement.append(list);
        input.setAttribute("aria-expanded", "true");
        input.setAttribute("aria-controls", "tools-list");
        list.addEventListener("mousedown", (event) => event.preventDefault());
        list.addEventListener("click", (event) => {
          const row = event.target.closest("[role=option]");
          if (!row) return;
          if (!values.className.includes("multi") && !listSaysSeveral) chosen.length = 0;
          chosen.push(row.textContent);
          for (const chip of values.querySelectorAll(".chip")) chip.remove();
          for (const name of chosen) input.insertAdjacentHTML("beforebegin",
            `<span class="chip">${name}<button type="button" aria-label="Remove ${name}">×</button></span>`);
          kept.value = chosen.join(",");
          input.value = "";
          close();
        });
        draw();
      };
      input.addEventListener("mousedown", open);
      input.addEventListener("input", () => { open(); draw(); });
      input.addEventListener("blur", () => { input.value = ""; close(); });
      input.addEventListener("keydown", (event) => { if (event.key === "Escape") close(); });
      return true;
    )JS",
             {{"frame", c.frame}, {"listSaysSeveral", c.listSaysSeveral}});
    const json fields = page.scan();
    const json plan = planFor(fields, {{"Which of these have you used in production?", "Python\nGo"}});
    ASSERT_EQ(plan.size(), 1u) << fields.dump(1);
    EXPECT_EQ(plan[0].at("type"), c.type) << fields.dump(1);
    EXPECT_EQ(plan[0].at("options").size(), 4u) << fields.dump(1);
    const json result = fill(page, plan, "attempt-1");
    EXPECT_EQ(result.at("filled"), c.filled) << result.dump(1);
    EXPECT_EQ(page.run("const kept = document.getElementById('tools-kept').value; return kept ? kept.split(',') : [];"),
              c.chips);
    EXPECT_EQ(page.run("return document.getElementById('tools').value;"), "");
  }
}

// Tests that a phone's country picker drawn as a flag button inside the phone box's frame, its
// name saying its state rather than a question, is read as the phone's country code, and that its
// list, appended at the end of the page with a search box, takes the applicant's country: the
// button then shows the code it dials and the site keeps the country. A country the list does not
// offer leaves the picker as it was, its list closed, and is the applicant's to answer. Where the
// list shows several countries dialing the code (its search filters nothing), the code the button
// shows is no proof: the country must be the one the button names, and a site that keeps another
// country of the same code has not taken the answer.
TEST(FillScript, APhonesCountryButtonBesideItsBoxTakesTheCountry) {
  struct Case {
    const char* name;
    const char* answer;
    json failed;
    json shown;  // the country the site keeps, the code the button shows, whether its list is open
    bool filters = true;  // the list's search keeps only the countries it names
    bool keepsLastOfCode = false;  // the site keeps the last country dialing the picked code
  };
  const Case cases[] = {
      {"No country selected", "United States", json::array(), {"us", "+1", false}},
      {"Select country for phone number", "United States", json::array(), {"us", "+1", false}},
      {"Phone country code: none selected", "United States", json::array(), {"us", "+1", false}},
      {"No country selected", "Portugal", {"Phone country code"}, {"", "🌐", false}},
      {"No country selected", "United States", json::array(), {"us", "+1", false}, false},
      {"No country selected", "United States", {"Phone country code"}, {"ca", "+1", false}, false, true},
  };
  for (const Case& c : cases) {
    const char* name = c.name;
    SCOPED_TRACE(std::string(name) + " / " + c.answer);
    ScriptPage page;
    page.open("jobs.example-careers.test/blank.html");
    page.run(R"JS(
      document.body.innerHTML = `<form><div class="field"><label for="phone">Phone</label>
        <div class="tel"><div class="tel__country"><button type="button" id="code" role="combobox" aria-haspopup="listbox"
          aria-expanded="false" aria-controls="code-dropdown" aria-label="${name}"><span id="dial">🌐</span> ▾</button></div>
        <input id="phone" name="phone" type="tel" autocomplete="tel-national"></div>
        <input type="hidden" id="phone-country" name="phone_country"></div></form>`;
      const button = document.getElementById("code");
      const countries = [["us", "United States", "1"], ["ca", "Canada", "1"], ["gb", "United Kingdom", "44"]];
      let dropdown = null;
      const close = () => { dropdown?.remove(); dropdown = null; button.setAttribute("aria-expanded", "false"); };
      button.addEventListener("click", () => {
        if (dropdown) return close();
        dropdown = document.createElement("div");
        dropdown.id = "code-dropdown";
        dropdown.innerHTML = `<input type="search" role="combobox" aria-label="Search" aria-controls="code-list">
          <ul id="code-list" role="listbox"></ul>`;
        document.body.append(dropdown);
        button.setAttribute("aria-expanded", "true");
        const search = dropdown.querySelector("input");
        const list = dropdown.querySelector("ul");
        const draw = () => {
          const typed = search.value.trim().toLowerCase();
          list.innerHTML = countries.filter(([, country]) => !filters || country.toLowerCase().startsWith(typed))
            .map(([iso, country, dial]) => `<li role="option" data-code="${iso}" data-dial-code="${dial}">${country} +${dial}</li>`).join("");
        };
        search.addEventListener("input", draw);
        search.addEventListener("keydown", (event) => { if (event.key === "Escape") close(); });
        setTimeout(() => search.focus(), 0);
        list.addEventListener("click", (event) => {
          let row = event.target.closest("[role=option]");
          if (!row) return;
          if (keepsLastOfCode) row = [...list.children].filter((other) => other.dataset.dialCode === row.dataset.dialCode).pop();
          document.getElementById("phone-country").value = row.dataset.code;
          document.getElementById("dial").textContent = `+${row.dataset.dialCode}`;
          button.setAttribute("aria-label", `Phone country code: ${row.textContent}`);
          close();
        });
        draw();
      });
      return true;
    )JS",
             {{"name", name}, {"filters", c.filters}, {"keepsLastOfCode", c.keepsLastOfCode}});
    const json fields = page.scan();
    const json* code = nullptr;
    for (const auto& field : fields) {
      if (field.value("tag", "") == "button") code = &field;
    }
    ASSERT_NE(code, nullptr) << fields.dump(1);
    EXPECT_EQ(code->at("type"), "phone-country-code") << code->dump();
    const json plan = json::array({{{"id", code->at("id")}, {"label", code->at("label")}, {"type", code->at("type")},
                                    {"value", c.answer}}});
    const json result = fill(page, plan, "attempt-1");
    EXPECT_EQ(result.at("failed"), c.failed) << result.dump(1);
    EXPECT_EQ(page.run("return [document.getElementById('phone-country').value, document.getElementById('dial').textContent,"
                       " !!document.getElementById('code-dropdown')];"),
              c.shown);
  }
}

// Tests the pickers drawn over a list kept out of sight (select2's way): an offscreen entry box
// named by the caption its face shows ("Select a Degree", then the choice), the site's own <select>
// (or a hidden field) offscreen beside it, and a drop with a search box and its results appended to
// the end of the page over a full-window mask. Each picker is one question, asked by its label; the
// answer is searched and picked in the drop, the face then shows it, the site's list holds it, and
// no mask is left over the page.
TEST(FillScript, APickerOverAListKeptOutOfSightIsAskedByItsLabelAndPickedInItsDrop) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    document.body.innerHTML = `<style>.offscreen{position:absolute;clip:rect(0 0 0 0);width:1px;height:1px;overflow:hidden;border:0;padding:0}
      .mask{position:fixed;inset:0;opacity:0;z-index:9998}.drop{position:absolute;z-index:9999;background:#fff;width:300px}</style>
      <form>${[["degree", "Degree", "Select a Degree", true], ["school", "School", "Select a School", false]].map(([id, label, caption, listed]) => `
        <div class="field"><label for="${id}-entry">${label}</label>
          <div class="picker" id="${id}-picker"><a href="javascript:void(0)" class="face"><span id="${id}-chosen">${caption}</span> ▾</a>
            <input id="${id}-entry" class="offscreen" type="text" role="button" aria-haspopup="true" aria-labelledby="${id}-chosen"></div>
          ${listed ? `<select id="${id}" name="${id}" class="offscreen" tabindex="-1"><option value=""></option>
            <option>Bachelor's Degree</option><option>Master's Degree</option><option>Other</option></select>`
                   : `<input type="hidden" id="${id}" name="${id}">`}</div>`).join("")}</form>`;
    const rows = { degree: ["Bachelor's Degree", "Master's Degree", "Other"],
                   school: ["Appalachian State University", "North Carolina State University", "Other"] };
    for (const id of ["degree", "school"]) {
      const store = document.getElementById(id);
      const chosen = document.getElementById(`${id}-chosen`);
      const caption = chosen.textContent;
      const set = (value) => { store.value = value; chosen.textContent = value || caption; };
      if (store.tagName === "SELECT") store.addEventListener("change", () => set(store.value));
      const open = (typed) => {
        const mask = document.createElement("div");
        mask.className = "mask";
        const drop = document.createElement("div");
        drop.className = "drop";
        drop.innerHTML = `<input type="text" role="combobox" aria-expanded="true" aria-owns="${id}-results"><ul id="${id}-results" role="listbox"></ul>`;
        document.body.append(mask, drop);
        const search = drop.querySelector("input");
        const list = drop.querySelector("ul");
        const close = () => { mask.remove(); drop.remove(); };
        mask.addEventListener("mousedown", (event) => { event.preventDefault(); close(); });
        const draw = () => {
          const query = search.value.trim().toLowerCase();
          list.innerHTML = rows[id].filter((row) => row.toLowerCase().includes(query) || row === "Other")
            .map((row) => `<li><div role="option">${row}</div></li>`).join("");
          for (const row of list.querySelectorAll("li")) {
            row.addEventListener("mouseup", () => { set(row.textContent); close(); });
          }
        };
        search.addEventListener("input", draw);
        search.addEventListener("keydown", (event) => { if (event.key === "Escape") close(); });
        search.value = typed;
        draw();
        setTimeout(() => search.focus(), 0);
      };
      document.querySelector(`#${id}-picker .face`).addEventListener("mousedown", (event) => { event.preventDefault(); open(""); });
      const entry = document.getElementById(`${id}-entry`);
      entry.addEventListener("input", () => { const typed = entry.value; entry.value = ""; open(typed); });
    }
    return true;
  )JS");
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  ASSERT_EQ(fields.size(), 2u) << fields.dump(1);
  EXPECT_EQ(fields[0].at("label"), "Degree") << fields.dump(1);
  EXPECT_EQ(fields[1].at("label"), "School") << fields.dump(1);
  const json plan = planFor(fields, {{"Degree", "Master's Degree"}, {"School", "North Carolina State University"}});
  ASSERT_EQ(plan.size(), 2u) << fields.dump(1);
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("failed"), json::array()) << result.dump(1);
  EXPECT_EQ(result.at("filled"), 2) << result.dump(1);
  EXPECT_EQ(page.run(R"JS(return {
      degree: document.getElementById("degree").value, school: document.getElementById("school").value,
      faces: [...document.querySelectorAll(".face span")].map((face) => face.textContent),
      masks: document.querySelectorAll(".mask").length };)JS"),
            json({{"degree", "Master's Degree"},
                  {"school", "North Carolina State University"},
                  {"faces", {"Master's Degree", "North Carolina State University"}},
                  {"masks", 0}}));
}

// Tests that a fill waiting on the page for a search list that has not answered ends that wait as
// soon as the application stops it (the flag the application sets), with no change of the page.
TEST(FillScript, AStoppedFillEndsItsWaitOnThePageAtOnce) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    document.body.innerHTML = form;
    const input = document.getElementById("city");
    const list = document.getElementById("list");
    // The fill reads the list's content before it types and again once it waits for the answer.
    const content = Object.getOwnPropertyDescriptor(Element.prototype, "innerHTML");
    window.listWaited = new Promise((resolve) => {
      let typed = false;
      input.addEventListener("input", () => { typed = true; });
      Object.defineProperty(list, "innerHTML", {
        get() {
          if (typed) resolve();
          return content.get.call(this);
        },
      });
    });
  )JS",
           {{"form", kCityLookupForm}});
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  const json plan = planFor(fields, {{"Location (City)", "Austin"}});
  ASSERT_EQ(plan.size(), 1u) << fields.dump(1);
  const json outcome = page.run(
      "const fill = " + fillScript() + R"JS(;
      const settled = fill.then(() => "finished", (error) => error.message);
      await window.listWaited;
      window.__vornApplyFieldFill.cancelled = true;
      // Within the same turn of the page: the stop is heard, not found at a later look.
      return await Promise.race([settled, new Promise((resolve) => setTimeout(() => resolve("still waiting"), 0))]);
    )JS",
      fillScriptArguments(plan, std::nullopt), 90s);
  EXPECT_EQ(outcome, "Preparation stopped");
}

// --- Controls that a write shows or hides -------------------------------------------------------

struct ChangeCase {
  const char* label;
  const char* markup;     // controls tagged data-vorn-apply-field / -radio-group, and their style
  const char* behaviour;  // the page's own script, run once the markup is in
  json plan;
  int filled;
  json failed;
  json values;  // what the page's text controls hold afterwards, by element id
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.label; }

class FillSeesWhatWritesChange : public ::testing::TestWithParam<ChangeCase> {};

// Tests that the fill judges each control as the page shows it when the control's turn comes, after
// the writes before it: a question the page reveals for an answer (by script or by a style rule for
// the checked choice) is written, and one it hides once another is answered, or whose form a write
// turns into a job search, is neither written nor counted.
TEST_P(FillSeesWhatWritesChange, JudgesEachControlAsShownWhenItsTurnComes) {
  const ChangeCase& c = GetParam();
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run("document.body.insertAdjacentHTML('beforeend', markup); (0, eval)(behaviour);",
           {{"markup", c.markup}, {"behaviour", c.behaviour}});
  FillScriptSwitches switches;
  switches.requireCurrentIdentity = false;
  const json result = fill(page, c.plan, std::nullopt, switches);
  EXPECT_EQ(result.at("filled"), c.filled) << result.dump(1);
  EXPECT_EQ(result.at("failed"), c.failed);
  json values = json::object();
  for (const auto& [id, expected] : c.values.items()) {
    values[id] = page.run("return document.getElementById(id).value;", {{"id", id}});
  }
  EXPECT_EQ(values, c.values);
}

constexpr const char* kVisaQuestion =
    R"(<fieldset><legend>Do you need a visa?</legend>
       <label><input type=radio name=visa value=yes data-vorn-apply-radio-group=v> Yes</label>
       <label><input type=radio name=visa value=no data-vorn-apply-radio-group=v> No</label></fieldset>)";
const json kVisaPlan = json::array({
    {{"id", "v"}, {"label", "Do you need a visa?"}, {"type", "radio-group"}, {"value", "Yes"}},
    {{"id", "w"}, {"label", "Which visa?"}, {"type", "text"}, {"value", "H-1B"}},
});
const json kContactPlan = json::array({
    {{"id", "e"}, {"label", "Email"}, {"type", "text"}, {"value", "ada@example.org"}},
    {{"id", "p"}, {"label", "Phone"}, {"type", "text"}, {"value", "512 555 0142"}},
});

const std::string kVisaScripted = std::string(kVisaQuestion) +
    R"(<div id=more hidden><label for=why>Which visa?</label><input id=why data-vorn-apply-field=w></div>)";
const std::string kVisaStyled =
    R"(<style>#more{display:none} fieldset:has(input[value=yes]:checked) + #more{display:block}</style>)" +
    std::string(kVisaQuestion) +
    R"(<div id=more><label for=why>Which visa?</label><input id=why data-vorn-apply-field=w></div>)";
constexpr const char* kContact =
    R"(<label for=email>Email</label><input id=email placeholder=you@example.org data-vorn-apply-field=e>
       <label for=phone>Phone</label><input id=phone data-vorn-apply-field=p>)";
const std::string kContactStyled =
    std::string("<style>#email:not(:placeholder-shown) ~ #phone{display:none}</style>") + kContact;

const std::string kContactForm = std::string("<form>") + kContact + "</form>";

const ChangeCase kChanges[] = {
    {"revealed by script", kVisaScripted.c_str(),
     R"(for (const choice of document.querySelectorAll("[name=visa]")) {
          choice.addEventListener("change", () => { document.querySelector("#more").hidden = choice.value !== "yes"; });
        })",
     kVisaPlan, 2, json::array(), {{"why", "H-1B"}}},
    {"revealed by a style rule for the checked choice", kVisaStyled.c_str(), "", kVisaPlan, 2, json::array(), {{"why", "H-1B"}}},
    {"hidden by script", kContact,
     R"(document.querySelector("#email").addEventListener("input", () => { document.querySelector("#phone").style.display = "none"; });)",
     kContactPlan, 1, {"Phone"}, {{"email", "ada@example.org"}, {"phone", ""}}},
    {"hidden by a style rule for a filled field", kContactStyled.c_str(), "", kContactPlan, 1, {"Phone"},
     {{"email", "ada@example.org"}, {"phone", ""}}},
    {"its form turned into a job search by a write", kContactForm.c_str(),
     R"(document.querySelector("#email").addEventListener("input", () => {
          document.querySelector("form").insertAdjacentHTML("beforeend", "<button type=submit>Search jobs</button>");
        });)",
     kContactPlan, 1, {"Phone"}, {{"email", "ada@example.org"}, {"phone", ""}}},
};
INSTANTIATE_TEST_SUITE_P(Tests, FillSeesWhatWritesChange, ::testing::ValuesIn(kChanges),
                         tavix::testing::caseName<ChangeCase>);

// --- Hand-offs to native input -----------------------------------------------------------------

struct HandOffCase {
  const char* label;
  const char* page;
  const char* markup;  // the control carries data-vorn-apply-field="f"
  json item;           // without id
  const char* list;    // the native list the item goes to, or "" when it is not handed off
  json record;         // the record in that list, or the failure labels when list is ""
  bool nativeDates = true;
  const char* phenomHost = "";  // the careers host of the setting
};

void PrintTo(const HandOffCase& c, std::ostream* out) { *out << c.label; }

class FillHandOff : public ::testing::TestWithParam<HandOffCase> {};

// Tests that each native-input test takes exactly its fields, in its order, with its record.
TEST_P(FillHandOff, GoesToItsNativeList) {
  const HandOffCase& c = GetParam();
  ScriptPage page;
  page.open(c.page);
  page.run("const root = document.querySelector('#root') || document.body; root.insertAdjacentHTML('beforeend', markup);",
           {{"markup", c.markup}});
  json item = c.item;
  item["id"] = "f";
  FillScriptSwitches switches;
  switches.nativeDates = c.nativeDates;
  switches.requireCurrentIdentity = false;
  switches.phenomCareersHost = c.phenomHost;
  const json result = fill(page, json::array({item}), std::nullopt, switches);
  for (std::size_t i = kFirstNativeList; i < kNativeListEnd; ++i) {
    const std::string key = kResultKeys[i];
    EXPECT_EQ(result.at(key), key == c.list ? json::array({c.record}) : json::array()) << key;
  }
  if (std::string(c.list).empty()) EXPECT_EQ(result.at("failed"), c.record);
  else EXPECT_EQ(result.at("failed"), json::array());
  EXPECT_EQ(result.at("filled"), 0);
}

const HandOffCase kHandOffs[] = {
    {"Workday work description from the résumé", kWorkdayBlank,
     R"(<label for=d>Role Description</label><textarea id=d data-vorn-apply-field=f disabled></textarea>)",
     {{"label", "Role Description"}, {"type", "textarea"}, {"value", "Built <= 3 pipelines"}, {"source", "résumé"},
      {"historySection", "work"}, {"historyIndex", 0}, {"historyKey", "description"}},
     "nativeWorkdayTextareas", {{"id", "f"}, {"value", "Built <= 3 pipelines"}}},
    {"Workday sponsorship details", kWorkdayBlank,
     R"(<label for=s>Please describe your sponsorship requirements</label><textarea id=s data-vorn-apply-field=f></textarea>)",
     {{"label", "Please describe your sponsorship requirements"}, {"type", "textarea"}, {"value", "H-1B transfer"},
      {"source", "answer memory"}},
     "nativeWorkdayTextareas", {{"id", "f"}, {"value", "H-1B transfer"}, {"sponsorshipDetails", true}}},
    {"Workday careers page referral", kWorkdayBlank,
     R"(<label for=h>How did you hear about us?</label><input id=h role=combobox data-vorn-apply-field=f>)",
     {{"label", "How did you hear about us?"}, {"type", "combobox"}, {"value", "Company careers page"}},
     "nativeCareerSources", {{"id", "f"}, {"value", "Company careers page"}}},
    {"Workday field of study", kWorkdayBlank,
     R"(<label for=fs>Field of Study</label><input id=fs data-vorn-apply-field=f>)",
     {{"label", "Field of Study"}, {"type", "workday-skills"}, {"value", "Computer Science"},
      {"historySection", "education"}, {"historyIndex", 0}, {"historyKey", "field_of_study"}},
     "nativeSkills", {{"id", "f"}, {"domID", "fs"}, {"value", "Computer Science"}, {"fieldLabel", "Field of Study"}}},
    {"Workday skills", kWorkdayBlank, R"(<label for=sk>Type to Add Skills</label><input id=sk data-vorn-apply-field=f>)",
     {{"label", "Type to Add Skills"}, {"type", "workday-skills"}, {"value", "SQL; Go"}},
     "nativeSkills", {{"id", "f"}, {"domID", "sk"}, {"value", "SQL; Go"}}},
    {"Workday skills without an element id", kWorkdayBlank,
     R"(<label>Type to Add Skills <input data-vorn-apply-field=f></label>)",
     {{"label", "Type to Add Skills"}, {"type", "workday-skills"}, {"value", "SQL"}}, "", {"Skills"}},
    {"Workday date part", kWorkdayBlank,
     R"(<label for=m>Month</label><input id=m role=spinbutton data-vorn-apply-field=f>)",
     {{"label", "Month"}, {"type", "text"}, {"value", "04"}},
     "nativeDates", {{"id", "f"}, {"domID", "m"}, {"value", "04"}, {"label", "Month"}}},
    {"Workday date part without an element id", kWorkdayBlank,
     R"(<label>Year <input role=spinbutton data-vorn-apply-field=f></label>)",
     {{"label", ""}, {"type", "text"}, {"value", "2024"}}, "", {"Date"}},
    {"SmartRecruiters history title", kSmartRecruitersBlank,
     R"(<div data-tavix-history-section=work><label for=t>Title</label><input id=t data-vorn-apply-field=f></div>)",
     {{"label", "Title"}, {"type", "text"}, {"value", "Engineer"}, {"historySection", "work"}, {"historyIndex", 0},
      {"historyKey", "title"}},
     "nativeSmartHistory", {{"id", "f"}, {"value", "Engineer"}, {"label", "Title"}}},
    {"SmartRecruiters screening question", kSmartRecruitersBlank,
     R"(<label for=years>Years of experience</label><spl-select><input id=years role=combobox data-vorn-apply-field=f></spl-select>)",
     {{"label", "Years of experience"}, {"type", "combobox"}, {"value", "3-5"}},
     "nativeSmartQuestions", {{"id", "f"}, {"value", "3-5"}}},
    {"SmartRecruiters city question", kSmartRecruitersBlank,
     R"(<label for=c>City</label><spl-autocomplete><input id=c role=combobox data-vorn-apply-field=f></spl-autocomplete>)",
     {{"label", "City"}, {"type", "combobox"}, {"value", "Austin"}},
     "nativeLocations", {{"id", "f"}, {"value", "Austin"}, {"label", "City"}}},
    {"Oracle country picker", kOracleJob,
     R"(<label for=o>Country</label><input id=o class=cx-select-input role=combobox data-vorn-apply-field=f>)",
     {{"label", "Country"}, {"type", "combobox"}, {"value", "United States"}},
     "nativeCountries", {{"id", "f"}, {"value", "United States"}, {"domID", "o"}}},
    // A Phenom site is known by its markup on any host and path (here a US locale's apply page).
    {"Phenom contact input by the site's markup", kPhenomUSApply,
     R"(<section class="phw-widget" data-ph-at-id="apply-form"><label for=fn>First Name</label><input id=fn type=text data-ph-at-id="firstName" data-vorn-apply-field=f></section>)",
     {{"label", "First Name"}, {"type", "text"}, {"value", "Ada"}},
     "nativeTextInputs", {{"id", "f"}, {"value", "Ada"}, {"label", "First Name"}}},
    // The employer's careers site of the setting is served on any of its paths.
    {"Phenom contact input on the careers host of the setting", kPhenomUSApply,
     R"(<label for=em>Email Address</label><input id=em type=email data-vorn-apply-field=f>)",
     {{"label", "Email Address"}, {"type", "email"}, {"value", "ada@example.org"}},
     "nativeTextInputs", {{"id", "f"}, {"value", "ada@example.org"}, {"label", "Email Address"}}, true,
     "careers.example-phenom.test"},
    {"Nothing handed off with native input off", kWorkdayBlank,
     R"(<label for=d>Role Description</label><textarea id=d data-vorn-apply-field=f disabled></textarea>)",
     {{"label", "Role Description"}, {"type", "textarea"}, {"value", "Built pipelines"}, {"source", "résumé"},
      {"historySection", "work"}, {"historyIndex", 0}, {"historyKey", "description"}},
     "", {"Role Description"}, /*nativeDates=*/false},
};
INSTANTIATE_TEST_SUITE_P(Tests, FillHandOff, ::testing::ValuesIn(kHandOffs), tavix::testing::caseName<HandOffCase>);

// --- Degree captions ---------------------------------------------------------------------------

struct DegreeCase {
  const char* label;
  const char* value;
  std::vector<std::string> captions;
  std::optional<std::string> committed;  // the caption chosen; none: the item fails without a click
};

void PrintTo(const DegreeCase& c, std::ostream* out) { *out << c.label; }

class FillDegree : public ::testing::TestWithParam<DegreeCase> {};

// Tests which caption of a degree menu the fill commits for an answer, and that it commits none
// rather than a guess.
TEST_P(FillDegree, CommitsTheOneMatchingCaption) {
  const DegreeCase& c = GetParam();
  ScriptPage page;
  page.open(kApplication);
  page.run(R"JS(
    pickerOptions.custom = captions;
    const container = document.querySelector("#degree-input").closest(".select__container");
    container.dataset.options = "custom";
    const copy = container.cloneNode(true);   // without the listeners of the page's own picker
    container.replaceWith(copy);
    filterPicker(copy);
    document.querySelector("#degree-input").setAttribute("data-vorn-apply-field", "f");
  )JS",
           {{"captions", c.captions}});
  FillScriptSwitches switches;
  switches.requireCurrentIdentity = false;
  const json item = {{"id", "f"}, {"label", "Highest degree obtained"}, {"type", "combobox"}, {"value", c.value}};
  const json result = fill(page, json::array({item}), std::nullopt, switches);
  const json chosen = page.run("return document.querySelector('#degree-input').closest('[data-chosen]')?.dataset.chosen ?? null;");
  if (c.committed) {
    EXPECT_EQ(chosen, *c.committed);
    EXPECT_EQ(result.at("filled"), 1) << result.dump(1);
  } else {
    EXPECT_TRUE(chosen.is_null()) << chosen;
    EXPECT_EQ(result.at("failed"), json({"Highest degree obtained"}));
  }
}

const DegreeCase kDegrees[] = {
    {"Ongoing answer takes the in-progress row", "Master of Science (In Progress)",
     {"Master of Science", "Master of Science (In Progress)"}, "Master of Science (In Progress)"},
    {"Finished answer never takes the in-progress row", "Master of Science",
     {"Master's Degree (In Progress)", "Doctorate"}, std::nullopt},
    {"Abbreviation with the same status", "Master of Science", {"Master's Degree (In Progress)", "M.S."}, "M.S."},
    {"Another master's title is no alias", "Master of Science",
     {"MST - Master of Science in Taxation", "Master's Degree"}, "Master's Degree"},
    {"MS prefix of the expanded title", "Master of Science", {"Bachelor of Science", "MS - Master of Science"},
     "MS - Master of Science"},
    {"Bare level", "Bachelor of Arts in History", {"Associate's", "Bachelor's", "Master's"}, "Bachelor's"},
    {"Two exact rows", "Master of Science", {"Master of Science", "Master of Science"}, std::nullopt},
    // A résumé's abbreviation stands for its title: the written-out row, else the bare level.
    {"Abbreviated answer takes the bare level", "B.S. Computer Science",
     {"Associate's Degree", "Bachelor's Degree", "Master's Degree"}, "Bachelor's Degree"},
    {"Abbreviated answer takes its written-out title", "MSc in Physics",
     {"Master of Arts", "Master of Science", "Master's Degree"}, "Master of Science"},
    {"Abbreviated answer is no other title of its level", "B.S. Computer Science",
     {"Bachelor of Arts", "Master of Science"}, std::nullopt},
    {"Abbreviated ongoing answer keeps its status", "M.S. Statistics (Expected 2027)",
     {"Master's Degree", "Master's Degree (In Progress)"}, "Master's Degree (In Progress)"},
};
INSTANTIATE_TEST_SUITE_P(Tests, FillDegree, ::testing::ValuesIn(kDegrees), tavix::testing::caseName<DegreeCase>);


// --- What the site kept ------------------------------------------------------------------------

struct KeptCase {
  const char* label;
  const char* id;     // the control's element id
  const char* value;  // the answer
  bool filled;        // counted as filled (else failed)
  const char* kept;   // the site's own record of the answer (its companion field, its chosen place)
  const char* shown;  // what the control shows at the end
};

// The site's record of the control `id`: the place a lookup took, the hidden field beside a box,
// else the control's own value.
constexpr const char* kSiteRecord = R"JS(
  const control = document.getElementById(id);
  const lookup = control.closest(".city-lookup,.pill-lookup,.state-cities,.places-autocomplete,.zip-lookup,.select__container");
  if (lookup) return lookup.dataset.chosen ?? "";
  const companion = control.closest(".place-box")?.querySelector("input[type=hidden]");
  return companion ? companion.value : control.value;
)JS";

class FillJudgesByWhatTheSiteKept : public ::testing::TestWithParam<KeptCase> {};

// Tests that a choice counts as made only by the site's own record of it: a lookup that shows only
// the city it took is committed, a box whose pick lives in a hidden field beside it is filled only
// once that field holds the place (typed text the site drops is no answer), a lookup that offers no
// place for the answer is left as it was found (the list it opened closed, even one Escape leaves
// open), and a read-only box is verified by the value it shows.
TEST_P(FillJudgesByWhatTheSiteKept, CountsTheAnswerOnlyWhenTheSiteKeptIt) {
  const KeptCase& c = GetParam();
  ScriptPage page;
  page.open(kPlacePickers);
  const json fields = page.scan();
  json plan = json::array();
  for (const auto& field : fields) {
    const bool same = page.run("return document.querySelector(`[data-vorn-apply-field=\"${id}\"]`)?.id ?? null;",
                               {{"id", field.at("id")}}) == json(c.id);
    if (same) plan.push_back({{"id", field.at("id")}, {"label", field.at("label")}, {"type", field.at("type")}, {"value", c.value}});
  }
  ASSERT_EQ(plan.size(), 1u) << c.id << " in " << fields.dump(1);
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("filled"), c.filled ? 1 : 0) << result.dump(1);
  EXPECT_EQ(result.at("failed").size(), c.filled ? 0u : 1u) << result.dump(1);
  // Another field took the focus, as the applicant's next field does.
  page.run("document.getElementById(id).blur(); return true;", {{"id", c.id}});
  EXPECT_EQ(page.run(kSiteRecord, {{"id", c.id}}), c.kept);
  EXPECT_EQ(page.run("return document.getElementById(id).value;", {{"id", c.id}}), c.shown);
  // No list of the box is left open: a failed pick closed the one it opened ("No results found").
  EXPECT_EQ(page.run("const box = document.getElementById(id); const list = document.getElementById(box.getAttribute('aria-controls'));"
                     "return !!list && !list.hidden && list.textContent.trim() !== '';",
                     {{"id", c.id}}),
            false);
}

const KeptCase kKept[] = {
    {"Lookup that shows only the city it took", "home-city", "Austin", true, "Austin, TX, USA", "Austin"},
    // A place asked under another name is a place too: searched by its city, the one in its state taken.
    {"Town or City lookup searched by the city", "town-city", "Austin, TX", true, "Austin, TX, USA", "Austin"},
    {"Places autocomplete whose rows carry no roles", "residence", "Austin, Texas", true, "Austin, TX, USA",
     "Austin, TX, USA"},
    {"Box whose pick lives in a hidden field", "location", "Boston", true, "Boston, MA, USA", "Boston"},
    {"Box whose site keeps nothing of the typed text", "location", "Springfield", false, "", ""},
    // A failed pick leaves the box as it found it, never holding the text typed to search.
    {"Lookup that finds no place for the answer", "home-city", "Springfield", false, "", ""},
    {"ZIP lookup that finds no code for the answer", "home-zip", "53703", false, "", ""},
    // A list searched by the country's name finds nothing where its rows name countries by code.
    {"Phone code list that writes countries by code", "phone-code-input", "United States", true, "US +1", ""},
    // A pick shown as a pill above the emptied box is the site's record, beside its hidden field or alone.
    {"Lookup that shows its pick as a pill and keeps it beside", "home-place", "Boston, MA, USA", true,
     "Boston, MA, USA", ""},
    {"Lookup that shows its pick only as a chip of a hashed class", "current-place", "Austin, TX, USA", true,
     "Austin, TX, USA", ""},
    {"List of a state's cities named by the city alone", "current-city", "Raleigh", true, "Raleigh", "Raleigh"},
    // A hidden key of the question beside a text box keeps no pick: the box takes the answer whole.
    {"Text box beside its question's hidden id", "salary", "$120,000", true, "$120,000", "$120,000"},
    {"Country list planned by its option's value", "residence-country", "country-3", true, "country-3", "country-3"},
    {"Read-only e-mail shown as text", "account-email", "Sam.Ortega@example.org", true, "sam.ortega@example.org",
     "sam.ortega@example.org"},
};
INSTANTIATE_TEST_SUITE_P(Tests, FillJudgesByWhatTheSiteKept, ::testing::ValuesIn(kKept),
                         tavix::testing::caseName<KeptCase>);

// --- Choices that wait on another ------------------------------------------------------------

struct DependentCase {
  const char* label;
  const char* region;  // the element id of the region list
  const char* city;    // the element id of the city picker that waits on it
};

class FillWritesAChoiceAfterTheOneItWaitsOn : public ::testing::TestWithParam<DependentCase> {};

// Tests that a city picker planned before the region it depends on (a lookup that lists nothing,
// a list drawn disabled, until the region is chosen) is written once the region is, in the same
// fill, and that a second fill of the same run may write it again once the region it waited on
// is chosen.
TEST_P(FillWritesAChoiceAfterTheOneItWaitsOn, TakesTheCityOnceItsRegionIsChosen) {
  const DependentCase& c = GetParam();
  for (const bool regionInSameFill : {true, false}) {
    SCOPED_TRACE(regionInSameFill ? "region later in the same fill" : "region in the next fill");
    ScriptPage page;
    page.open(kRegionCities);
    const json fields = page.scan();
    json city, region;
    for (const auto& field : fields) {
      const json id = page.run("return document.querySelector(`[data-vorn-apply-field=\"${id}\"]`)?.id ?? null;",
                               {{"id", field.at("id")}});
      const json item = {{"id", field.at("id")}, {"label", field.at("label")}, {"type", field.at("type")}};
      if (id == json(c.city)) city = item;
      if (id == json(c.region)) region = item;
    }
    ASSERT_FALSE(city.is_null()) << fields.dump(1);
    ASSERT_FALSE(region.is_null()) << fields.dump(1);
    city["value"] = "Raleigh";
    region["value"] = "NC";
    if (regionInSameFill) {
      const json result = fill(page, json::array({city, region}), "attempt-1");
      EXPECT_EQ(result.at("filled"), 2) << result.dump(1);
      EXPECT_TRUE(result.at("failed").empty()) << result.dump(1);
    } else {
      fill(page, json::array({city}), "attempt-1");
      const json result = fill(page, json::array({region, city}), "attempt-1");
      EXPECT_EQ(result.at("filled"), 2) << result.dump(1);
      EXPECT_TRUE(result.at("failed").empty()) << result.dump(1);
    }
    EXPECT_EQ(page.run("return document.getElementById(id).closest('.region-cities').dataset.chosen ?? '';",
                       {{"id", c.city}}),
              "Raleigh");
  }
}

const DependentCase kDependents[] = {
    {"Lookup that lists a region's cities once it is chosen", "home-region", "home-city"},
    {"City list drawn disabled until its region is chosen", "work-region", "work-city"},
    {"Lookup drawn disabled until its region is chosen", "office-region", "office-city"},
};
INSTANTIATE_TEST_SUITE_P(Tests, FillWritesAChoiceAfterTheOneItWaitsOn, ::testing::ValuesIn(kDependents),
                         tavix::testing::caseName<DependentCase>);

// Tests that two rows of Yes/No buttons under one fieldset, each a role=group named by its own
// question, are two questions: each is read with its question and takes its own answer.
TEST(FillButtonRows, EachNamedGroupUnderOneFieldsetIsItsOwnQuestion) {
  ScriptPage page;
  page.open(kEligibilityPairs);
  const json fields = page.scan();
  const json plan = planFor(fields, {{"Are you legally authorized to work in the United States?", "Yes"},
                                     {"Will you now or in the future require visa sponsorship?", "No"}});
  ASSERT_EQ(plan.size(), 2u) << fields.dump(1);
  EXPECT_NE(plan[0].at("id"), plan[1].at("id")) << fields.dump(1);
  const json result = fill(page, plan, "attempt-1");
  EXPECT_EQ(result.at("filled"), 2) << result.dump(1);
  EXPECT_EQ(page.run("return ['authorized', 'sponsorship'].map((id) => document.getElementById(id).dataset.chosen ?? '');"),
            json({"Yes", "No"}));
}

// Tests that an entry editor's "I currently work here" drawn as a toggle of its own (a switch button,
// a span with the checkbox role), not an input, is read as the entry's current-position field and
// turned on by the fill, which hides the editor's To date as the page does; a job that ended leaves it off.
// A switch named by a text beside it is pressed itself: that text passes no press on, as a label does.
TEST(FillScript, ACurrentPositionToggleDrawnWithoutAnInputIsSwitched) {
  struct Case {
    const char* name;
    const char* toggle;  // the toggle's markup, id "now"
    const char* answer;
    const char* checked;  // its aria-checked after the fill
  };
  const Case cases[] = {
      {"a switch button", R"(<button type="button" role="switch" id="now" aria-checked="false"><span class="track"></span><span>I currently work here</span></button>)",
       "Yes", "true"},
      {"a span with the checkbox role", R"(<span role="checkbox" tabindex="0" id="now" aria-checked="false">I currently work here</span>)",
       "Yes", "true"},
      {"a job that ended", R"(<button type="button" role="switch" id="now" aria-checked="false">I currently work here</button>)",
       "No", "false"},
      {"a switch named by a text beside it",
       R"(<button type="button" role="switch" id="now" aria-checked="false" aria-labelledby="now-label"></button> <span id="now-label">I currently work here</span>)",
       "Yes", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open("jobs.example-careers.test/blank.html");
    page.run(R"JS(
      document.getElementById('root').innerHTML = `<section><h3>Work Experience</h3><div id="cards"></div>
        <button type="button">+ Add</button></section>`;
      document.body.insertAdjacentHTML('beforeend', `<div role="dialog" aria-modal="true" data-tavix-history-entry="work"
        data-tavix-history-index="0"><h2>Add Work Experience</h2>
        <label for="job-title">Job Title</label><input id="job-title">
        <div class="row">${toggle}</div>
        <fieldset id="to-row"><legend>To</legend><select id="to-month" aria-label="To month"><option value="">Month</option>
          <option value="02">February</option></select></fieldset>
        <button type="button">Cancel</button><button type="button">Save</button></div>`);
      const now = document.getElementById('now');
      now.addEventListener('click', () => {
        const on = now.getAttribute('aria-checked') !== 'true';
        now.setAttribute('aria-checked', String(on));
        document.getElementById('to-row').hidden = on;
      });
      return true;
    )JS", {{"toggle", c.toggle}});
    const json fields = page.scan();
    const json id = page.run("return document.getElementById('now').getAttribute('data-vorn-apply-field');");
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const json& f) { return f.at("id") == id; });
    ASSERT_NE(field, fields.end()) << fields.dump(1);
    EXPECT_EQ(field->at("type"), "checkbox") << field->dump();
    EXPECT_EQ(field->at("label"), "I currently work here") << field->dump();
    EXPECT_EQ(field->value("historySection", ""), "work") << field->dump();
    EXPECT_EQ(field->value("historyIndex", -1), 0) << field->dump();
    EXPECT_EQ(field->value("historyKey", ""), "current") << field->dump();

    const json plan = json::array({{{"id", id}, {"label", field->at("label")}, {"type", "checkbox"}, {"value", c.answer},
                                    {"historySection", "work"}, {"historyIndex", 0}, {"historyKey", "current"}}});
    const json result = fill(page, plan);
    EXPECT_EQ(result.at("filled"), 1) << result.dump(1);
    EXPECT_TRUE(result.at("failed").empty()) << result.dump(1);
    EXPECT_EQ(page.run("return document.getElementById('now').getAttribute('aria-checked');"), c.checked);
    EXPECT_EQ(page.run("return document.getElementById('to-row').hidden;"), std::string(c.checked) == "true");
  }
}

}  // namespace
}  // namespace tavix::scripts::testing
