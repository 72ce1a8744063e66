// How the scanner reads the options of custom comboboxes.
#include <gtest/gtest.h>

#include "scripts/script_page.h"

namespace tavix::scripts::testing {
namespace {

TEST(ComboboxReading, ListsAreReadOnlyWhereThePickerPointsAndPlaceholdersNeverCount) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    document.getElementById("root").innerHTML = `
      <label for="live">Preferred location</label>
      <input id="live" name="live" role="combobox" aria-expanded="true" aria-controls="live-list"
             onmousedown="window.__liveClicks = (window.__liveClicks || 0) + 1">
      <ul id="live-list" role="listbox"><li role="option">Austin, TX</li><li role="option">Boston, MA</li></ul>

      <label for="school">School</label>
      <input id="school" name="school" role="combobox" aria-expanded="false" aria-controls="results">
      <table id="results"><tr><td>Example State University</td></tr>
        <tr><td><table><tr><td>Example Institute of Technology</td></tr></table></td></tr></table>
      <table id="unrelated"><tr><td>Quarterly results</td></tr></table>

      <label for="empty">Hiring manager</label>
      <input id="empty" name="empty" role="combobox" aria-expanded="false" aria-controls="empty-list">
      <div id="empty-list" role="listbox"><div role="option">No results</div><div role="option">No matches.</div></div>`;
    return true;
  )JS");
  const json fields = page.scan();
  ASSERT_EQ(fields.size(), 3u) << fields.dump(1);
  auto labels = [](const json& field) {
    json result = json::array();
    for (const auto& option : field.at("options")) result.push_back(option.at("label"));
    return result;
  };
  // An expanded picker (the user's live search) is read as it is and not clicked.
  EXPECT_EQ(labels(fields[0]), json({"Austin, TX", "Boston, MA"}));
  EXPECT_TRUE(page.run("return window.__liveClicks ?? 0;") == 0);
  // A results table named by aria-controls gives its leaf cells; other tables are never read.
  EXPECT_EQ(labels(fields[1]), json({"Example State University", "Example Institute of Technology"}));
  // Placeholder rows are not options, and an empty reading is not cached.
  EXPECT_TRUE(fields[2].at("options").empty());
  EXPECT_EQ(page.run(R"JS(
    const cache = window.__vornApplyComboboxOptionCache;
    const key = (id) => document.getElementById(id).getAttribute("data-vorn-apply-option-cache-key");
    return [cache.has(key("empty")), cache.get(key("school"))?.length ?? 0, key("school").startsWith(location.href.toLowerCase() + "\u0000")];
  )JS"),
            json({false, 2, true}));
}


// A popup is read in rounds until it stays the same; rounds in which the page did not change are not
// read again. Each of these popups changes after it opened, in a way a round must see: options
// added by the page's timer, an option that a delayed transition gives its height (no change of the DOM), an
// hidden option uncovered.
TEST(ComboboxReading, OptionsThatArriveAfterThePopupOpenedAreRead) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    document.getElementById("root").innerHTML = `
      <style>
        .list { visibility: hidden; }
        .list.open { visibility: visible; }
        .late { height: 0; overflow: hidden; }
        .open .late { height: 20px; transition: height 100ms linear 300ms; }
      </style>
      <label for="added">Office</label>
      <input id="added" name="added" role="combobox" aria-expanded="false" aria-controls="added-list">
      <ul id="added-list" class="list" role="listbox"><li role="option">Austin</li></ul>
      <label for="shown">Team</label>
      <input id="shown" name="shown" role="combobox" aria-expanded="false" aria-controls="shown-list">
      <ul id="shown-list" class="list" role="listbox"><li role="option">Design</li><li role="option" class="late">Research</li></ul>
      <label for="uncovered">Shift</label>
      <input id="uncovered" name="uncovered" role="combobox" aria-expanded="false" aria-controls="uncovered-list">
      <ul id="uncovered-list" class="list" role="listbox"><li role="option">Day</li><li role="option" hidden>Night</li></ul>`;
    const later = {
      added: (list) => list.insertAdjacentHTML("beforeend", '<li role="option">Boston</li>'),
      shown: () => {},
      uncovered: (list) => list.lastElementChild.removeAttribute("hidden"),
    };
    for (const [id, change] of Object.entries(later)) {
      const input = document.getElementById(id);
      const list = document.getElementById(`${id}-list`);
      input.addEventListener("mousedown", () => {
        input.setAttribute("aria-expanded", "true");
        list.classList.add("open");
        setTimeout(() => change(list), 300);
      });
      input.addEventListener("keydown", (event) => {
        if (event.key !== "Escape") return;
        input.setAttribute("aria-expanded", "false");
        list.classList.remove("open");
      });
    }
    return true;
  )JS");
  const json fields = page.scan();
  ASSERT_EQ(fields.size(), 3u) << fields.dump(1);
  const std::pair<const char*, json> expected[] = {
      {"Office", json({"Austin", "Boston"})},
      {"Team", json({"Design", "Research"})},
      {"Shift", json({"Day", "Night"})},
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    json labels = json::array();
    for (const auto& option : fields[i].at("options")) labels.push_back(option.at("label"));
    EXPECT_EQ(fields[i].at("label"), expected[i].first);
    EXPECT_EQ(labels, expected[i].second) << fields[i].at("label");
  }
}

}  // namespace
}  // namespace tavix::scripts::testing
