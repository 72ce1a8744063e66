// The Workday prompt probes on small pages: which list the career-source probe reads as the source
// prompt, and which entry's prompt the skill probe is handed.
#include <gtest/gtest.h>

#include "scripts/script_page.h"
#include "scripts/workday_widgets.h"

namespace tavix::scripts::testing {
namespace {

// Another picker's list still open while the source is asked (a State picker's, in a layer at the
// end of the body) is that picker's: the probe never reads its rows as the source's catalog, and
// asks for its own prompt to be opened instead.
TEST(WorkdayCareerSource, AListAnotherPickerNamesAsItsOwnIsNeverTheSourcePrompt) {
  ScriptPage page;
  page.open("acme.wd5.myworkdayjobs.com/blank.html");
  page.run(R"JS(
    document.body.innerHTML = `
      <div data-automation-id="formField-source"><label for="source">How Did You Hear About Us?</label>
        <div data-automation-id="multiselectInputContainer"><ul data-automation-id="selectedItemList"></ul>
          <input id="source" type="text" data-automation-id="searchBox" role="combobox" data-vorn-apply-field="f-source"></div></div>
      <div data-automation-id="formField-state"><label id="state-label">State</label>
        <button type="button" id="state" aria-haspopup="listbox" aria-expanded="true" aria-controls="state-list"
                aria-labelledby="state-label">Select One</button></div>
      <div data-automation-id="activeListContainer"><ul role="listbox" id="state-list">
        <li role="option">AL - Alabama</li><li role="option">NC - North Carolina</li></ul></div>`;
    return true;
  )JS");
  const json arguments = {{"fieldID", "f-source"},
                          {"approvedChoiceLabel", "Company Website"},
                          {"employerName", "Acme"},
                          {"allowExactApprovedSource", true},
                          {"awaiting", ""},
                          {"settle", 0}};
  json prepare = arguments;
  prepare["operation"] = "prepare";
  const json first = page.run(workdayCareerSourceScript(), prepare);
  EXPECT_EQ(first.value("kind", ""), "keyboard-open") << first.dump();
  json observe = arguments;
  observe["operation"] = "observe";
  const json second = page.run(workdayCareerSourceScript(), observe);
  EXPECT_EQ(second.value("kind", ""), "open") << second.dump();
  EXPECT_FALSE(second.value("unavailable", false)) << second.dump();
}

// A source prompt of several levels that draws its leaves with checkboxes and its categories
// without (the prompt stays open while picking): the category the leaves do not mark is looked
// into, and a website leaf ticked beside its pill is the source chosen, its prompt closed with
// Escape as a person closes it.
TEST(WorkdayCareerSource, APromptWhoseLeavesCarryCheckboxesIsReadByItsLevels) {
  const auto draw = [](ScriptPage& page, const char* rows, const char* pills) {
    page.run(R"JS(
      document.body.innerHTML = `
        <div data-automation-id="formField-source"><label for="source">How Did You Hear About Us?</label>
          <div data-automation-id="multiselectInputContainer"><span data-automation-id="selectedItemList">${pills}</span>
            <input id="source" type="text" data-automation-id="searchBox" role="combobox" aria-expanded="true"
                   aria-controls="source-listbox" data-vorn-apply-field="f-source"></div></div>
        <div data-automation-widget="wd-popup"><ul role="listbox" id="source-listbox" aria-multiselectable="true">${rows}</ul></div>`;
      return true;
    )JS",
             {{"rows", rows}, {"pills", pills}});
  };
  const json arguments = {{"fieldID", "f-source"},      {"approvedChoiceLabel", "Company Website"},
                          {"employerName", "Saltmarsh"}, {"allowExactApprovedSource", true},
                          {"awaiting", ""},              {"settle", 0}};
  auto run = [&](ScriptPage& page, const char* operation) {
    json call = arguments;
    call["operation"] = operation;
    return page.run(workdayCareerSourceScript(), call);
  };
  const auto leaf = [](const std::string& name, bool checked) {
    return "<li role=\"option\" data-automation-id=\"promptOption\" data-automation-label=\"" + name +
           "\"><input type=\"checkbox\" tabindex=\"-1\"" + (checked ? " checked" : "") + ">" + name + "</li>";
  };
  const auto category = [](const std::string& name) {
    return "<li role=\"option\" data-automation-id=\"promptOption\" data-automation-label=\"" + name + "\">" + name + "</li>";
  };
  {
    ScriptPage page;
    page.open("saltmarsh.wd108.myworkdayjobs.com/blank.html");
    const std::string rows = category("Advertisement") + leaf("Employee Referral", false) + category("Online") +
                             leaf("Recruiter Contacted Me", false);
    draw(page, rows.c_str(), "");
    run(page, "prepare");
    // The catalog has been shown long enough to be read as it is.
    page.run("window.__tavixCareerPicker.catalogSeenAt = 0; return true;");
    const json first = run(page, "observe");
    EXPECT_EQ(first.value("kind", ""), "explore") << first.dump();
    EXPECT_TRUE(first.contains("point")) << first.dump();
    EXPECT_FALSE(first.value("unavailable", false)) << first.dump();
  }
  {
    ScriptPage page;
    page.open("saltmarsh.wd108.myworkdayjobs.com/blank.html");
    const std::string rows = leaf("Company Website", true) + leaf("Glassdoor", false) + leaf("LinkedIn", false);
    draw(page, rows.c_str(),
         "<span data-automation-id=\"selectedItem\" title=\"Company Website\">Company Website</span>");
    const json chosen = run(page, "prepare");
    EXPECT_TRUE(chosen.value("committed", false)) << chosen.dump();
    EXPECT_EQ(chosen.value("close", ""), "escape") << chosen.dump();
  }
}

// Entries drawn from one template share their prompts' ids: the skill probe, handed the second
// school's Field of Study by its scan tag and the id both schools' prompts carry, works on the
// second school's prompt, as it does on the first's.
TEST(WorkdaySkillPrompt, AnEntrysPromptIsTheOneItsScanTagNamesThoughEveryEntryRepeatsItsId) {
  ScriptPage page;
  page.open("acme.wd5.myworkdayjobs.com/blank.html");
  page.run(R"JS(
    const school = (n) => `
      <div role="group" aria-label="Education ${n}">
        <div data-automation-id="formField-field-of-study"><label for="field-of-study">Field of Study</label>
          <div data-automation-id="multiselectInputContainer"><ul data-automation-id="selectedItemList"></ul>
            <input id="field-of-study" type="text" data-automation-id="searchBox" data-vorn-apply-field="f-study-${n}"></div></div>
      </div>`;
    document.body.innerHTML = `<form>${school(1)}${school(2)}</form>`;
    window.__tavixScannedFieldIdentities = new Map(
      [...document.querySelectorAll("[data-vorn-apply-field]")].map((element) => [
        element.getAttribute("data-vorn-apply-field"), { element, valid: () => true }]));
    return true;
  )JS");
  for (const char* fieldID : {"f-study-1", "f-study-2"}) {
    const json answer = page.run(workdaySkillPromptScript(), {{"operation", "guard-source"},
                                                               {"domID", "field-of-study"},
                                                               {"fieldID", fieldID},
                                                               {"fieldLabel", "Field of Study"},
                                                               {"value", "Mathematics"},
                                                               {"pickerLease", "lease"},
                                                               {"attemptID", "attempt"},
                                                               {"actualQuery", "Mathematics"},
                                                               {"expectedSourceIdentity", ""},
                                                               {"expectedOwnerIdentity", ""},
                                                               {"expectedURL", ""},
                                                               {"expectedRowIdentity", ""},
                                                               {"until", ""},
                                                               {"waitLimit", 0},
                                                               {"keyUpsAtLeast", 0},
                                                               {"mouseUpsAtLeast", 0}});
    EXPECT_EQ(answer, json({{"valid", true}})) << fieldID;
  }
}

}  // namespace
}  // namespace tavix::scripts::testing
