// The shared DOM library's rules, run in WebKit on small pages.
#include <gtest/gtest.h>

#include <fstream>

#include "scripts/application_dom.h"
#include "scripts/sent_code_entry.h"
#include "scripts/script_page.h"

namespace tavix::scripts::testing {
namespace {

class DomLibrary : public ::testing::Test {
 protected:
  DomLibrary() { page_.open("jobs.example-careers.test/blank.html"); }

  // Runs `body` after the library, with `html` as the page's content.
  json withLibrary(const std::string& body, const std::string& html = "", json arguments = json::object()) {
    arguments["html"] = html;
    return page_.run(applicationDOMScript() + "\ndocument.getElementById('root').innerHTML = html;\n" + body,
                     std::move(arguments));
  }

  // Applies the member to every input and returns the answers in order.
  json mapMember(const std::string& member, const json& inputs) {
    return withLibrary("return inputs.map((input) => Array.isArray(input) ? dom." + member + "(...input) : dom." +
                           member + "(input));",
                       "", {{"inputs", inputs}});
  }

  ScriptPage page_;
};

struct PatternCase {
  json input;
  json expected;
};

void expectMapped(DomLibrary* test, const json& answers, const std::vector<PatternCase>& cases) {
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(answers[i], cases[i].expected) << cases[i].input.dump();
}

TEST_F(DomLibrary, PromptPatterns) {
  const std::vector<PatternCase> ethnicity = {
      {"Race/Ethnicity *", true}, {"Are you Hispanic or Latino?", true}, {"Please identify your race.", true},
      {"What is your ethnicity / race", true}, {"Hispanic/Latino", true}, {"Race of your manager", false},
      {"Ethnicity", false}, {"Gender", false}};
  json inputs = json::array();
  for (const auto& c : ethnicity) inputs.push_back(c.input);
  expectMapped(this, mapMember("ethnicityChoicePrompt", inputs), ethnicity);

  const std::vector<PatternCase> sponsorship = {
      {"If yes, please provide details about your visa sponsorship requirements.*", true},
      {"Please explain your sponsorship needs", true},
      {"In the text box below, describe your required sponsorship", true},
      {"Will you require sponsorship?", false}};
  inputs = json::array();
  for (const auto& c : sponsorship) inputs.push_back(c.input);
  expectMapped(this, mapMember("workdaySponsorshipDetails", inputs), sponsorship);

  const std::vector<PatternCase> sections = {
      {"  Work   Experience 2 ", "work experience 2"}, {"Schooling 2", "education 2"},
      {"Education (Completed Degrees Only)", "education"}, {"Schooling (completed degrees only) 3", "education 3"},
      {"Schooling history", "schooling history"}, {"Previous Employment", "employment"},
      {"Prior Work Experience 2", "work experience 2"}, {"Outside Work Experience", "work experience"},
      {"Previous Employers", "previous employers"}};
  inputs = json::array();
  for (const auto& c : sections) inputs.push_back(c.input);
  expectMapped(this, mapMember("workdaySectionName", inputs), sections);

  const std::vector<PatternCase> history = {
      {json::array({"description", "3 <= 5 and 7 >= 2, a<b>c"}),
       "3 less than or equal to  5 and 7 greater than or equal to  2, aless than bgreater than c"},
      {json::array({"title", "a <b>"}), "a <b>"}, {json::array({"title", nullptr}), ""}};
  inputs = json::array();
  for (const auto& c : history) inputs.push_back(c.input);
  expectMapped(this, mapMember("smartHistoryText", inputs), history);

  const std::vector<PatternCase> months = {{"03/2021", "2021-03"}, {"2021-03-01", "2021-03"}, {"2021-03-15", ""},
                                           {"2021-03", "2021-03"},  {"March 2021", "2021-03"}, {"Sept, 2020", "2020-09"},
                                           {"13/2021", ""},         {"Foo 2021", ""}};
  inputs = json::array();
  for (const auto& c : months) inputs.push_back(c.input);
  expectMapped(this, mapMember("historyMonthCanonical", inputs), months);
}

TEST_F(DomLibrary, AnswerMatchingRules) {
  const std::vector<PatternCase> residence = {
      {json::array({"Country / Region*", "U.S.A."}), json({"us", "usa", "united states", "united states of america"})},
      {json::array({"Country of residence", "Germany"}), json({"germany"})},
      {json::array({"Country United States of America Required", "Canada"}), json({"canada"})},
      {json::array({"Country of citizenship", "U.S.A."}), json::array()},
      {json::array({"Phone country code", "US"}), json::array()},
      {json::array({"Country", "  "}), json::array()}};
  json inputs = json::array();
  for (const auto& c : residence) inputs.push_back(c.input);
  expectMapped(this, mapMember("residenceCountryAliases", inputs), residence);

  const std::vector<PatternCase> states = {
      {json::array({"State", "Texas"}), json({"texas", "tx"})},
      {json::array({"What is your home state/province?", "ca"}), json({"california", "ca"})},
      {json::array({"Which U.S. state do you currently reside in?", "Puerto Rico"}), json({"puerto rico", "pr"})},
      {json::array({"State of birth", "Texas"}), json::array()},
      {json::array({"State", "Ontario"}), json::array()},
      {json::array({"State", "AE"}), json::array()}};
  inputs = json::array();
  for (const auto& c : states) inputs.push_back(c.input);
  expectMapped(this, mapMember("addressStateAliases", inputs), states);

  const json neverEmployed = "I have never been employed by Acme Corp.";
  const std::vector<PatternCase> prior = {
      {json::array({"Have you ever worked for Acme-Corp?", "No", json::array({"I have worked for Acme Corp", neverEmployed})}),
       json::array({neverEmployed})},
      {json::array({"Have you ever worked for Acme Corp?", "No",
                    json::array({neverEmployed, "I have not been employed at Acme Corp"})}),
       json::array()},
      {json::array({"Have you ever worked for Acme Corp?", "Yes", json::array({neverEmployed})}), json::array()},
      {json::array({"Have you previously been employed by Globex?", "no", json::array({neverEmployed})}), json::array()}};
  inputs = json::array();
  for (const auto& c : prior) inputs.push_back(c.input);
  expectMapped(this, mapMember("priorEmploymentChoiceLabels", inputs), prior);

  const json matches = withLibrary(R"JS(
    const select = document.getElementById("country");
    const field = (label, value) => ({ label, value });
    return [dom.residenceCountryMatches(select, field("Country / Region", "U.S.A.")),
            dom.residenceCountryMatches(select, field("Country / Region", "Canada")),
            dom.residenceCountryMatches(select, field("Country of citizenship", "U.S.A."))];
  )JS", R"(<select id="country"><option>Canada</option><option selected>United States of America</option></select>)");
  EXPECT_EQ(matches, json({true, false, nullptr}));
}

// The answer-fitting table the local service stand-in's tests run too: each answer against a
// control's options, and each answer against what a control shows.
TEST_F(DomLibrary, AnswerFittingTable) {
  std::ifstream file(std::string(TAVIX_SOURCE_DIR) + "/tests/scripts/answer_fitting_cases.json");
  ASSERT_TRUE(file.good());
  const json table = json::parse(file);
  ASSERT_FALSE(table.at("fit").empty());
  const json answers = withLibrary(R"JS(
    const caption = (option) => (option && typeof option === "object" ? option.label : option);
    return {
      fit: table.fit.map((row) => {
        const at = dom.fitChoice(row.fact, row.options);
        return at >= 0 ? caption(row.options[at]) : null;
      }),
      shown: table.shown.map((row) => dom.answerShown(row.shown, row.fact)),
    };
  )JS", "", {{"table", table}});
  ASSERT_EQ(answers.at("fit").size(), table.at("fit").size());
  for (std::size_t i = 0; i < table.at("fit").size(); ++i) {
    const json& row = table.at("fit")[i];
    EXPECT_EQ(answers.at("fit")[i], row.at("fits")) << row.at("fact") << " among " << row.at("options").dump();
  }
  ASSERT_EQ(answers.at("shown").size(), table.at("shown").size());
  for (std::size_t i = 0; i < table.at("shown").size(); ++i) {
    const json& row = table.at("shown")[i];
    EXPECT_EQ(answers.at("shown")[i], row.at("shows")) << row.at("fact") << " shown as " << row.at("shown");
  }
}

// A picker that keeps its choices beside its search box, as pills, chips, tokens or one caption,
// shows them there on any site; a plain text box beside a tag-like caption shows only its own text.
TEST_F(DomLibrary, APickersChoicesAreThePillsBesideItsSearchBox) {
  struct Case {
    const char* name;
    const char* html;
    json values;
  };
  const Case cases[] = {
      {"a multi-select's value container",
       R"(<div class="select__control"><div class="select__value-container select__value-container--is-multi">)"
       R"(<div class="select__multi-value"><div class="select__multi-value__label">Python</div>)"
       R"(<div class="select__multi-value__remove" role="button" aria-label="Remove Python">×</div></div>)"
       R"(<div class="select__multi-value"><div class="select__multi-value__label">SQL</div>)"
       R"(<div class="select__multi-value__remove" role="button" aria-label="Remove SQL">×</div></div>)"
       R"(<div class="select__input-container"><input id="box" role="combobox" aria-autocomplete="list"></div></div></div>)",
       {"Python", "SQL"}},
      {"a single-value picker's caption",
       R"(<div class="picker__control"><div class="picker__value-container"><div class="picker__single-value">United States</div>)"
       R"(<input id="box" role="combobox" aria-autocomplete="list"></div></div>)",
       {"United States"}},
      {"a chip list with remove buttons",
       R"(<div class="skills"><span class="chip">Golang <button type="button" aria-label="Remove Golang">x</button></span>)"
       R"(<span class="chip" title="AWS">AWS ✕</span><input id="box" aria-autocomplete="list" aria-controls="sugg"></div>)",
       {"Golang", "AWS"}},
      {"chips of another library",
       R"(<div class="MuiAutocomplete-root" role="combobox"><div class="MuiChip-root"><span class="MuiChip-label">+1 (US)</span>)"
       R"(<svg class="MuiChip-deleteIcon"></svg></div><input id="box"></div>)",
       {"+1 (US)"}},
      {"a preset pick in a horizontal list of picks beside a prompt's search box",
       R"html(<div data-automation-id="formField-phone-code"><label for="box">Country Phone Code</label>)html"
       R"html(<div data-automation-id="multiselectInputContainer"><ul data-automation-id="selectedItemList" role="listbox")html"
       R"html( aria-orientation="horizontal" aria-label="items selected"><li data-automation-id="selectedItem" role="option")html"
       R"html( aria-selected="true" title="United States of America (+1)"><div data-automation-id="promptOption")html"
       R"html( data-automation-label="United States of America (+1)">United States of America (+1)</div>)html"
       R"html(<span data-automation-id="DELETE_charm" role="button" aria-label="Remove">×</span></li></ul>)html"
       R"html(<div><input id="box" data-automation-id="searchBox" role="combobox" aria-autocomplete="list"></div></div></div>)html",
       {"United States of America (+1)"}},
      {"a chip whose class a build of scoped styles hashed",
       R"(<div class="field"><div class="_chips_2f"><span class="_chip_2f">Raleigh, NC, US)"
       R"(<button type="button" aria-label="Remove">×</button></span></div>)"
       R"(<input id="box" role="combobox" aria-autocomplete="list"></div>)",
       {"Raleigh, NC, US"}},
      {"a placeholder caption is no choice",
       R"(<div class="picker__control"><div class="picker__placeholder">Select...</div>)"
       R"(<input id="box" role="combobox" aria-autocomplete="list"></div>)",
       json::array()},
      {"the open list's options are not pills",
       R"(<div class="picker"><input id="box" role="combobox" aria-autocomplete="list"></div>)"
       R"(<div role="listbox"><div role="option" class="picker__selected-option">Canada</div></div>)",
       json::array()},
      {"a text box beside a tag-like caption",
       R"(<div class="field"><span class="required-tag">Required</span><input id="box" value="Jane"></div>)",
       {"Jane"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withLibrary("return dom.controlShows(document.getElementById('box')).values;", c.html), c.values);
  }
  // A component that draws its box and the chip of its pick in its open shadow root, beside another
  // component with a box of its own: the chip is its pick, the other component's text is not.
  EXPECT_EQ(withLibrary(R"JS(
    const component = (html) => {
      const host = document.createElement('div');
      host.attachShadow({ mode: 'open' }).innerHTML = html;
      document.getElementById('root').append(host);
      return host.shadowRoot;
    };
    const city = component('<label for=box>City</label><div class=chips><span class=chip>Raleigh, North Carolina, United States'
      + '<button type=button aria-label="Remove Raleigh">×</button></span></div><input id=box role=combobox aria-autocomplete=list>');
    component('<label for=other>Phone</label><span class=chip>Germany (+49)</span><input id=other>');
    return dom.controlShows(city.getElementById('box')).values;
  )JS"),
            json::array({"Raleigh, North Carolina, United States"}));
}

// A Workday prompt's container is found in each tenant's marking, and unmarked around a search box
// and its list of picks; a box of a field without a list of picks has none.
TEST_F(DomLibrary, AWorkdayPromptsContainerIsFoundInAnyMarking) {
  const json found = withLibrary(R"JS(
    const box = (id) => document.getElementById(id);
    const container = (id) => dom.workdayPromptContainer(box(id))?.id ?? null;
    return ["a", "b", "c", "d", "e"].map(container);
  )JS", R"(<div id="ca" data-automation-id="multiSelectContainer"><div><input id="a"></div></div>)"
        R"(<div id="cb" data-automation-id="multiselectInputContainer"><ul data-automation-id="selectedItemList"></ul>)"
        R"(<div><input id="b" data-automation-id="searchBox"></div></div>)"
        R"(<div id="cc" data-uxi-widget-type="multiselect"><input id="c" role="combobox"></div>)"
        R"(<div data-automation-id="formField-city"><div id="cd"><ul data-automation-id="selectedItemList"></ul>)"
        R"(<span><input id="d" data-automation-id="searchBox"></span></div></div>)"
        R"(<div data-automation-id="formField-name"><div><input id="e" role="combobox"></div></div>)");
  EXPECT_EQ(found, json({"ca", "cb", "cc", "cd", nullptr}));
}

TEST_F(DomLibrary, TreeWalksCrossShadowRootsAndSlots) {
  const json result = withLibrary(R"JS(
    const host = document.getElementById("host");
    const shadow = host.attachShadow({ mode: "open" });
    shadow.innerHTML = `<div class="frame"><span id="dup">shadow</span><slot></slot><input class="hit" id="inner"></div>`;
    const slotted = document.getElementById("slotted");
    return {
      closestThroughSlot: dom.closest(slotted, ".frame") === shadow.querySelector(".frame"),
      parentIsSlot: dom.parent(slotted)?.tagName,
      found: dom.all(host, ".hit").map((e) => e.id),
      byIdPrefersOwnRoot: dom.byId("dup", shadow.getElementById("inner"))?.textContent,
      byIdFromDocument: dom.byId("dup", document.body)?.textContent,
      contains: [dom.contains(host, slotted), dom.contains(document, shadow.getElementById("inner"))],
      text: dom.text(host),
      // A selector list, an invalid one, and the text of a label with a shadow host deep inside.
      listFound: dom.all(document.getElementById("root"), ".hit, #dup").map((e) => e.id),
      invalidList: dom.all(document, ".hit, ::nonsense(").length,
      nestedText: (() => {
        document.getElementById("nested").attachShadow({ mode: "open" }).innerHTML = "<b>Shown</b>";
        return dom.text(document.getElementById("named"));
      })(),
    };
  )JS", R"(<span id="dup">document</span><div id="host"><input class="hit" id="slotted"></div>)"
        R"(<label id="named">Name <i><span id="nested">unslotted</span></i></label>)");
  EXPECT_EQ(result.at("closestThroughSlot"), true);
  EXPECT_EQ(result.at("parentIsSlot"), "SLOT");
  EXPECT_EQ(result.at("found"), json({"slotted", "inner"}));  // each once
  EXPECT_EQ(result.at("byIdPrefersOwnRoot"), "shadow");
  EXPECT_EQ(result.at("byIdFromDocument"), "document");
  EXPECT_EQ(result.at("contains"), json({true, true}));
  EXPECT_EQ(result.at("text"), "shadow");
  EXPECT_EQ(result.at("listFound"), json({"dup", "slotted", "dup", "inner"}));
  EXPECT_EQ(result.at("invalidList"), 0);
  EXPECT_EQ(result.at("nestedText"), "Name Shown");
}

// While reads are held, a scope no element of the document matches is answered without a walk up;
// every answer must stay the one the walk gives, and a scope the page adds after the stretch ended
// must be found.
TEST_F(DomLibrary, ClosestWhileReadsAreHeldAnswersAsTheWalk) {
  const json result = withLibrary(R"JS(
    const byId = (id) => document.getElementById(id);
    const closed = byId("closed-host").attachShadow({ mode: "closed" });
    closed.innerHTML = `<section class="inner"><input id="closed-input"></section>`;
    const closedInput = closed.getElementById("closed-input");
    const cases = [
      [byId("in-fieldset"), "fieldset"],
      [byId("in-fieldset"), "fieldset, nav"],
      [byId("in-fieldset"), "[hidden], [inert], nav"],
      [byId("in-fieldset"), "input"],
      [byId("in-fieldset"), "::nonsense("],
      [closedInput, ".inner"],
      [closedInput, ".outer"],
      [closedInput, "aside"],
    ];
    const answer = ([element, selector]) => dom.closest(element, selector)?.className ?? null;
    const walked = cases.map(answer);
    dom.holdReads();
    const held = cases.map(answer);
    dom.releaseReads();
    dom.holdReads();
    const before = answer([byId("in-fieldset"), "[inert]"]);
    dom.releaseReads();
    byId("set").setAttribute("inert", "");
    dom.holdReads();
    const after = answer([byId("in-fieldset"), "[inert]"]);
    dom.releaseReads();
    return { walked, held, before, after };
  )JS", R"(<div class="outer"><fieldset class="set" id="set"><input class="own" id="in-fieldset"></fieldset>)"
        R"(<div id="closed-host" class="host"></div></div>)");
  EXPECT_EQ(result.at("walked"), json({"set", "set", nullptr, "own", nullptr, "inner", "outer", nullptr}));
  EXPECT_EQ(result.at("held"), result.at("walked"));
  EXPECT_EQ(result.at("before"), nullptr);
  EXPECT_EQ(result.at("after"), "set");
}

TEST_F(DomLibrary, LabelsAndVisibility) {
  const json result = withLibrary(R"JS(
    const ids = (list) => list.map((e) => e.id);
    return {
      wrapped: ids(dom.labels(document.getElementById("both"))),
      ariaOnly: ids(dom.labels(document.getElementById("aria"))),
      visible: ["contents-text", "contents-empty", "zero", "faded-child", "shown"].map(
        (id) => dom.visible(document.getElementById(id))),
      // By style alone no box is asked for; what was read so is not held for a full read after it.
      byStyle: (() => {
        dom.holdReads();
        const answers = ["contents-text", "contents-empty", "zero", "faded-child", "shown"].map(
          (id) => dom.byStyleAlone(() => dom.visible(document.getElementById(id))));
        const zero = document.getElementById("zero");
        const heldShown = () => dom.heldRead("shown", zero, () => dom.visible(zero));
        dom.byStyleAlone(heldShown);
        const zeroAfter = heldShown();
        dom.releaseReads();
        return { answers, zeroAfter, modeAfter: dom.readingByStyleAlone() };
      })(),
      promptText: dom.labelPromptText(document.getElementById("wrap")).trim(),
      choice: dom.choiceText(document.getElementById("option")),
    };
  )JS", R"(
    <span id="named">Named elsewhere</span>
    <label id="wrap">Wrapping label <input id="both" aria-labelledby="named"></label>
    <input id="aria" aria-labelledby="named">
    <div id="contents-text" style="display: contents">text</div>
    <div id="contents-empty" style="display: contents"></div>
    <div id="zero" style="width: 0; height: 0; overflow: hidden">x</div>
    <div style="opacity: 0"><button id="faded-child">Hidden by its parent</button></div>
    <button id="shown">Shown</button>
    <div id="option" role="option">Austin <span role="tooltip">Capital of Texas</span><span aria-hidden="true">✓</span></div>)");
  EXPECT_EQ(result.at("wrapped"), json({"wrap"}));
  EXPECT_EQ(result.at("ariaOnly"), json({"named"}));
  EXPECT_EQ(result.at("visible"), json({true, false, false, false, true}));
  EXPECT_EQ(result.at("byStyle"), json({{"answers", {true, false, true, false, true}}, {"zeroAfter", false}, {"modeAfter", false}}));
  EXPECT_EQ(result.at("promptText"), "Wrapping label");
  EXPECT_EQ(result.at("choice"), "Austin");
}


// Entries drawn from one template repeat its ids, so each label's `for` names the control of every
// entry and the browser gives all of them to the first. Each control is labelled by the label beside
// it: the first is not named twice, the second is named by its own entry's label, and a label that
// stands beside no one of them (a heading row over both) still names the first, as the browser has it.
TEST_F(DomLibrary, AControlWhoseIdIsRepeatedIsLabelledByTheLabelBesideIt) {
  const json result = withLibrary(R"JS(
    const named = (element) => dom.labels(element).map((label) => label.id);
    const [firstJob, secondJob] = document.querySelectorAll("#description");
    const [firstSchool, secondSchool] = document.querySelectorAll("#field-of-study");
    const [firstRow, secondRow] = document.querySelectorAll("#score");
    return {
      jobs: [named(firstJob), named(secondJob)],
      schools: [named(firstSchool), named(secondSchool)],
      rows: [named(firstRow), named(secondRow)],
      unique: named(document.getElementById("summary")),
    };
  )JS", R"(
    <section>
      <div><label id="job-1" for="description">Role Description</label><textarea id="description"></textarea></div>
      <div><label id="school-1" for="field-of-study">Field of Study</label>
        <div><div><input id="field-of-study" role="combobox"></div></div></div>
    </section>
    <section>
      <div><label id="job-2" for="description">Role Description</label><textarea id="description"></textarea></div>
      <div><label id="school-2" for="field-of-study">Field of Study</label>
        <div><div><input id="field-of-study" role="combobox"></div></div></div>
    </section>
    <table><tr><th><label id="score-heading" for="score">Score</label></th></tr>
      <tr><td><input id="score"></td></tr><tr><td><input id="score"></td></tr></table>
    <label id="summary-label" for="summary">Summary</label><textarea id="summary"></textarea>)");
  EXPECT_EQ(result.at("jobs"), json({{"job-1"}, {"job-2"}}));
  EXPECT_EQ(result.at("schools"), json({{"school-1"}, {"school-2"}}));
  EXPECT_EQ(result.at("rows"), json({{"score-heading"}, {"score-heading"}}));
  EXPECT_EQ(result.at("unique"), json({"summary-label"}));
}

// A code entry in the renderings sites draw it in: one box per digit (named or not, numeric or
// plain), one marked or named box; and what is no code entry (a form's one-letter initial, the
// address beside a code box).
TEST_F(DomLibrary, AOneTimeCodeEntryIsKnownInAnyRendering) {
  const std::string digits = [] {
    std::string html;
    for (int i = 1; i <= 6; ++i) {
      html += "<input id=d" + std::to_string(i) + " maxlength=1 inputmode=numeric aria-label=\"Digit " +
              std::to_string(i) + " of 6\">";
    }
    return html;
  }();
  const struct {
    const char* name;
    std::string html;
    json boxes;
  } cases[] = {
      {"named digit boxes", "<p>Enter the 6-digit code we sent to your email.</p><div>" + digits + "</div>",
       {"d1", "d2", "d3", "d4", "d5", "d6"}},
      {"bare one-character boxes",
       "<p>Confirm it is you</p><div class=pins><span><input id=a maxlength=1></span><span><input id=b maxlength=1>"
       "</span><span><input id=c maxlength=1></span><span><input id=e maxlength=1></span></div><button>Verify</button>",
       {"a", "b", "c", "e"}},
      {"one marked box", "<label>Code <input id=otp autocomplete=one-time-code></label>", {"otp"}},
      {"one named box", "<p>Check your inbox.</p><label for=v>Verification code</label><input id=v type=text>", {"v"}},
      {"address beside the code box",
       "<p>Enter the code we sent.</p><label>Email <input id=m type=email></label><label>Security code <input id=s></label>",
       {"s"}},
      {"a form's initial", "<label>First name <input id=f></label><label>Middle initial <input id=i maxlength=1></label>"
       "<label>State <input id=st maxlength=2></label>", json::array()},
      {"no code asked", "<label>Promo code <input id=p></label>", json::array()},
  };
  for (const auto& c : cases) {
    const json boxes = withLibrary("return dom.oneTimeCodeEntry().map((box) => box.id);", c.html);
    EXPECT_EQ(boxes, c.boxes) << c.name;
  }
}

// A row of plain buttons under a named group is a question's choices; the buttons of an uploader in
// such a group ("Select files", and "Delete" beside the file it holds) are no choices.
TEST_F(DomLibrary, AnUploadersButtonsAreNoChoicesOfAQuestion) {
  const struct {
    const char* name;
    std::string html;
    json groups;
  } cases[] = {
      {"a yes/no row", "<div role=group aria-labelledby=q><span id=q>Relocate? *</span><button type=button>Yes</button>"
                       "<button type=button>No</button></div>", {"Relocate? *"}},
      {"an uploader holding its file",
       "<div role=group aria-labelledby=t><h4 id=t>Resume/CV *</h4><div><button type=button>Select files</button>"
       "<input type=file style=display:none></div><div><span>resume.pdf</span><button type=button aria-label=\"Delete "
       "resume.pdf\">Delete</button></div></div>", json::array()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withLibrary("return dom.buttonChoiceGroups(document).map((group) => group.label);", c.html), c.groups)
        << c.name;
  }
}

// A sign-in by code that first asks where to send it: one editable e-mail box and, near it, the one
// action asking for the code; a password, another field, a plain Continue (an ordinary step), two
// such actions or a code entry already drawn make it no request.
TEST_F(DomLibrary, ACodeRequestIsTheAddressBoxAndTheActionAskingForTheCode) {
  const struct {
    const char* name;
    std::string html;
    json found;  // [box id, action caption], or null
  } cases[] = {
      {"send code", "<h2>Sign in to apply</h2><label for=m>Email</label><input id=m type=email>"
                    "<div><button type=button>Send code</button></div>", {"m", "Send code"}},
      {"email me a code, with a remember-me box",
       "<form><label>Email address <input id=a type=text autocomplete=email></label><label><input type=checkbox> "
       "Remember me</label><input type=submit value=\"Email me a one-time code\"></form>", {"a", "Email me a one-time code"}},
      {"a link asking for the code", "<label>E-mail <input id=l></label><a href=#go>Get verification code</a>", {"l", "Get verification code"}},
      {"password sign-in", "<label>Email <input id=m type=email></label><label>Password <input type=password></label>"
                           "<button>Send code</button>", nullptr},
      {"a plain step", "<label>Email <input id=m type=email></label><button>Continue</button>", nullptr},
      {"an application form", "<label>First name <input id=f></label><label>Email <input id=m type=email></label>"
                              "<button>Send code</button>", nullptr},
      {"two requests", "<label>Email <input id=m type=email></label><button>Send code</button><button>Text me a code</button>",
       nullptr},
      {"the address kept once the code was sent",
       "<p>Enter the code we sent.</p><label>Email <input id=m type=email readonly value=a@b.test></label>"
       "<label>Code <input autocomplete=one-time-code></label><button>Resend code</button>", nullptr},
  };
  for (const auto& c : cases) {
    const json found = withLibrary(
        "const request = dom.codeRequestEntry(); return request ? [request.email.id, dom.text(request.action) || "
        "request.action.value] : null;", c.html);
    EXPECT_EQ(found, c.found) << c.name;
  }
}

// The entry readies each of its boxes for the driver's keys wherever the page draws it: in the
// document, or inside a web component's open shadow root (where the document's focus is the host).
TEST_F(DomLibrary, TheCodeEntryFocusesItsBoxWhereverThePageDrawsIt) {
  const struct {
    const char* name;
    const char* script;  // draws the entry under #root
  } cases[] = {
      {"a box of the document",
       "document.getElementById('root').innerHTML = '<label>Verification code <input autocomplete=one-time-code></label>';"},
      {"a box inside a component's shadow root",
       "const host = document.createElement('x-input'); document.getElementById('root').append(host);"
       "host.attachShadow({ mode: 'open' }).innerHTML = '<div><input autocomplete=one-time-code aria-label=\"Verification Code\"></div>';"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page_.open("jobs.example-careers.test/blank.html");
    page_.run(std::string(c.script) + " return true;");
    EXPECT_EQ(page_.run(sentCodeEntryScript(), {{"operation", "focus"}, {"index", 0}}),
              json({{"focused", true}, {"empty", true}}));
  }
}

// After a code went in, the entry's wait ends on the page's own answer: the entry gone, a refusal
// shown, another address; a page that says nothing is looked at once more at the wait's end.
TEST_F(DomLibrary, TheCodeEntryWaitsForThePagesAnswerToTheCode) {
  const struct {
    const char* name;
    const char* answer;  // what the page does a moment after the code went in; none: nothing
    int limit;
    json seen;
  } cases[] = {
      {"the entry goes", "document.getElementById('otp').closest('form').remove();", 20000,
       {{"boxes", 0}, {"error", ""}, {"moved", false}}},
      {"a refusal", "document.getElementById('says').textContent = 'That code is incorrect. Try again.';", 20000,
       {{"boxes", 1}, {"error", "That code is incorrect. Try again."}, {"moved", false}}},
      {"another address, the next step being drawn",
       "history.pushState({}, '', '?step=application'); document.getElementById('says').textContent = 'Loading';", 20000,
       {{"boxes", 1}, {"error", ""}, {"moved", true}}},
      {"no answer", nullptr, 300, {{"boxes", 1}, {"error", ""}, {"moved", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page_.open("jobs.example-careers.test/blank.html");
    withLibrary(std::string("window.answerCode = () => { ") + (c.answer ? c.answer : "") + " }; return true;",
                "<form><label>Code <input id=otp autocomplete=one-time-code value=123456></label>"
                "<button type=button>Verify</button></form><div id=says role=alert></div>");
    page_.run(c.answer ? "setTimeout(window.answerCode, 400); return true;" : "return true;");

    EXPECT_EQ(page_.run(sentCodeEntryScript(), {{"operation", "settled"}, {"index", c.limit}}), c.seen);
  }
}

// What takes a press at a button's point: the button (or what it holds), a transparent layer of its
// own laid over it, or something else that covers it.
TEST_F(DomLibrary, APressReachesAButtonOrItsOwnLayerAndNothingElse) {
  const json result = withLibrary(R"JS(
    return [...document.querySelectorAll("#root button")].map((button) => {
      const point = dom.pressPoint(button);
      const taker = dom.pressTaker(button);
      return [button.id, point ? (point.layer ? "layer " + point.taker.id : "itself") : "covered",
        taker === button ? "button" : taker.id];
    });
  )JS", R"JS(
    <style>.slot { position: relative; display: inline-block; margin: 6px } .over { position: absolute; inset: 0 }</style>
    <div><button id="plain">Next</button></div>
    <div><button id="holds"><span style="padding: 8px">Next</span></button></div>
    <span class="slot"><button id="filtered" tabindex="-1">Next</button><div id="filter" class="over"></div></span>
    <span class="slot"><div class="over" id="wrap-filter"><i id="inner" style="display:block;width:100%;height:100%"></i></div><button id="under-child" style="position: relative; z-index: -1">Add</button></span>
    <span class="slot"><button id="ringed">Sign in</button><span class="over" style="pointer-events: none; outline: 2px solid blue"></span></span>
    <span class="slot"><button id="bannered">Save</button><div id="banner" class="over" style="background:#333;color:#fff">Saved</div></span>
    <div style="position: relative"><button id="backdropped">Apply</button><div id="backdrop" style="position: absolute; left: 0; top: 0; width: 400px; height: 200px"></div></div>
    <div style="height: 3000px"></div><button id="below">Continue</button>)JS");
  EXPECT_EQ(result, json::parse(R"([
    ["plain", "itself", "button"],
    ["holds", "itself", "button"],
    ["filtered", "layer filter", "filter"],
    ["under-child", "layer inner", "wrap-filter"],
    ["ringed", "itself", "button"],
    ["bannered", "covered", "button"],
    ["backdropped", "covered", "button"],
    ["below", "covered", "button"]
  ])")) << result.dump();
}

// Tests that a picker named by its question, its shown choice and its required flag is known by the
// question alone, before and after a choice, and that every other ARIA name stays as it is.
TEST_F(DomLibrary, APickersQuestionIsItsNameWithoutTheChoiceItShows) {
  const json result = withLibrary(R"JS(
    return Array.from(document.querySelectorAll('#root [data-case]')).map((e) => [e.dataset.case, dom.fieldLabel(e)]);
  )JS", R"(
    <button data-case="unchosen" aria-haspopup="listbox" aria-label="Gender Select One Required">Select One</button>
    <button data-case="chosen" aria-haspopup="listbox" aria-label="Veteran Status I am not a protected veteran Required">I am not a protected veteran</button>
    <button data-case="optional" aria-haspopup="listbox" aria-label="Preferred Office Select One">Select One</button>
    <button data-case="only-choice" aria-haspopup="listbox" aria-label="Select One">Select One</button>
    <button data-case="no-popup" aria-label="Upload resume Upload">Upload</button>
    <button data-case="other-name" aria-haspopup="listbox" aria-label="Country of residence">United States</button>)");
  const json expected = json::array({json::array({"unchosen", "Gender"}),
                                     json::array({"chosen", "Veteran Status"}),
                                     json::array({"optional", "Preferred Office"}),
                                     json::array({"only-choice", "Select One"}),
                                     json::array({"no-popup", "Upload resume Upload"}),
                                     json::array({"other-name", "Country of residence"})});
  EXPECT_EQ(result, expected);
}
TEST_F(DomLibrary, WriteBudgetAllowsTwoDifferentAttemptsPerRun) {
  const json result = withLibrary(R"JS(
    const input = document.getElementById("a");
    const other = document.getElementById("b");
    const item = { label: "Email", options: [] };
    return [
      dom.reserveFieldWrite("run-1", item, [input], "x@example.com", "type"),
      dom.reserveFieldWrite("run-1", item, [input], "x@example.com", "type"),   // same way again
      dom.reserveFieldWrite("run-1", item, [input], "x@example.com", "paste"),
      dom.reserveFieldWrite("run-1", item, [other], "x@example.com", "type"),   // a third attempt
      dom.reserveFieldWrite("run-2", item, [input], "x@example.com", "type"),   // a new run
      dom.reserveFieldWrite(null, item, [input], "x@example.com", "type"),
      dom.controlGeneration(input) === dom.controlGeneration(input),
    ];
  )JS", R"(<input id="a" name="email"><input id="b" name="email">)");
  EXPECT_EQ(result, json({true, false, true, false, true, true, true}));
}

// A write that found nothing to choose (a region's cities before the region is chosen) may be made
// again the same way once another choice of the page shows something new; one that found its
// choices may not, whatever changes.
TEST_F(DomLibrary, WriteBudgetRetriesAWriteThatFoundNothingOnceAnotherChoiceChanges) {
  const json result = withLibrary(R"JS(
    const city = document.getElementById("city");
    const region = document.getElementById("region");
    const item = { label: "City", options: [] };
    const other = { label: "Work city", options: [] };
    const results = [dom.reserveFieldWrite("run-1", item, [city], "Raleigh", "type")];
    dom.fieldWriteOfferedNothing("run-1");
    results.push(dom.reserveFieldWrite("run-1", other, [city], "Durham", "type"));
    results.push(dom.reserveFieldWrite("run-1", item, [city], "Raleigh", "type"));   // nothing changed
    region.value = "NC";
    results.push(dom.reserveFieldWrite("run-1", item, [city], "Raleigh", "type"));   // its region chosen
    results.push(dom.reserveFieldWrite("run-1", item, [city], "Raleigh", "paste"));  // a third attempt
    region.value = "VA";
    results.push(dom.reserveFieldWrite("run-1", other, [city], "Durham", "type"));   // it found choices
    return results;
  )JS", R"(<select id="region"><option value="">Select</option><option value="NC">North Carolina</option>
            <option value="VA">Virginia</option></select><input id="city" role="combobox" name="city">)");
  EXPECT_EQ(result, json({true, true, false, true, false, false}));
}

TEST_F(DomLibrary, ChoiceStateRules) {
  const json result = withLibrary(R"JS(
    for (const box of document.querySelectorAll("[name=shift], [name=consent]")) box.dataset.vornApplyGroup = box.name;
    return {
      shiftAnswered: dom.checkboxGroupSatisfied(document.getElementById("shift-a")),
      consentAnswered: dom.checkboxGroupSatisfied(document.getElementById("consent-a")),
      lonePicker: dom.committedChoiceValues(document.getElementById("alone")),
      sharedPicker: dom.committedChoiceValues(document.getElementById("shared")),
      required: ["req-star", "req-aria", "plain", "req-drawn-on-label", "req-drawn-on-title", "req-drawn-holder",
                 "drawn-dash"].map((id) => dom.required(document.getElementById(id))),
    };
  )JS", R"(
    <form>
      <div><p>Which shifts can you work?</p>
        <label><input type="checkbox" id="shift-a" name="shift" checked> Day</label>
        <label><input type="checkbox" name="shift"> Night</label></div>
      <div><p>I agree to the terms of service</p>
        <label><input type="checkbox" id="consent-a" name="consent" checked> Yes</label>
        <label><input type="checkbox" name="consent"> Also</label></div>
      <div><div><input id="alone" role="combobox"><div class="select__single-value">Austin, TX</div></div></div>
      <div><div><input id="shared" role="combobox"><input role="combobox"><div class="select__single-value">Remote</div></div></div>
      <label for="req-star">Name *</label><input id="req-star">
      <input id="req-aria" aria-required="true"><input id="plain">
      <style>.mark-after::after{content:"*"} .star::before{content:"\2731"} .dash::after{content:" - "}</style>
      <label for="req-drawn-on-label" class="mark-after">City</label><input id="req-drawn-on-label">
      <label for="req-drawn-on-title"><span class="title mark-after">Country</span></label><input id="req-drawn-on-title">
      <label for="req-drawn-holder">State<span class="star"></span></label><input id="req-drawn-holder">
      <label for="drawn-dash" class="dash">Suite</label><input id="drawn-dash">
    </form>)");
  EXPECT_EQ(result.at("shiftAnswered"), true);
  EXPECT_EQ(result.at("consentAnswered"), false) << "consent groups never count as answered";
  EXPECT_EQ(result.at("lonePicker"), json({"Austin, TX"}));
  EXPECT_EQ(result.at("sharedPicker"), json::array()) << "a neighbouring picker's token is never borrowed";
  // Stars drawn by the style sheet, on the label itself, on its title or on an empty holder.
  EXPECT_EQ(result.at("required"), json({true, true, false, true, true, true, false}));
}

// Tests that a select's chosen options are read as the browser chooses them: the first option of a
// plain list, nothing in an open list box nobody chose from, every pick of a multiple list in order,
// a disabled chosen caption, and a list that has no option at all.
TEST_F(DomLibrary, ChosenOptionsOfASelect) {
  const json result = withLibrary(R"JS(
    const chosen = (id) => dom.chosenOptions(document.getElementById(id)).map((option) => option.value);
    document.getElementById("late").value = "b";
    return ["plain", "late", "box", "many", "caption", "empty"].map(chosen);
  )JS", R"(
    <select id="plain"><option value="a">A</option><option value="b">B</option></select>
    <select id="late"><option value="a">A</option><option value="b">B</option></select>
    <select id="box" size="3"><option value="a">A</option><option value="b">B</option></select>
    <select id="many" multiple><option value="a" selected>A</option><option value="b">B</option>
      <option value="c" selected>C</option></select>
    <select id="caption"><option value="" disabled selected>Choose</option><option value="a">A</option></select>
    <select id="empty"></select>)");
  EXPECT_EQ(result, json({{"a"}, {"b"}, json::array(), {"a", "c"}, {""}, json::array()}));
}

// Tests that a star drawn by a rule the page adds later is seen: on a page whose sheets draw no star
// the pseudo-elements are not read, and a rule added to a sheet (one inside @media, its content from
// an attribute) is found once the sheets change.
TEST_F(DomLibrary, StarsDrawnByRulesAddedLater) {
  const json result = withLibrary(R"JS(
    const marks = () => ["late", "fed"].map((id) => dom.required(document.getElementById(id)));
    const before = marks();
    document.getElementById("rules").textContent =
      '.late::after{content:"*"} @media screen { .fed::before{content:attr(data-mark)} }';
    return { before, after: marks() };
  )JS", R"(
    <style id="rules"></style>
    <label for="late" class="late">City</label><input id="late">
    <label for="fed" class="fed" data-mark="*">State</label><input id="fed">)");
  EXPECT_EQ(result, json({{"before", {false, false}}, {"after", {true, true}}}));
}

TEST_F(DomLibrary, ResumeUploadTargetAndAttachmentState) {
  struct Case {
    const char* name;
    const char* html;
    json target;  // id of the target input, or null
  };
  const Case cases[] = {
      {"résumé beside a cover letter",
       R"(<label for="r">Resume/CV</label><input type="file" id="r"><label for="c">Cover letter</label><input type="file" id="c">)",
       "r"},
      {"two undescribed inputs", R"(<input type="file" id="a"><input type="file" id="b">)", nullptr},
      {"one undescribed input", R"(<input type="file" id="only">)", "only"},
      {"a single photo input", R"(<label for="p">Profile photo</label><input type="file" id="p">)", nullptr},
      {"a hidden step's input", R"(<div hidden><label for="r">Resume</label><input type="file" id="r"></div>)", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withLibrary("return dom.resumeUploadTarget()?.id ?? null;", c.html), c.target);
  }

  const char* uploader = R"(
    <div class="uploader"><label for="resume">Resume</label><input type="file" id="resume" style="display:none">
      <div class="card" data-attachment-id="att_9f8e7d6c5b4a39281706"><span>taylor-resume.pdf</span> Successfully uploaded
        <button aria-label="Delete taylor-resume.pdf">×</button></div>%EXTRA%</div>)";
  struct StateCase {
    const char* name;
    const char* extra;
    json expected;
  };
  const StateCase states[] = {
      {"one matching card", "",
       {{"existing", true}, {"matching", true}, {"identity", "data-attachment-id:att_9f8e7d6c5b4a39281706"},
        {"success", true}, {"count", 1}}},
      {"a second removal control", R"(<div><span>old.pdf</span><button>Remove</button></div>)",
       {{"existing", true}, {"matching", false}, {"identity", nullptr}, {"success", false}, {"count", 2}}},
      {"a visible failure alert", R"(<p role="alert">Upload failed, please try again</p>)",
       {{"existing", true}, {"matching", true}, {"identity", "data-attachment-id:att_9f8e7d6c5b4a39281706"},
        {"success", false}, {"count", 1}}},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    std::string html = uploader;
    html.replace(html.find("%EXTRA%"), 7, s.extra);
    EXPECT_EQ(withLibrary("return dom.resumeAttachmentState(document.getElementById('resume'), 'taylor-resume.pdf');",
                          html),
              s.expected);
  }
}

TEST_F(DomLibrary, ApplicationFramesLeaveOutSignInAndCaptchaFrames) {
  const json frames = withLibrary("return dom.applicationFrames(document).map((f) => f.title);", R"(
    <iframe title="app" src="https://jobs.lever.co/acme/1/apply" style="width:300px;height:200px"></iframe>
    <iframe title="captcha" src="https://www.google.com/recaptcha/api2/anchor?k=1" style="width:300px;height:80px"></iframe>
    <iframe title="hcaptcha" src="https://newassets.hcaptcha.com/captcha/v1/x" style="width:300px;height:80px"></iframe>
    <iframe title="linkedin" src="https://www.linkedin.com/apply-widget" style="width:300px;height:80px"></iframe>
    <iframe title="hidden" src="https://jobs.lever.co/acme/2/apply" style="display:none"></iframe>
    <iframe title="blank" style="width:300px;height:80px"></iframe>)");
  EXPECT_EQ(frames, json({"app", "blank"}));
  EXPECT_EQ(withLibrary("return dom.hostedApplicationFrame(document.querySelector('iframe'));",
                        R"(<iframe src="https://acme.wd5.myworkdayjobs.com/External"></iframe>)"),
            true);
}

// The portal search guard on a generic site.
TEST_F(DomLibrary, PortalSearchGuardTellsChromeFromQuestions) {
  struct Case {
    const char* name;
    const char* html;
    bool chrome;  // whether #target is portal chrome
  };
  const Case cases[] = {
      {"header search box", R"(<header><input id="target" type="text" placeholder="Find"></header>)", true},
      {"inside role search", R"(<div role="search"><input id="target"></div>)", true},
      {"a field of a form with a keyword field and no applicant fields",
       R"(<form><input name="q"><input id="target" name="where"></form>)", true},
      {"the same form with an e-mail field", R"(<form><input name="q"><input id="target" name="where"><input type="email" name="e"></form>)",
       false},
      {"form whose only submit reads Search jobs",
       R"(<form><input id="target" name="title"><button type="submit">Search jobs</button></form>)", true},
      {"the same form with Continue",
       R"(<form><input id="target" name="title"><button type="submit">Search jobs</button><button>Continue</button></form>)",
       false},
      {"footer language select",
       R"(<footer><select id="target"><option disabled selected>Select language</option><option value="/de/">Deutsch</option><option value="https://example.com/fr">Français</option></select></footer>)",
       true},
      {"footer select of a real question",
       R"(<footer><label for="target">Shirt size</label><select id="target"><option value="s">S</option><option value="m">M</option></select></footer>)",
       false},
      {"a dialog opened inside the header",
       R"(<header><div role="dialog"><label for="target">First name</label><input id="target"></div></header>)", false},
      {"application question", R"(<form><label for="target">First name</label><input id="target" name="first_name"></form>)",
       false},
      {"labelled keyword search", R"(<label for="target">Keywords</label><input id="target">)", true},
      {"searchable location picker", R"(<input id="target" type="search" role="combobox" aria-label="Location">)", false},
      {"a form with an upper-case search type and no applicant fields",
       R"(<form><input type="SEARCH" name="x"><input id="target" name="where"></form>)", true},
      {"a form whose submit input reads Search", R"(<form><input id="target" name="title"><input type="Submit" value="Search"></form>)",
       true},
      {"an unknown type beginning with s is a text field",
       R"(<form><input type="sms" name="where2"><input id="target" name="where"></form>)", false},
      {"capitalised label words", R"(<label for="target">Search Jobs</label><input id="target">)", true},
      {"label words apart by a tab and a line break", "<label for=\"target\"> Search\t\nJobs </label><input id=\"target\">", true},
      {"a camel-cased identity", R"(<input id="target" name="jobSearch">)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json answer = page_.run(portalSearchGuardScript() +
                                      "\ndocument.getElementById('root').innerHTML = html;"
                                      "return isPortalSearchControl(document.getElementById('target'));",
                                  {{"html", c.html}});
    EXPECT_EQ(answer, c.chrome);
  }
  EXPECT_EQ(page_.run(portalSearchGuardScript() + "\nreturn [isPortalSearchControl(null), isPortalSearchControl('x')];"),
            json({false, false}));
}

// A SmartRecruiters history month input counts as shown by its own rules: its own opacity is not
// tested, but its labels, its box, and every ancestor's display, visibility, opacity and content
// visibility are; off that host, or outside a history date, it never counts.
TEST(SmartRecruitersMonthInput, CountsAsShownByItsOwnRules) {
  ScriptPage page;
  page.open("jobs.smartrecruiters.com/blank.html");
  const std::string keys = R"( data-tavix-history-section="work" data-tavix-history-key="start_date")";
  const auto input = [&](const std::string& extra = "") {
    return R"(<label for="target">From</label><input id="target" type="month")" + keys + " " + extra + ">";
  };
  struct Case {
    std::string name;
    std::string html;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"plain", input(), true},
      {"own opacity 0", input(R"(style="opacity: 0")"), true},
      {"type written in capitals", R"(<label for="target">From</label><input id="target" type="MONTH")" + keys + ">",
       true},
      {"text type", R"(<label for="target">From</label><input id="target" type="text")" + keys + ">", false},
      {"end date of education", R"(<label for="target">To</label><input id="target" type="month")"
                                R"( data-tavix-history-section="education" data-tavix-history-key="end_date">)",
       true},
      {"another section", R"(<label for="target">From</label><input id="target" type="month")"
                          R"( data-tavix-history-section="skills" data-tavix-history-key="start_date">)",
       false},
      {"no label", R"(<input id="target" type="month")" + keys + ">", false},
      {"label hidden", R"(<label for="target" style="display: none">From</label><input id="target" type="month")" +
                           keys + ">",
       false},
      {"own display none", input(R"(style="display: none")"), false},
      {"zero box", input(R"(style="width: 0; height: 0; padding: 0; border: 0")"), false},
      {"inside inert", "<div inert>" + input() + "</div>", false},
      {"inside aria-hidden", R"(<div aria-hidden="true">)" + input() + "</div>", false},
      {"ancestor opacity 0", R"(<div style="opacity: 0">)" + input() + "</div>", false},
      {"ancestor visibility hidden", R"(<div style="visibility: hidden">)" + input() + "</div>", false},
      {"ancestor content-visibility hidden",
       R"(<div style="content-visibility: hidden"><div>)" + input() + "</div></div>", false},
  };
  const std::string probe = applicationDOMScript() +
                            "\ndocument.getElementById('root').innerHTML = html;"
                            "return dom.historyMonthVisible(document.getElementById('target'));";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(page.run(probe, {{"html", c.html}}), json(c.shown));
  }
  page.open("jobs.example-careers.test/blank.html");
  EXPECT_EQ(page.run(probe, {{"html", input()}}), json(false)) << "only on the SmartRecruiters host";
}

TEST(PortalSearchGuardOnWorkday, AccountMenusAreChromeAndSchoolPickersAreNot) {
  ScriptPage page;
  page.open("acme.wd5.myworkdayjobs.com/blank.html");
  struct Case {
    const char* name;
    const char* html;
    bool chrome;
  };
  const Case cases[] = {
      {"account menu named by e-mail", R"(<button id="target" aria-haspopup="true">taylor@example.com</button>)", true},
      {"settings menu", R"(<button id="target" aria-label="Settings">⚙</button>)", true},
      {"settingsSelector automation id", R"(<div id="target" data-automation-id="utilitySettingsSelector"></div>)", true},
      {"school picker with a Search placeholder",
       R"(<div data-automation-id="formField-school"><label>School or University</label><input id="target" type="text" placeholder="Search"></div>)",
       false},
      {"skills input", R"(<label for="target">Skills</label><input id="target" type="text" placeholder="Search">)", false},
      {"plain search input", R"(<input id="target" type="search">)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(page.run(portalSearchGuardScript() +
                           "\ndocument.getElementById('root').innerHTML = html;"
                           "return isPortalSearchControl(document.getElementById('target'));",
                       {{"html", c.html}}),
              c.chrome);
  }

  // Options of the focused open list count while it fades in; the same options of an unfocused list do not.
  const json actionable = page.run(portalSearchGuardScript() + R"JS(
    document.getElementById("root").innerHTML = `
      <button id="picker" aria-haspopup="listbox" aria-expanded="true">Select One</button>
      <div role="listbox" id="list" tabindex="0" style="opacity: 0"><div role="option" id="opt">Yes</div></div>
      <div role="listbox" id="other" style="opacity: 0"><div role="option" id="opt2">No</div></div>`;
    const picker = document.getElementById("picker");
    document.getElementById("list").focus();
    const focused = choiceIsActionable(document.getElementById("opt"), picker);
    const unfocused = choiceIsActionable(document.getElementById("opt2"), picker);
    return [focused, unfocused, isExpandedWorkdayChoice(picker), activeWorkdayChoiceRoot(picker)?.id ?? null];
  )JS");
  EXPECT_EQ(actionable, json({true, false, true, "list"}));
}

// A Workday search box's choices are its tokens, each named by the label or title the site gives its
// pick, not by a text that holds its delete control's.
TEST(DomLibraryOnWorkday, ATokenIsNamedByItsPick) {
  struct Case {
    const char* name;
    const char* tokens;
    json values;
  };
  const Case cases[] = {
      {"text only", R"(<div data-automation-id="selectedItem">Computer Science</div>)", {"Computer Science"}},
      {"a labelled pick beside a delete control",
       R"(<div data-automation-id="selectedItem" title="Computer Engineering"><div data-automation-id="promptOption" )"
       R"(data-automation-label="Computer Engineering">Computer Engineering</div><span data-automation-id="DELETE_charm" )"
       R"(role="button" aria-label="Delete Computer Engineering">×</span></div>)",
       {"Computer Engineering"}},
      {"a title over a text with its delete mark", R"(<div data-automation-id="selectedItem" title="Biology">Biology ×</div>)",
       {"Biology"}},
      {"two tokens", R"(<div data-automation-id="selectedItem" title="Biology">Biology ×</div>)"
                     R"(<div data-automation-id="selectedItem" title="Physics">Physics ×</div>)",
       {"Biology", "Physics"}},
  };
  ScriptPage page;
  page.open("acme.wd5.myworkdayjobs.com/blank.html");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json shown = page.run(applicationDOMScript() +
                                    "\ndocument.body.innerHTML = '<div data-automation-id=\"multiSelectContainer\"><ul>' + tokens"
                                    " + '</ul><input id=\"box\"></div>';"
                                    "return dom.controlShows(document.getElementById('box')).values;",
                                {{"tokens", c.tokens}});
    EXPECT_EQ(shown, c.values);
  }
}

// A Workday date part's input drawn transparent over its own display is seen through the display;
// any other transparent input is not seen.
TEST(DomLibraryOnWorkday, ATransparentDatePartIsSeenThroughItsDisplay) {
  ScriptPage page;
  page.open("acme.wd5.myworkdayjobs.com/blank.html");
  const json seen = page.run(applicationDOMScript() + R"JS(
document.body.innerHTML = `
  <div data-automation-id="dateSectionMonth" style="position:relative;width:40px;height:24px">
    <div data-automation-id="dateSectionMonth-display" aria-hidden="true">MM</div>
    <input id="month" data-automation-id="dateSectionMonth-input" role="spinbutton" style="position:absolute;inset:0;opacity:0">
  </div>
  <div data-automation-id="dateSectionYear" style="position:relative;width:40px;height:24px">
    <div data-automation-id="dateSectionYear-display" style="display:none">YYYY</div>
    <input id="hiddenDisplay" data-automation-id="dateSectionYear-input" role="spinbutton" style="position:absolute;inset:0;opacity:0">
  </div>
  <input id="other" style="opacity:0">`;
return ['month', 'hiddenDisplay', 'other'].map((id) => dom.visible(document.getElementById(id)));
)JS");
  EXPECT_EQ(seen, json::array({true, false, false}));
}

}  // namespace
}  // namespace tavix::scripts::testing
