// The Workday "My Experience" step scripts on a fixture step with collapsed sections: the step
// inspection opens empty sections once and blocks on saved text; the résumé-entry expansion adds
// rows one at a time and never twice for the same missing row.
#include <gtest/gtest.h>

#include <string>

#include "scripts/workday_experience.h"
#include "scripts/agent_page_support.h"
#include "support/test_support/case_name.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kStep =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/experience-collapsed.html";

json inspect(ScriptPage& page, bool expand) {
  return page.run("return await " + workdayStepInspectionScript(), {{"expand", expand}}, std::chrono::seconds(20));
}
json expandEntries(ScriptPage& page, int work, int education) {
  return page.run("return await " + workdayResumeEntryExpansionScript(), {{"workCount", work}, {"educationCount", education}},
                  std::chrono::seconds(30));
}
json clicks(ScriptPage& page) { return page.run("return [window.addClicks.workExperience, window.addClicks.education];"); }

TEST(WorkdayExperienceStep, OpensEachEmptySectionOnceDespiteTheInstructions) {
  ScriptPage page;
  page.open(kStep);
  const json look = inspect(page, false);
  EXPECT_EQ(look.at("recognized"), true);
  EXPECT_EQ(look.at("blocked"), json::array());
  EXPECT_EQ(clicks(page), json::array({0, 0}));
  EXPECT_TRUE(look.at("diagnostics").at("headings").is_array());

  const json opened = inspect(page, true);
  EXPECT_EQ(opened.at("blocked"), json::array()) << opened.dump(1);
  EXPECT_EQ(clicks(page), json::array({1, 1}));
  EXPECT_EQ(page.run("return document.querySelectorAll('.rows input').length;"), 4);
  // Opened sections are ready: a second inspection presses nothing.
  EXPECT_EQ(inspect(page, true).at("blocked"), json::array());
  EXPECT_EQ(clicks(page), json::array({1, 1}));
}

TEST(WorkdayExperienceStep, BlocksOnSavedTextAndOnAPendingOpening) {
  ScriptPage page;
  page.open(kStep);
  page.run("document.querySelector('[data-kind=workExperience] .rows').insertAdjacentHTML('beforeend',"
           " '<div>Senior Analyst, Initech</div>');");
  // Education's fields take longer to mount than the inspection waits.
  page.run("window.fieldDelay = 4000;");
  const json first = inspect(page, true);
  EXPECT_EQ(first.at("blocked"), json::array({"Review existing work experience before adding another entry",
                                               "Open education and review its entries"}))
      << first.dump(1);
  // The heading is marked: a retry before the fields appear never presses Add again.
  const json second = inspect(page, true);
  EXPECT_TRUE(contains(second.at("blocked"), "Open education and review its entries"));
  EXPECT_EQ(clicks(page), json::array({0, 1}));
}

TEST(WorkdayExperienceStep, TwoEducationHeadingsAreNotGuessedBetween) {
  ScriptPage page;
  page.open(kStep);
  page.run("const copy = document.querySelector('[data-kind=education]').cloneNode(true);"
           "document.querySelector('[data-automation-id=languageSection]').before(copy);");
  const json result = inspect(page, true);
  EXPECT_TRUE(contains(result.at("blocked"), "Open education and review its entries")) << result.dump(1);
  EXPECT_EQ(clicks(page).at(1), 0);
}

TEST(WorkdayExperienceStep, ReviewStepAndOtherSites) {
  ScriptPage page;
  page.open(kStep);
  page.run("document.querySelector('h2').textContent = 'Review';"
           "document.querySelector('[data-automation-id=bottom-navigation-next-button]').textContent = 'Submit';");
  EXPECT_EQ(inspect(page, true), json({{"recognized", true}, {"blocked", json::array()}}));
  page.open(kElsewhere);
  EXPECT_EQ(inspect(page, true), json({{"recognized", false}, {"blocked", json::array()}}));
}

TEST(WorkdayResumeEntryExpansion, AddsMissingRowsOneAtATime) {
  ScriptPage page;
  page.open(kStep);
  page.run("window.seedRow('workExperience', ['Analyst', 'Initech']);");
  const json result = expandEntries(page, 3, 0);  // education 0: that section is left alone
  EXPECT_EQ(result.at("added"), true) << result.dump(1);
  EXPECT_EQ(result.at("created"), 2);
  EXPECT_FALSE(result.contains("blocked"));
  EXPECT_EQ(result.at("capabilities").at("workExperience"), "present");
  EXPECT_EQ(page.run("return document.querySelectorAll('[data-kind=workExperience] .rows > div').length;"), 3);
  EXPECT_EQ(clicks(page), json::array({2, 0}));
  // Enough rows: nothing more is pressed.
  EXPECT_EQ(expandEntries(page, 3, 31).at("added"), false);
  EXPECT_EQ(clicks(page), json::array({2, 0}));
}

TEST(WorkdayResumeEntryExpansion, StopsWhenAnAddOpensTwoRows) {
  ScriptPage page;
  page.open(kStep);
  page.run("window.addOpensTwo = true;");
  const json result = expandEntries(page, 0, 3);
  EXPECT_EQ(result.at("added"), false);
  EXPECT_EQ(result.at("blocked"), "The additional education entry did not open uniquely. Your existing entries are retained.");
  EXPECT_EQ(clicks(page), json::array({0, 1}));
}

TEST(WorkdayResumeEntryExpansion, SavedInformationWithoutRowsBlocks) {
  ScriptPage page;
  page.open(kStep);
  page.run("document.querySelector('[data-kind=workExperience] p').insertAdjacentHTML('afterend', '<p>Analyst at Initech, 2019–2023</p>');");
  const json result = expandEntries(page, 2, 0);
  EXPECT_EQ(result.at("blocked"), "Review work experience: existing entries could not be uniquely matched to the résumé.");
  EXPECT_EQ(clicks(page), json::array({0, 0}));
}


// A work experience section as Phenom careers sites draw it: its first entry open, numbered, and a
// control that adds another, on a page of any path known as Phenom's by its markup.
struct OpenEntryCase {
  const char* label;
  const char* section;  // the section's attributes (data-ph-at-id marks the page as Phenom's)
  const char* add;      // the add control's inner markup
  int rows;             // the entries shown after the expansion asked for two
};

const OpenEntryCase kOpenEntries[] = {
    {"Icon-led Add Another", R"(data-ph-at-id="work-experience-section")", R"(<span aria-hidden="true">+</span> Add Another)", 2},
    {"Plain Add", R"(data-ph-at-id="work-experience-section")", "Add", 2},
    {"Not a Phenom page", R"(class="experience")", R"(<span aria-hidden="true">+</span> Add Another)", 2},
};

class PhenomOpenEntry : public ::testing::TestWithParam<OpenEntryCase> {};

TEST_P(PhenomOpenEntry, AddsTheResumesFurtherJob) {
  const OpenEntryCase& c = GetParam();
  ScriptPage page;
  page.open("careers.example-phenom.test/us/en/apply/");
  page.run(R"JS(
    const entry = (n) => `<div class="entry"><h4>Work Experience ${n}</h4><label for="t${n}">Job Title</label><input id="t${n}"><label for="c${n}">Company</label><input id="c${n}"></div>`;
    document.getElementById('root').innerHTML = `<section ${section}><h3>Work Experience</h3><div id="entries">${entry(1)}</div><button type="button" id="add">${add}</button></section>`;
    let count = 1;
    document.getElementById('add').addEventListener('click', () => {
      count += 1;
      document.getElementById('entries').insertAdjacentHTML('beforeend', entry(count));
    });
    return true;
  )JS", {{"section", c.section}, {"add", c.add}});
  const json result = expandEntries(page, 2, 0);
  EXPECT_FALSE(result.contains("blocked")) << result.dump(1);
  EXPECT_EQ(result.at("added"), c.rows > 1) << result.dump(1);
  EXPECT_EQ(page.run("return document.querySelectorAll('.entry').length;"), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Sections, PhenomOpenEntry, ::testing::ValuesIn(kOpenEntries),
                         tavix::testing::caseName<OpenEntryCase>);

// A tenant that opened the sections from the résumé draws their rows in containers named only by
// their automation ids, with no heading and no Add control of their own: rows that already meet the
// résumé need no Add control, rows short of it cannot be added to.
TEST(WorkdayResumeEntryExpansion, SectionsWithTheirRowsAlreadyOpen) {
  struct Case {
    const char* name;
    int workRows, educationRows;
    bool automationIds;
    int work, education;
    const char* blocked;  // empty: the sections are present and nothing is pressed
  };
  const Case cases[] = {
      {"one row each, as the résumé", 1, 1, true, 1, 1, ""},
      {"two jobs in two rows", 2, 1, true, 2, 1, ""},
      {"containers without automation ids", 1, 1, false, 1, 1, ""},
      {"a job short and no Add control", 1, 1, true, 2, 1,
       "Review work experience: its section could not be uniquely identified or has not finished opening."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open(kStep);
    page.run("for (let i = 0; i < workRows; i++) window.seedRow('workExperience', []);"
             "for (let i = 0; i < educationRows; i++) window.seedRow('education', []);"
             "document.querySelectorAll('[data-kind] > h3, [data-kind] .add').forEach((element) => element.remove());"
             "if (!automationIds) document.querySelectorAll('[data-kind]').forEach((element) => element.removeAttribute('data-automation-id'));",
             {{"workRows", c.workRows}, {"educationRows", c.educationRows}, {"automationIds", c.automationIds}});
    const json result = expandEntries(page, c.work, c.education);
    EXPECT_EQ(result.at("added"), false) << result.dump(1);
    if (*c.blocked) {
      EXPECT_EQ(result.value("blocked", ""), c.blocked) << result.dump(1);
    } else {
      EXPECT_FALSE(result.contains("blocked")) << result.dump(1);
      EXPECT_EQ(result.at("capabilities"), json({{"workExperience", "present"}, {"education", "present"}}));
    }
    EXPECT_EQ(clicks(page), json::array({0, 0}));
  }
}

// A history section drawn as a timeline: saved entries are tiles with an Edit control, Add opens
// one inline form a moment later (a loading row meanwhile), its Save makes the entry a tile a moment
// after, or shows the form's alert. The expansion adds one form at a time, marks it with the entry it
// stands for, and saves it only when asked.
json timelineStep(ScriptPage& page, const char* operation, int work) {
  return page.run("return await " + workdayResumeEntryExpansionScript(),
                  {{"workCount", work}, {"educationCount", 0}, {"familyByAddress", true}, {"operation", operation}},
                  std::chrono::seconds(30));
}

TEST(WorkdayResumeEntryExpansion, TimelineFormsOpenedAndSavedOneAtATime) {
  struct Case {
    const char* name;
    const char* tiles;     // tiles the page already shows
    bool opensNothing;     // Add draws no form
    const char* blocked;   // what the first expansion answers; empty when it opens a form
    const char* editor = "inline";  // "inline"; "numbered": its fields' ids end in a running number;
                                    // "dialog": a modal dialog at the end of the body; "titled dialog":
                                    // one headed with the section's own name (a drawer "Experience");
                                    // "done dialog": one confirmed by "Done" rather than "Save"
  };
  const Case cases[] = {
      {"two jobs, each saved before the next Add", "", false, ""},
      {"a tile it did not save", "<div class=\"tile\">Analyst<button aria-label=\"Edit Analyst\">Edit</button></div>", false,
       "Review work experience: existing entries could not be uniquely matched to the résumé."},
      {"a notice that nothing is added yet", "<p class=\"empty-state\">No work experience added yet.</p>", false, ""},
      {"a hint over the section", "<p>List your most recent position first.</p>", false, ""},
      {"a saved entry's text", "<p>Analyst, Initech, 2019 - 2021</p>", false,
       "Review work experience: existing entries could not be uniquely matched to the résumé."},
      {"an Add that opens nothing", "", true,
       "The additional work experience entry did not open uniquely. Your existing entries are retained."},
      {"an editor whose fields' ids end in a number", "", false, "", "numbered"},
      {"an editor in a dialog", "", false, "", "dialog"},
      {"an editor in a dialog titled as the section", "", false, "", "titled dialog"},
      {"an editor in a dialog confirmed by Done", "", false, "", "done dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open("careers.example-phenom.test/us/en/apply/");
    page.run(R"JS(
      document.getElementById('root').innerHTML = `<section><h3>Experience</h3><div id="tiles">${tiles}</div>
        <div id="slot"></div><button type="button" id="add">Add Experience</button></section>`;
      const add = document.getElementById('add');
      const slot = document.getElementById('slot');
      window.addPresses = 0;
      add.addEventListener('click', () => {
        window.addPresses += 1;
        if (opensNothing) return;
        add.disabled = true;
        slot.innerHTML = '<div aria-busy="true">Loading…</div>';
        setTimeout(() => {
          const n = window.addPresses;
          const [e, t] = editor === 'numbered' ? [`employer-${n}`, `job-title-${n}`] : ['e', 't'];
          const dialog = editor.endsWith('dialog');
          const form = `<div class="form"${dialog ? ' role="dialog" aria-modal="true"' : ''}>${
            editor === 'titled dialog' ? '<h3>Experience</h3>' : ''}<div class="fields">
            <label for="${e}">Employer Name</label><input id="${e}" name="${e}">
            <label for="${t}">Job Title</label><input id="${t}" name="${t}"></div><div class="alerts"></div>
            <div class="footer"><button type="button">Cancel</button><button type="button" id="save">${
              editor === 'done dialog' ? 'Done' : 'Save'}</button></div></div>`;
          slot.innerHTML = dialog ? '' : form;
          if (dialog) document.body.insertAdjacentHTML('beforeend', form);
          const opened = document.querySelector('.form');
          document.getElementById('save').addEventListener('click', () => {
            const employer = document.getElementById(e).value;
            const title = document.getElementById(t).value;
            if (!employer) {
              opened.querySelector('.alerts').innerHTML = '<div role="alert">Employer Name is required.</div>';
              return;
            }
            setTimeout(() => {
              document.getElementById('tiles').insertAdjacentHTML('beforeend',
                `<div class="tile">${title}<button aria-label="Edit ${title}">Edit</button></div>`);
              opened.remove();
              add.disabled = false;
            }, 400);
          });
        }, 300);
      });
      return true;
    )JS", {{"tiles", c.tiles}, {"opensNothing", c.opensNothing}, {"editor", c.editor}});
    const json opened = timelineStep(page, "add", 2);
    if (*c.blocked) {
      EXPECT_EQ(opened.value("blocked", ""), c.blocked) << opened.dump(1);
      continue;
    }
    EXPECT_EQ(opened.at("added"), true) << opened.dump(1);
    EXPECT_EQ(opened.at("editing"), true);
    const std::string marks = "return [...document.querySelectorAll('[data-tavix-history-entry]')].map((form) => "
                       "[form.className, form.dataset.tavixHistoryEntry, form.dataset.tavixHistoryIndex]);";
    EXPECT_EQ(page.run(marks), json::parse(R"([["form", "work", "0"]])"));
    // Open and not yet filled: nothing is pressed; a save the page refuses says the page's words.
    const json again = timelineStep(page, "add", 2);
    EXPECT_EQ(again.at("added"), false);
    EXPECT_EQ(again.at("editing"), true);
    EXPECT_EQ(page.run("return window.addPresses;"), 1);
    EXPECT_EQ(timelineStep(page, "save", 2).value("blocked", ""),
              "The work experience entry was not saved: Employer Name is required. Review it before continuing.");
    for (int entry = 0; entry < 2; ++entry) {
      SCOPED_TRACE(entry);
      if (entry == 1) {
        const json next = timelineStep(page, "add", 2);
        EXPECT_EQ(next.at("added"), true) << next.dump(1);
        EXPECT_EQ(page.run(marks), json::parse(R"([["form", "work", "1"]])"));
      }
      page.run("const [e, t] = document.querySelectorAll('[data-tavix-history-entry] input');"
               "e.value = ['Flatirons Data', 'Pearl Street Networks'][entry];"
               "t.value = ['Site Reliability Engineer', 'Systems Engineer'][entry]; return true;",
               {{"entry", entry}});
      const json saved = timelineStep(page, "save", 2);
      EXPECT_EQ(saved.value("saved", false), true) << saved.dump(1);
      EXPECT_EQ(page.run("return document.querySelectorAll('.tile').length;"), entry + 1);
    }
    // Both entries are tiles: nothing more is pressed.
    const json done = timelineStep(page, "add", 2);
    EXPECT_EQ(done.at("added"), false) << done.dump(1);
    EXPECT_FALSE(done.contains("blocked"));
    EXPECT_EQ(page.run("return window.addPresses;"), 2);
  }
}

// History sections of a one-page board on any site: an Employment section whose "+ Add another"
// draws a new block a moment later (its fields' ids end in the entry's number, or each block carries
// a numbered heading of its own, "Employment 2", over ids numbered inside) and an Education section
// whose blocks each repeat the section's heading; headings may hold controls of their own (the
// section's Add, a block's Remove), which are no part of their names. The expansion adds blocks until
// each section holds the résumé's entries, and names a section it could not bring there as short.
TEST(ResumeEntryExpansion, BlocksDrawnAnewOnAnyPage) {
  struct Case {
    const char* name;
    int workBlocks, educationBlocks;  // the blocks the page draws at first
    bool addControls;                 // each section has its Add control
    bool addDrawsNothing;             // an Add press draws no block
    int work, education;              // the résumé's entries
    int workAfter, educationAfter;    // the blocks the page shows after the expansion
    json shortKinds;                  // the sections answered as short
    const char* workHeading = "Employment";    // the heading of the section of jobs
    const char* workAdd = "+ Add another";     // the words of its Add control
    bool numberedJobHeadings = false; // each job block under its own "Employment N" heading
    bool controlsInHeadings = false;  // the section's Add and each block's Remove drawn inside headings
    bool labelledGroups = false;      // each section a group labelled by its own heading, its blocks
                                      // numbered ("Education 1"), the form's questions after it unheaded
  };
  const Case cases[] = {
      {"two jobs and two schools", 1, 1, true, false, 2, 2, 2, 2, json::array()},
      {"already holding the résumé's entries", 2, 2, true, false, 2, 2, 2, 2, json::array()},
      {"no Add control: no place for another", 1, 1, false, false, 2, 2, 1, 1, json::array()},
      {"an Add that draws nothing", 1, 1, true, true, 2, 1, 1, 1, json::array({"workExperience"})},
      {"a section of previous employment", 1, 1, true, false, 2, 1, 2, 1, json::array(),
       "Previous Employment", "Add Previous Employment"},
      {"job blocks under numbered headings", 1, 1, true, false, 2, 2, 2, 2, json::array(), "Employment",
       "+ Add another", true},
      {"headings that hold their controls", 1, 1, true, false, 2, 2, 2, 2, json::array(), "Employment",
       "+ Add another", true, true},
      {"empty sections, each a group its heading labels", 0, 0, true, false, 2, 2, 2, 2, json::array(), "Employment",
       "+ Add employment", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open(kElsewhere);
    page.run(R"JS(
      const remove = controlsInHeadings ? ' <button type="button">Remove</button>' : '';
      const job = (n) => numberedJobHeadings
        ? `<div class="employment--form"><h4>Employment ${n + 1}${remove}</h4><label for="employment_${n}_company">Company</label>
            <input id="employment_${n}_company"><label for="employment_${n}_title">Title</label><input id="employment_${n}_title"></div>`
        : `<div class="employment--form"><label for="company-name-${n}">Company name</label><input id="company-name-${n}">
        <label for="title-${n}">Title</label><input id="title-${n}"></div>`;
      const school = (n) => `<div class="education--form">${labelledGroups ? `<h4>Education ${n + 1}</h4>` : '<h3>Education</h3>'}
        <label for="edu_school--${n}">School</label>
        <input id="edu_school--${n}"><label for="edu_degree--${n}">Degree</label><input id="edu_degree--${n}"></div>`;
      const words = (text) => text.replace(/^\+ /, '<span aria-hidden="true">+</span> ');
      const add = (id, text) => addControls ? `<button type="button" id="${id}">${words(text)}</button>` : '';
      const group = (heading) => labelledGroups ? ` role="group" aria-labelledby="${heading}"` : '';
      document.body.innerHTML = `<form><h2>Apply for this job</h2><label for="first">First Name</label><input id="first">
        <div id="education-section"${group('education-heading')}>${labelledGroups ? '<h3 id="education-heading">Education</h3>' : ''}
          <div id="schools"></div>${add('add-school', labelledGroups ? '+ Add education' : '+ Add another')}</div>
        <div id="employment-section"${group('employment-heading')}>${controlsInHeadings ? `<h3>${workHeading} ${add('add-job', workAdd)}</h3>`
          : `<h3 id="employment-heading">${workHeading}</h3>`}<div id="jobs"></div>${controlsInHeadings ? '' : add('add-job', workAdd)}</div>
        ${labelledGroups ? '<label for="authorized">Are you authorized to work here?</label><input id="authorized">' : ''}
        <h3>Voluntary Self-Identification</h3><label for="gender">Gender</label><input id="gender">
        <button type="submit">Submit application</button></form>`;
      const counts = { jobs: 0, schools: 0 };
      const draw = (list, markup) => { document.getElementById(list).insertAdjacentHTML('beforeend', markup(counts[list])); counts[list] += 1; };
      for (let i = 0; i < workBlocks; i++) draw('jobs', job);
      for (let i = 0; i < educationBlocks; i++) draw('schools', school);
      window.addPresses = 0;
      for (const [button, list, markup] of [['add-job', 'jobs', job], ['add-school', 'schools', school]]) {
        document.getElementById(button)?.addEventListener('click', (event) => {
          window.addPresses += 1;
          if (addDrawsNothing) return;
          event.currentTarget.disabled = true;
          setTimeout(() => { draw(list, markup); document.getElementById(button).disabled = false; }, 350);
        });
      }
      return true;
    )JS", {{"workBlocks", c.workBlocks}, {"educationBlocks", c.educationBlocks}, {"addControls", c.addControls},
           {"addDrawsNothing", c.addDrawsNothing}, {"workHeading", c.workHeading}, {"workAdd", c.workAdd},
           {"numberedJobHeadings", c.numberedJobHeadings}, {"controlsInHeadings", c.controlsInHeadings},
           {"labelledGroups", c.labelledGroups}});
    const json result = expandEntries(page, c.work, c.education);
    EXPECT_FALSE(result.contains("blocked")) << result.dump(1);
    EXPECT_EQ(page.run("return document.querySelectorAll('.employment--form').length;"), c.workAfter) << result.dump(1);
    EXPECT_EQ(page.run("return document.querySelectorAll('.education--form').length;"), c.educationAfter) << result.dump(1);
    json shortKinds = json::array();
    for (const json& section : result.value("short", json::array())) shortKinds.push_back(section.at("kind"));
    EXPECT_EQ(shortKinds, c.shortKinds) << result.dump(1);
    // Again: nothing more is pressed where the sections hold the résumé's entries.
    if (c.shortKinds.empty()) {
      const json presses = page.run("return window.addPresses;");
      EXPECT_EQ(expandEntries(page, c.work, c.education).value("added", true), false);
      EXPECT_EQ(page.run("return window.addPresses;"), presses);
    }
  }
}

// Sections titled by a plain text that names their container (aria-labelledby), each entry a block
// named by its number ("Employment 1", a group's own name), added by a link worded "+ Add another …"
// drawn after the container; the form's questions follow with no title of their own. The expansion
// adds blocks by the links until each section holds the résumé's entries.
TEST(ResumeEntryExpansion, SectionsTitledByATextThatNamesTheirBlocks) {
  ScriptPage page;
  page.open(kElsewhere);
  page.run(R"JS(
    const block = (kind, n) => `<div role="group" aria-label="${kind === 'education' ? 'Education' : 'Employment'} ${n + 1}" class="${kind}">
      <label for="${kind}_first_${n}">${kind === 'education' ? 'School' : 'Company Name'}</label><input id="${kind}_first_${n}">
      <label for="${kind}_second_${n}">${kind === 'education' ? 'Degree' : 'Title'}</label><input id="${kind}_second_${n}"></div>`;
    document.body.innerHTML = `<form><label for="first">First Name</label><input id="first">
      <div class="section-heading" id="education_heading">Education</div><div id="education_section" aria-labelledby="education_heading"></div>
      <a href="#" id="add_education">+ Add another education</a>
      <div class="section-heading" id="employment_heading">Employment</div><div id="employment_section" aria-labelledby="employment_heading"></div>
      <a href="#" id="add_employment">+ Add another employment</a>
      <label for="sponsor">Will you require sponsorship?</label><input id="sponsor">
      <button type="submit">Submit application</button></form>`;
    const counts = { education: 0, employment: 0 };
    const draw = (kind) => { document.getElementById(`${kind}_section`).insertAdjacentHTML('beforeend', block(kind, counts[kind])); counts[kind] += 1; };
    draw('education'); draw('employment');
    window.addPresses = 0;
    for (const kind of ['education', 'employment']) {
      document.getElementById(`add_${kind}`).addEventListener('click', (event) => {
        event.preventDefault();
        window.addPresses += 1;
        setTimeout(() => draw(kind), 300);
      });
    }
    return true;
  )JS");
  const json result = expandEntries(page, 2, 2);
  EXPECT_FALSE(result.contains("blocked")) << result.dump(1);
  EXPECT_EQ(page.run("return [document.querySelectorAll('.employment').length, document.querySelectorAll('.education').length];"),
            json::array({2, 2}))
      << result.dump(1);
  EXPECT_EQ(result.at("met"), json::array({"workExperience", "education"})) << result.dump(1);
  EXPECT_EQ(page.run("return window.addPresses;"), 2);
}

// The newer job board written outside the project: its Employment section's "+ Add another" draws
// the next block some 300-600 ms later; its Education section holds the one school asked.
TEST(ResumeEntryExpansion, TheJobBoardsAddAnotherEmployment) {
  ScriptPage page;
  page.open("job-boards.greenhouse.io/copperline/jobs/4419305007");
  // The board draws its form a moment after load: waited for by frames, until it shows.
  ASSERT_EQ(page.run("for (let frame = 0; !document.getElementById('add-employment') && frame < 1200; frame++) {"
                     "  await new Promise((resolve) => requestAnimationFrame(resolve)); }"
                     "return !!document.getElementById('add-employment');"),
            true);
  const json result = expandEntries(page, 2, 1);
  EXPECT_FALSE(result.contains("blocked")) << result.dump(1);
  EXPECT_EQ(result.at("created"), 1) << result.dump(1);
  EXPECT_EQ(page.run("return document.querySelectorAll('.employment--form').length;"), 2);
  EXPECT_EQ(page.run("return !!document.getElementById('company-name-1');"), true);
  EXPECT_EQ(result.at("met"), json::array({"workExperience", "education"})) << result.dump(1);
}

}  // namespace
}  // namespace tavix::scripts::testing
