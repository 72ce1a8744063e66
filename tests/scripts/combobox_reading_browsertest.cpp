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

// A list that fetches its choices when it opens shows a row of its own meanwhile, and one that
// finds none says so in a row: such rows are never options, and a list still loading is read once it
// has drawn its choices (here 1.5 s after opening, longer than a reading's quiet rounds), whether it
// is marked busy or only shows its loading row, as a ZIP or city picker draws them.
TEST(ComboboxReading, AListStillLoadingIsReadOnceLoadedAndItsOwnRowsNeverCount) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    const lists = [
      // id, label, the row shown while loading, whether the list is marked busy, the choices drawn
      ["busy", "ZIP Code", '<li class="loading">Loading...</li>', true, ["87501", "87505"]],
      ["notice", "City", '<li role="option">Searching\u2026</li>', false, ["Santa Fe", "Taos"]],
      ["spinner", "County", '<li role="option" aria-busy="true">Please wait</li>', false, ["Santa Fe County"]],
      ["none", "Postal code", '<li class="loading">Loading\u2026</li>', true, []],
      // A list that answers at once that it found nothing, in rows that look like options.
      ["empty", "Office", '<li role="option">No results found</li><li role="option">No matches.</li>', false, null],
    ];
    document.getElementById("root").innerHTML = lists
      .map(([id, label]) => `<label for="${id}">${label}</label>
        <input id="${id}" name="${id}" role="combobox" readonly aria-expanded="false" aria-controls="${id}-list">
        <ul id="${id}-list" role="listbox" hidden></ul>`)
      .join("");
    for (const [id, , loadingRow, busy, choices] of lists) {
      const input = document.getElementById(id);
      const list = document.getElementById(`${id}-list`);
      let token = 0;
      input.addEventListener("mousedown", () => {
        const mine = ++token;
        input.setAttribute("aria-expanded", "true");
        list.hidden = false;
        if (busy) list.setAttribute("aria-busy", "true");
        list.innerHTML = loadingRow;
        if (!choices) return;
        setTimeout(() => {
          if (mine !== token) return;
          list.removeAttribute("aria-busy");
          list.innerHTML = choices.length
            ? choices.map((choice) => `<li role="option">${choice}</li>`).join("")
            : '<li class="empty">No results found</li>';
        }, 1500);
      });
      input.addEventListener("keydown", (event) => {
        if (event.key !== "Escape") return;
        token += 1;
        input.setAttribute("aria-expanded", "false");
        list.hidden = true;
      });
    }
    return true;
  )JS");
  // The scan tags the pickers; the choices of each are then read as the questions popup reads them.
  const json fields = page.scan({{"eagerOptionDiscovery", false}});
  ASSERT_EQ(fields.size(), 5u) << fields.dump(1);
  json ids = json::array();
  for (const auto& field : fields) ids.push_back(field.at("id"));
  const json discovered = page.scan({{"optionFieldIDs", ids}});
  ASSERT_EQ(discovered.size(), 5u) << discovered.dump(1);
  const std::pair<const char*, json> expected[] = {
      {"ZIP Code", json({"87501", "87505"})},
      {"City", json({"Santa Fe", "Taos"})},
      {"County", json({"Santa Fe County"})},
      {"Postal code", json::array()},
      {"Office", json::array()},
  };
  for (std::size_t i = 0; i < discovered.size(); ++i) {
    json labels = json::array();
    for (const auto& option : discovered[i].at("options")) labels.push_back(option.at("label"));
    EXPECT_EQ(fields[i].at("label"), expected[i].first);
    EXPECT_EQ(discovered[i].at("id"), fields[i].at("id"));
    EXPECT_EQ(labels, expected[i].second) << fields[i].at("label");
  }
}

// Reading a list's options leaves it closed, as it was found, whichever way the page closes it: many
// lists ignore Escape and close only when their button is pressed again or the page is pressed
// elsewhere. A list left open covers the form, and the next press on its button closes it instead of
// opening it, so a choice made later (by the run or by the applicant) does not take.
TEST(ComboboxReading, AListReadIsLeftClosedWhateverClosesIt) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run(R"JS(
    // id, label, what closes its list: Escape, its button pressed again, or a press elsewhere
    const pickers = [["escaped", "Shift", "escape"], ["toggled", "Phone Device Type", "button"], ["outside", "Office", "outside"]];
    document.getElementById("root").innerHTML = pickers
      .map(([id, label, closes]) => closes === "button"
        ? `<label id="${id}-label">${label}</label>
           <button type="button" id="${id}" aria-haspopup="listbox" aria-expanded="false" aria-labelledby="${id}-label">Select One</button>`
        : `<label for="${id}">${label}</label>
           <input id="${id}" name="${id}" role="combobox" aria-expanded="false" aria-controls="${id}-list">
           <ul id="${id}-list" role="listbox" hidden></ul>`)
      .join("");
    for (const [id, , closes] of pickers) {
      const control = document.getElementById(id);
      let list = null;
      const close = () => {
        if (!list) return;
        // The button's list is a layer of its own at the end of the body; an input's stays, hidden.
        if (closes === "button") list.remove();
        else list.hidden = true;
        list = null;
        control.setAttribute("aria-expanded", "false");
      };
      const show = () => {
        list = document.getElementById(`${id}-list`) || document.createElement("ul");
        list.setAttribute("role", "listbox");
        list.innerHTML = ["Home", "Mobile", "Work"].map((choice) => `<li role="option">${choice}</li>`).join("");
        list.hidden = false;
        if (!list.isConnected) document.body.appendChild(list);
        control.setAttribute("aria-expanded", "true");
      };
      if (closes === "button") control.addEventListener("click", () => (list ? close() : show()));
      else control.addEventListener("mousedown", () => list || show());
      if (closes === "escape") control.addEventListener("keydown", (event) => event.key === "Escape" && close());
      if (closes === "outside") {
        document.addEventListener("mousedown", (event) => list && event.target !== control && !list.contains(event.target) && close(), true);
      }
    }
    return true;
  )JS");
  const json fields = page.scan();
  ASSERT_EQ(fields.size(), 3u) << fields.dump(1);
  for (const auto& field : fields) {
    json labels = json::array();
    for (const auto& option : field.at("options")) labels.push_back(option.at("label"));
    EXPECT_EQ(labels, json({"Home", "Mobile", "Work"})) << field.at("label");
  }
  EXPECT_EQ(page.run(R"JS(
    return {
      expanded: [...document.querySelectorAll('[aria-expanded="true"]')].map((control) => control.id),
      lists: [...document.querySelectorAll('[role="listbox"]')].filter((list) => !list.hidden).length,
    };
  )JS"),
            json({{"expanded", json::array()}, {"lists", 0}}));
}

}  // namespace
}  // namespace tavix::scripts::testing
