// The SmartRecruiters history step machine and its month-picker fragment on a fixture application
// with Experience and Education sections: matching saved cards, opening, marking, saving and the
// acknowledgement of the saved card; and the country of a history location.
#include <gtest/gtest.h>

#include <string>

#include "scripts/application_dom.h"
#include "scripts/fill_fragments.h"
#include "scripts/smart_recruiters_history.h"
#include "scripts/agent_page_support.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kHistoryPage = "jobs.smartrecruiters.com/AcmeAnalytics/743999-data-engineer/history-section.html";
// The same sections as a One Click page draws them: titles as data-test spans, controls known by
// their data-test hooks and words, a Location box with no label.
constexpr const char* kHookedHistoryPage = "jobs.smartrecruiters.com/AcmeAnalytics/743999-data-engineer/history-hooks.html";

// The few fill-script helpers the month fragment relies on.
constexpr const char* kFillPrelude =
    "const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));\n"
    "const setNativeValue = (element, value) => Object.getOwnPropertyDescriptor(Object.getPrototypeOf(element), 'value').set.call(element, value);\n";

json history() {
  return {{"work", json::array({{{"title", "Data Analyst"}, {"company", "Initech"}, {"dates", "Mar 2021 - Present"},
                                 {"description", "Built dashboards for <= 5 teams"}, {"location", "Austin, TX, USA"}}})},
          {"education", json::array({{{"school", "University of London"}, {"degree", "BSc Mathematics"}, {"dates", "2012 - 2015"}}})}};
}
json planned() {
  auto item = [](const char* id, const char* label, const char* type, const char* value, const char* key) {
    return json{{"id", id}, {"label", label}, {"type", type}, {"value", value}, {"historySection", "work"},
                {"historyIndex", 0}, {"historyKey", key}};
  };
  return json::array({item("w0-title", "Title", "text", "Data Analyst", "title"),
                      item("w0-company", "Company", "text", "Initech", "company"),
                      item("w0-description", "Description", "textarea", "Built dashboards for <= 5 teams", "description"),
                      item("w0-start", "From", "smart-history-month", "2021-03", "start_date"),
                      item("w0-current", "I currently work here", "checkbox", "yes", "current")});
}
json step(ScriptPage& page, const std::string& operation, json entries = history(), json openLimit = nullptr) {
  json arguments = {{"operation", operation}, {"entries", std::move(entries)}, {"planned", planned()}};
  if (!openLimit.is_null()) arguments["openLimit"] = std::move(openLimit);
  return page.run(smartRecruitersHistoryScript(), std::move(arguments));
}
json fillMonth(ScriptPage& page, const std::string& value) {
  return page.run(applicationDOMScript() + kFillPrelude + smartRecruitersHistoryMonthFillScript() +
                      "\nreturn await fillSmartHistoryMonth(document.getElementById('from'), value);",
                  {{"value", value}});
}

TEST(SmartRecruitersHistory, AddsMarksSavesAndConfirmsOneEntry) {
  ScriptPage page;
  page.open(kHistoryPage);
  // The saved education card matches its entry; the empty experience section gets its editor.
  const json opened = step(page, "inspect");
  EXPECT_EQ(opened, json({{"recognized", true}, {"changed", true}, {"opened", true}, {"kind", "work"}, {"index", 0}}));
  EXPECT_EQ(page.run("return window.addClicks;"), 1);

  const json marked = step(page, "inspect");
  EXPECT_EQ(marked.at("editing"), true) << marked.dump(1);
  EXPECT_EQ(marked.at("changed"), true);
  EXPECT_EQ(page.run("return ['title', 'company', 'office', 'description', 'from', 'current'].map((id) =>"
                     " document.getElementById(id).getAttribute('data-tavix-history-key'));"),
            json::array({"title", "company", "location", "description", "start_date", "current"}));
  EXPECT_EQ(page.run("return document.getElementById('from').getAttribute('data-tavix-history-format');"), "month-picker");
  EXPECT_EQ(step(page, "inspect").at("changed"), false);

  // Nothing filled yet: "save" refuses, "save-when-ready" lists what is still to fill.
  EXPECT_EQ(step(page, "save").at("blocked"), "The work editor has an unfilled or invalid field. No incomplete entry was saved.");
  EXPECT_EQ(step(page, "save-when-ready").at("pendingFields"),
            json::array({"w0-title", "w0-company", "w0-description", "w0-start", "w0-current"}));

  page.run("const set = (id, v) => { const e = document.getElementById(id); e.value = v; };"
           "set('title', 'Data Analyst'); set('company', 'Initech');"
           "set('description', 'Built dashboards for less than or equal to  5 teams');"
           "document.getElementById('current').checked = true;");
  EXPECT_EQ(fillMonth(page, "2021-03"), true);
  EXPECT_EQ(page.run("const f = document.getElementById('from');"
                     "return [f.value, f.getAttribute('data-tavix-history-committed-month'), f.getAttribute('data-tavix-history-committed-display')];"),
            json::array({"03/2021", "2021-03", "03/2021"}));

  page.run("window.holdSavedCard = true;");
  const json saved = step(page, "save");
  EXPECT_EQ(saved, json({{"recognized", true}, {"changed", true}, {"saved", true}, {"kind", "work"}, {"index", 0}}));
  EXPECT_EQ(page.run("return [window.saveClicks, window.formSubmits || 0];"), json::array({1, 0}));
  // Saved but not yet shown as a card: wait, add nothing.
  EXPECT_EQ(step(page, "inspect").value("waiting", false), true);
  page.run("window.showSavedCard();");
  page.browser().waitUntil([&] { return page.run("return document.querySelectorAll('#experience-section .card').length;") == 1; });
  const json complete = step(page, "inspect");
  EXPECT_EQ(complete.at("complete"), true) << complete.dump(1);
  EXPECT_EQ(complete.at("coverage"), json({{"work", {{"expected", 1}, {"saved", 1}}}, {"education", {{"expected", 1}, {"saved", 1}}}}));
  EXPECT_EQ(page.run("return window.addClicks;"), 1);
}

TEST(SmartRecruitersHistory, BlocksInsteadOfGuessing) {
  struct Case {
    const char* name;
    const char* setup;
    json entries;
    const char* blocked;
  };
  json many = history();
  for (int i = 0; i < 32; ++i) many["work"].push_back(many["work"][0]);
  json employerOnly = history();
  const Case cases[] = {
      {"too many rows", "", many, "Résumé history exceeds the supported row limit. Review these sections."},
      {"no history", "", json::object(), "Résumé history is unavailable. Refresh Context before preparing Experience and Education."},
      {"card naming the employer but not the title",
       "document.querySelector('#experience-section .cards').innerHTML ="
       " '<div class=card><strong>Initech</strong><button type=button aria-label=\"Edit experience Initech\">✎</button></div>';",
       employerOnly, "Existing work entries cannot be uniquely matched to the résumé. No duplicate was added."},
      {"unrecognised text in the empty section",
       "document.querySelector('#experience-section .cards').textContent = 'Imported from LinkedIn';", history(),
       "The work section contains unrecognized existing information. Review it before adding another entry."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open(kHistoryPage);
    if (*c.setup) page.run(c.setup);
    EXPECT_EQ(step(page, "inspect", c.entries).value("blocked", ""), c.blocked);
    EXPECT_EQ(page.run("return window.addClicks;"), 0);
  }
}

TEST(SmartRecruitersHistory, ASavedEntryThatNeverShowsAsACardStopsTheSection) {
  ScriptPage page;
  page.open(kHistoryPage);
  page.run("window.saveDelay = 60000;");
  step(page, "inspect");
  step(page, "inspect");
  page.run("const set = (id, v) => { document.getElementById(id).value = v; };"
           "set('title', 'Data Analyst'); set('company', 'Initech');"
           "set('description', 'Built dashboards for less than or equal to  5 teams');"
           "document.getElementById('current').checked = true;");
  ASSERT_EQ(fillMonth(page, "2021-03"), true);
  ASSERT_EQ(step(page, "save").value("saved", false), true);
  EXPECT_EQ(step(page, "inspect").value("waiting", false), true);
  page.browser().pump(std::chrono::milliseconds(4200));
  EXPECT_EQ(step(page, "inspect").value("blocked", ""),
            "The saved résumé entry was not acknowledged as a unique card. No second entry was added.");
  EXPECT_EQ(page.run("return window.addClicks;"), 1);

  // An editor that stays open after its Save, showing why: the stop names the page's words.
  ScriptPage refused;
  refused.open(kHistoryPage);
  refused.run("window.refuseSave = 'From month is required';");
  step(refused, "inspect");
  step(refused, "inspect");
  refused.run("const set = (id, v) => { document.getElementById(id).value = v; };"
              "set('title', 'Data Analyst'); set('company', 'Initech');"
              "set('description', 'Built dashboards for less than or equal to  5 teams');"
              "document.getElementById('current').checked = true;");
  ASSERT_EQ(fillMonth(refused, "2021-03"), true);
  ASSERT_EQ(step(refused, "save").value("saved", false), true);
  ASSERT_EQ(refused.run("return document.querySelector('[role=alert]').textContent;"), "From month is required");
  // The page's while to show the card, spent at once.
  refused.run("window.__tavixSmartHistorySavedPending.at -= 60000;");
  const json unsaved = step(refused, "inspect");
  EXPECT_EQ(unsaved.value("blocked", ""),
            "The experience editor did not save the entry (it says: From month is required). No second entry was added.");
  EXPECT_EQ(unsaved.value("unsaved", false), true);
  EXPECT_EQ(refused.run("return [window.addClicks, window.saveClicks];"), json::array({1, 1}));
}

TEST(SmartRecruitersHistory, ReportsTheComparisonOfAFieldTheEditorDidNotAccept) {
  ScriptPage page;
  page.open(kHistoryPage);
  step(page, "inspect");
  step(page, "inspect");
  page.run("const set = (id, v) => { document.getElementById(id).value = v; };"
           "set('title', 'Data Analyst'); set('company', 'Initech');"
           "set('description', 'Built dashboards for less than or equal to  5 teams');"
           "document.getElementById('current').checked = true;");
  // The picker shows April although March was planned.
  ASSERT_EQ(fillMonth(page, "2021-04"), true);
  const json blocked = step(page, "save");
  EXPECT_EQ(blocked.at("blocked"), "The work editor did not accept From.") << blocked.dump(1);
  const json& comparison = blocked.at("comparison");
  EXPECT_EQ(comparison.at("key"), "start_date");
  EXPECT_EQ(comparison.at("plannedType"), "smart-history-month");
  EXPECT_EQ(comparison.at("expectedISOMonth"), "2021-03");
  EXPECT_EQ(comparison.at("actualISOMonth"), "2021-04");
  EXPECT_EQ(comparison.at("monthCommitted"), false);
  EXPECT_EQ(comparison.at("displayCommitted"), true);
  EXPECT_EQ(comparison.at("matchingFields"), 1);
  EXPECT_EQ(page.run("return window.saveClicks;"), 0);

  // The same mismatch with "save-when-ready" is a field still to fill, not a stop.
  EXPECT_EQ(step(page, "save-when-ready").at("pendingFields"), json::array({"w0-start"}));
}

// Sections known by their titles and controls by their hooks or words: the saved card is matched
// through its Edit hook, Add opens the empty section's editor and the editor is found by its Save
// hook; a section whose controls are none of these stops the run instead of passing as done.
TEST(SmartRecruitersHistory, SectionsAndControlsKnownByTheirHooks) {
  struct Case {
    const char* name;
    const char* setup;
    json opened;
    int addClicks;
  };
  const Case cases[] = {
      {"hooked controls", "", {{"recognized", true}, {"changed", true}, {"opened", true}, {"kind", "work"}, {"index", 0}}, 1},
      {"an Add known by its words alone",
       "document.querySelector('[data-test=add-experience]').removeAttribute('data-test');",
       {{"recognized", true}, {"changed", true}, {"opened", true}, {"kind", "work"}, {"index", 0}}, 1},
      {"controls the step does not know",
       "document.querySelectorAll('oc-experience oc-button, oc-education oc-button').forEach((b) => {"
       " b.removeAttribute('data-test'); b.querySelector('button').textContent = 'New'; });",
       {{"recognized", true},
        {"blocked", "Your résumé history was not entered: the experience and education sections of this page could "
                    "not be filled. Add the entries yourself before submitting."}},
       0},
      {"an Add worded after its section",
       "document.querySelector('[data-test=add-experience]').removeAttribute('data-test');"
       "document.querySelector('oc-experience oc-button button').textContent = '+ Add experience';",
       {{"recognized", true}, {"changed", true}, {"opened", true}, {"kind", "work"}, {"index", 0}}, 1},
      // Entries drawn as open blocks of fields in the section are not this family's editor.
      {"a section drawn as an open entry block",
       "document.querySelector('oc-experience .oc-cards').innerHTML ="
       " '<fieldset><legend>Experience 1</legend><label for=block-title>Job title</label><input id=block-title></fieldset>';",
       {{"recognized", false}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open(kHookedHistoryPage);
    if (*c.setup) page.run(c.setup);
    EXPECT_EQ(step(page, "inspect"), c.opened);
    EXPECT_EQ(page.run("return window.addClicks;"), c.addClicks);
  }

  ScriptPage page;
  page.open(kHookedHistoryPage);
  step(page, "inspect");
  const json marked = step(page, "inspect");
  EXPECT_EQ(marked.value("editing", false), true) << marked.dump(1);
  EXPECT_EQ(page.run("return ['title', 'company', 'office', 'from-month', 'from-year', 'to-month', 'to-year'].map((id) =>"
                     " document.getElementById(id).getAttribute('data-tavix-history-key'));"),
            json::array({"title", "company", "location", "start_month", "start_year", "end_month", "end_year"}));
  // Saving wants the start month and year that the résumé's "Mar 2021 - Present" gives.
  EXPECT_EQ(step(page, "save").value("blocked", ""),
            "Not all source résumé details could be mapped to this work editor. No incomplete entry was saved.");
  // An editor opened as a dialog at the end of the body, a moment after Add, with a bare Save: found
  // and marked, Add pressed once; an Add that opens nothing stops the section, pressed once.
  ScriptPage dialog;
  dialog.open(kHookedHistoryPage);
  dialog.run("window.editorAs = 'dialog';");
  EXPECT_EQ(step(dialog, "inspect").value("opened", false), true);
  const json inDialog = step(dialog, "inspect");
  EXPECT_EQ(inDialog.value("editing", false), true) << inDialog.dump(1);
  EXPECT_EQ(dialog.run("return ['title', 'company'].map((id) => document.getElementById(id).getAttribute('data-tavix-history-key'));"),
            json::array({"title", "company"}));
  EXPECT_EQ(dialog.run("return window.addClicks;"), 1);
  ScriptPage nothing;
  nothing.open(kHookedHistoryPage);
  nothing.run("window.editorAs = 'nothing';");
  // The wait for its editor ends at the test's own deadline, not the script's.
  EXPECT_EQ(step(nothing, "inspect", history(), 200).value("blocked", ""),
            "Your résumé history was not entered: the Add control of the experience section opened no editor that "
            "could be filled. Add the entries yourself before submitting.");
  EXPECT_EQ(nothing.run("return window.addClicks;"), 1);
  // Month and year asked as ARIA pickers in that dialog: each known as its part of the From date,
  // and taken as what it shows, the month by its name; a picker of another detail (the office) is
  // known by its own label as the editor's other fields are.
  ScriptPage pickers;
  pickers.open(kHookedHistoryPage);
  pickers.run("window.editorAs = 'dialog-pickers';");
  step(pickers, "inspect");
  step(pickers, "inspect");
  EXPECT_EQ(pickers.run("return ['from-month', 'from-year', 'office'].map((id) => document.getElementById(id).getAttribute('data-tavix-history-key'));"),
            json::array({"start_month", "start_year", "location"}));
  pickers.run("document.getElementById('title').value = 'Data Analyst'; document.getElementById('company').value = 'Initech';"
              "document.getElementById('from-month-shown').textContent = 'March';"
              "document.getElementById('from-year-shown').textContent = '2021';"
              "document.getElementById('office-shown').textContent = 'Austin, Texas';");
  auto item = [](const char* id, const char* type, const char* value, const char* key) {
    return json{{"id", id}, {"label", id}, {"type", type}, {"value", value}, {"historySection", "work"},
                {"historyIndex", 0}, {"historyKey", key}};
  };
  json datedEntries = history();
  datedEntries["work"][0].erase("description");
  const json pickedPlan = json::array({item("title", "text", "Data Analyst", "title"), item("company", "text", "Initech", "company"),
                                       item("month", "select", "03", "start_month"), item("year", "select", "2021", "start_year"),
                                       // The office picker shows the planned place in its own words.
                                       item("office", "combobox", "Austin, TX", "location")});
  const json pickedSave =
      pickers.run(smartRecruitersHistoryScript(), {{"operation", "save"}, {"entries", datedEntries}, {"planned", pickedPlan}});
  EXPECT_EQ(pickedSave.value("saved", false), true) << pickedSave.dump(1);
  // A saved card whose controls are named after its entry ("Edit Data Analyst") and show the verb:
  // the entry is on the page.
  ScriptPage carded;
  carded.open(kHookedHistoryPage);
  carded.run("document.querySelector('oc-experience .oc-cards').innerHTML = '<div><b>Data Analyst</b><small>Initech</small>"
             "<button type=button aria-label=\"Edit Data Analyst\">Edit</button>"
             "<button type=button aria-label=\"Delete Data Analyst\">Delete</button></div>';");
  const json complete = step(carded, "inspect");
  EXPECT_EQ(complete.value("complete", false), true) << complete.dump(1);
  EXPECT_EQ(carded.run("return window.addClicks;"), 0);
  // A résumé without history leaves the unknown sections alone.
  ScriptPage bare;
  bare.open(kHookedHistoryPage);
  bare.run(cases[2].setup);
  EXPECT_EQ(step(bare, "inspect", {{"work", json::array()}, {"education", json::array()}}), json({{"recognized", false}}));
}

// An editor worded otherwise than the family's own words ("Job title"; a date asked as a month list
// and a year list, each named with its side rather than under a caption of the pair): each field is
// known as every family's entry field is.
TEST(SmartRecruitersHistory, EditorFieldsWordedOtherwiseAreKnownAsEveryFamilysAre) {
  ScriptPage page;
  page.open(kHookedHistoryPage);
  step(page, "inspect");
  page.run("document.querySelectorAll('oc-datepicker > span').forEach((caption) => caption.remove());"
           "for (const [id, words] of [['title', 'Job title'], ['company', 'Employer *'], ['from-month', 'From month'],"
           " ['from-year', 'From year'], ['to-month', 'To (or expected) month'], ['to-year', 'To (or expected) year']])"
           " document.querySelector(`label[for=${id}]`).textContent = words;");
  const json marked = step(page, "inspect");
  EXPECT_EQ(marked.value("editing", false), true) << marked.dump(1);
  EXPECT_EQ(page.run("return ['title', 'company', 'from-month', 'from-year', 'to-month', 'to-year'].map((id) =>"
                     " document.getElementById(id).getAttribute('data-tavix-history-key'));"),
            json::array({"title", "company", "start_month", "start_year", "end_month", "end_year"}));
}

// A saved entry drawn as a card under a heading of its own, one rank below the section's, is one of
// the section's saved entries; the section is not cut short at it.
TEST(SmartRecruitersHistory, ACardTitledByALowerHeadingIsASavedEntry) {
  ScriptPage page;
  page.open(kHistoryPage);
  page.run("document.querySelector('#experience-section .cards').innerHTML ="
           " '<article class=card><h4>Data Analyst</h4><p>Initech · March 2021 – Present</p>"
           "<button type=button aria-label=\"Edit Data Analyst\">Edit</button><button type=button aria-label=Remove>Remove</button></article>';");
  const json complete = step(page, "inspect");
  EXPECT_EQ(complete.value("complete", false), true) << complete.dump(1);
  EXPECT_EQ(page.run("return window.addClicks;"), 0);
}

TEST(SmartRecruitersHistory, OpenEditorHoldingAnotherEmployer) {
  ScriptPage page;
  page.open(kHistoryPage);
  page.run("document.querySelector('#experience-section .add').click(); window.__tavixSmartHistoryPending = null;"
           "document.getElementById('company').value = 'Globex';");
  EXPECT_EQ(step(page, "inspect").at("blocked"), "An existing unsaved résumé entry needs review before filling it.");
}

// Sections drawn as cards whose title holds the section's Add control ("Experience [+ Add]"), an
// editor opened inline in place of it whose From box rewrites the month it is given in its own words
// ("Mar 2021"), and a saved entry's controls named after the entry ("Edit Data Analyst"): the section
// is found by its own words, the editor's date is taken as written and the saved card matches.
TEST(SmartRecruitersHistory, CardTitlesHoldingTheirAddControl) {
  ScriptPage page;
  page.open("jobs.smartrecruiters.com/blank.html");
  page.run(R"JS(
    document.getElementById('root').innerHTML = `<form><mat-card id="experience"><h2><span>Experience</span>
      <button type="button" id="add" aria-label="Add experience">+ Add</button></h2><div id="items"></div>
      <div id="editor"></div></mat-card></form>`;
    const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
    document.getElementById('add').addEventListener('click', () => {
      document.getElementById('add').hidden = true;
      document.getElementById('editor').innerHTML = `<div class="entry-editor">
        <label for="title">Title</label><input id="title"><label for="company">Company</label><input id="company">
        <label for="from">From</label><input id="from" placeholder="MM/YYYY">
        <input type="checkbox" id="current"><label for="current">I currently work here</label>
        <label for="description">Description</label><textarea id="description"></textarea>
        <button type="button">Cancel</button><button type="button" id="save">Save</button></div>`;
      const from = document.getElementById('from');
      from.addEventListener('change', () => {
        const found = /^(\d{4})-(\d{2})$/.exec(from.value);
        if (found) from.value = `${months[Number(found[2]) - 1]} ${found[1]}`;
      });
      document.getElementById('save').addEventListener('click', () => {
        const title = document.getElementById('title').value;
        const company = document.getElementById('company').value;
        document.getElementById('editor').innerHTML = '';
        document.getElementById('add').hidden = false;
        document.getElementById('items').innerHTML = `<div class="entry-item"><div>${title}</div><div>${company} · ${from.value} – Present</div>
          <div><button type="button" aria-label="Edit ${title}">Edit</button><button type="button" aria-label="Delete ${title}">Delete</button></div></div>`;
      });
    });
    return true;
  )JS");
  const json entries = {{"work", json::array({{{"title", "Data Analyst"}, {"company", "Initech"}, {"dates", "Mar 2021 - Present"},
                                               {"description", "Built dashboards"}}})},
                        {"education", json::array()}};
  auto item = [](const char* key, const char* type, const char* value) {
    return json{{"id", std::string("w0-") + key}, {"label", key}, {"type", type}, {"value", value},
                {"historySection", "work"}, {"historyIndex", 0}, {"historyKey", key}};
  };
  const json plan = json::array({item("title", "text", "Data Analyst"), item("company", "text", "Initech"),
                                 item("start_date", "text", "2021-03"), item("current", "checkbox", "Yes"),
                                 item("description", "textarea", "Built dashboards")});
  auto at = [&](const char* operation) {
    return page.run(smartRecruitersHistoryScript(), {{"operation", operation}, {"entries", entries}, {"planned", plan}});
  };
  const json opened = at("inspect");
  EXPECT_EQ(opened.value("opened", false), true) << opened.dump(1);
  const json marked = at("inspect");
  EXPECT_EQ(marked.value("editing", false), true) << marked.dump(1);
  EXPECT_EQ(page.run("return ['title', 'company', 'from', 'current', 'description'].map((id) =>"
                     " document.getElementById(id).getAttribute('data-tavix-history-key'));"),
            json::array({"title", "company", "start_date", "current", "description"}));
  page.run(R"JS(
    const set = (id, value) => { const box = document.getElementById(id); box.value = value; box.dispatchEvent(new Event('change')); };
    set('title', 'Data Analyst'); set('company', 'Initech'); set('from', '2021-03'); set('description', 'Built dashboards');
    document.getElementById('current').checked = true;
    return true;
  )JS");
  ASSERT_EQ(page.run("return document.getElementById('from').value;"), "Mar 2021");
  const json saved = at("save");
  EXPECT_EQ(saved.value("saved", false), true) << saved.dump(1);
  const json complete = at("inspect");
  EXPECT_EQ(complete.value("complete", false), true) << complete.dump(1);
  EXPECT_EQ(complete.at("coverage").at("work"), json({{"expected", 1}, {"saved", 1}})) << complete.dump(1);
}

TEST(SmartRecruitersHistory, OtherSitesAreNotRecognised) {
  ScriptPage page;
  page.open(kElsewhere);
  EXPECT_EQ(step(page, "inspect"), json({{"recognized", false}}));
}

TEST(SmartRecruitersHistory, MonthFragmentRefusesBadValuesAndYearsOutOfRange) {
  ScriptPage page;
  page.open(kHistoryPage);
  page.run("document.querySelector('#experience-section .add').click();");
  step(page, "inspect");  // marks the month field
  for (const char* value : {"2021-13", "1899-05", "2027-01"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(fillMonth(page, value), false);
  }
  EXPECT_EQ(page.run("return document.getElementById('from').value;"), "");
}

TEST(SmartRecruitersSourceCountry, CountryOfAHistoryLocation) {
  struct Case {
    const char* location;
    json country;
  };
  const Case cases[] = {
      {"Austin, TX, U.S.A.", "United States"},
      {"Pune, Maharashtra, India", "India"},
      {"Toronto, ON, Canada", "Canada"},
      {"Remote, USA", nullptr},
      {"Austin", nullptr},
      {"Berlin, Germany", nullptr},
  };
  ScriptPage page;
  page.open(kElsewhere);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(page.run("return (" + smartRecruitersSourceCountryFunction() + ")(text);", {{"text", c.location}}), c.country);
  }
}

}  // namespace
}  // namespace tavix::scripts::testing
