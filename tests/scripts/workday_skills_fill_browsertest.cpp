// The Workday skills fragment of the fill script on a fixture skills picker that searches on Enter
// and commits tokens: exact matches only, aliases, tokens already present, and other sites.
#include <gtest/gtest.h>

#include <string>

#include "scripts/application_dom.h"
#include "scripts/fill_fragments.h"
#include "scripts/agent_page_support.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kSkillsPage =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/fill-skills.html";

// The fill-script helpers the fragment relies on, reduced to what this picker needs.
constexpr const char* kFillPrelude = R"JS(
const normalized = (value) => String(value ?? '').replace(/[‘’]/g, "'").replace(/[“”]/g, '"').replace(/[–—]/g, '-')
  .replace(/\s+/g, ' ').trim().toLowerCase();
const checkFill = () => {};
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const resolveField = (item) => document.getElementById(item.id);
const canFill = (element) => element.isConnected && dom.visible(element) && !element.disabled && !element.readOnly;
const openCombobox = (element) => { element.focus(); element.setAttribute('aria-expanded', 'true'); };
const closeCombobox = (element) => { element.setAttribute('aria-expanded', 'false'); };
const comboboxOptions = () => Array.from(document.querySelectorAll('#skills-list:not([hidden]) [role=option]'));
const setNativeValue = (element, value) => Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(element, value);
const dispatchMouseSequence = (element) => {
  for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup']) element.dispatchEvent(new MouseEvent(type, { bubbles: true }));
  element.click();
};
)JS";

json fillSkills(ScriptPage& page, const std::string& value) {
  return page.run(portalSearchGuardScript() + kFillPrelude + workdaySkillsFillScript() + "\nreturn await fillWorkdaySkills(item);",
                  {{"item", {{"id", "skills-input"}, {"label", "Skills"}, {"type", "workday-skills"}, {"value", value}}}},
                  std::chrono::seconds(30));
}
json tokens(ScriptPage& page) {
  return page.run("return Array.from(document.querySelectorAll('[data-automation-id=selectedItem]')).map((t) => t.textContent);");
}

TEST(WorkdaySkillsFill, SelectsExactMatchesAndCountsTheRestUnavailable) {
  ScriptPage page;
  page.open(kSkillsPage);
  // Kotlin is not offered; Scala has two options differing only by a bracketed kind: nothing is pressed.
  EXPECT_EQ(fillSkills(page, "Python; SQL\nKotlin; Scala"), json({{"requested", 4}, {"selected", 2}, {"unavailable", 2}}));
  EXPECT_EQ(tokens(page), json::array({"Python", "SQL"}));
  EXPECT_EQ(page.run("return [document.getElementById('skills-input').value, window.formSubmits];"), json::array({"", 0}));
}

TEST(WorkdaySkillsFill, AliasesAndTokensAlreadyShown) {
  ScriptPage page;
  page.open(kSkillsPage);
  page.run("window.addToken('React.js');");
  // "golang" selects Go; "go" is then already a token; "reactjs" is the React.js token.
  EXPECT_EQ(fillSkills(page, "golang\ngo\nreactjs"), json({{"requested", 3}, {"selected", 3}, {"unavailable", 0}}));
  EXPECT_EQ(tokens(page), json::array({"React.js", "Go"}));
  EXPECT_EQ(page.run("return window.searches;"), json::array({"golang"}));
}

// A catalogue entry naming the skill two ways ("Kubernetes (K8s)") is the résumé's "Kubernetes",
// and its token then holds the skill asked again as "k8s".
TEST(WorkdaySkillsFill, AnEntryNamingTheSkillTwoWaysIsIt) {
  ScriptPage page;
  page.open(kSkillsPage);
  EXPECT_EQ(fillSkills(page, "Kubernetes\nk8s"), json({{"requested", 2}, {"selected", 2}, {"unavailable", 0}}));
  EXPECT_EQ(tokens(page), json::array({"Kubernetes (K8s)"}));
}

TEST(WorkdaySkillsFill, EverySkillUnavailableOffWorkday) {
  ScriptPage page;
  page.open(kElsewhere);
  page.run("document.body.insertAdjacentHTML('beforeend', '<input id=skills-input>');");
  EXPECT_EQ(fillSkills(page, "Python; SQL"), json({{"requested", 2}, {"selected", 0}, {"unavailable", 2}}));
}

}  // namespace
}  // namespace tavix::scripts::testing
