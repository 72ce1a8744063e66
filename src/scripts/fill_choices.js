// --- Fill script: native selects and comboboxes -----------------------------------------------
//
// A choice is made only when exactly one option carries the answer (the desired set: the answer,
// its country or state aliases, a degree title, a résumé month, the planned option's label and
// value). Comboboxes are opened, searched, scrolled and clicked as a person would, and the choice
// counts only when the page shows it committed. Uses the writes, the degree and referral rules and
// the result helpers of the fill script.
/* global itemLabel, fail, directLabel, counted, workdayHost, heldPage, answerKey,
   dispatchMouseSequence, wait, degreeChoice, normalized, referralChoice, attributeSelector,
   itemId, elementMatches, canFill, workdayTokenTexts, referralLabel, employerWebsiteChoice,
   pointAt, checkFill, untilFillPage, inspectStage, COMPANY_WEBSITE, setNativeValue, withoutSubmission,
   committedWorkdayToken, ashbyHost, degreeOf, careerSourceQuestion, degreeCaptionMatches,
   careerToken, equivalentDegreeTitle, shortDegreeMatch, deferringChoices, awaitOtherChoices, fillTally,
   restoreTally, choiceDiagnostics */
/* exported fillSelect, fillCombobox, severalChoicePicks, fillTokenList */

const OPTION_CANDIDATES =
  '[role="option"], [data-automation-id="promptOption"], [data-automation-id="promptLeafNode"], li, [data-value], .basic-typeahead__selectable, spl-select-option';
const CLICK_TARGETS =
  '.basic-typeahead__selectable, [role="option"], [role="gridcell"], [role="cell"], td, button, li, spl-select-option';
// The question of a place the applicant lives in, however the site words it: "City", "Location",
// "Town or City", "City / Town", "Place of residence", "City of residence", "Hometown".
const LOCATION_PROMPT =
  /^(?:(?:what is|enter|select|provide)\s+)?(?:your\s+)?(?:(?:current|home)\s+)?(?:location(?:\s*\(city\))?|(?:city|town)(?:\s*(?:or|\/)\s*(?:city|town))?(?:\s+of\s+residence)?|place\s+of\s+residence|residence|hometown)[\s?*:✱]*$/i;
// The rows of suggestion lists that sites draw without ARIA roles, by the markup of the widgets that
// draw them: a places autocomplete's rows at the end of the page (".pac-item"), typeahead.js's
// ".tt-suggestion", jQuery UI's autocomplete menu items, the ".autocomplete-suggestion" rows of
// jQuery autocomplete plugins, and ".basic-typeahead__selectable".
const SUGGESTION_ROWS =
  ".pac-item, .tt-suggestion, .ui-autocomplete .ui-menu-item, .autocomplete-suggestion, .basic-typeahead__selectable";
const MONTH_NAMES = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];
const DIAL_CODES = /\+\d{1,4}(?!\d)/g;
const dialCodes = (text) => String(text ?? "").match(DIAL_CODES) || [];
// The codes an option of a phone's country list dials, by its caption or its data-dial-code.
function optionDialCodes(option) {
  if (!option) return [];
  const dial = option.getAttribute("data-dial-code");
  return [...dialCodes(optionCaption(option)), ...(dial ? [`+${dial.replace(/^\+/, "")}`] : [])];
}
const now = () => performance.now();

// --- Native select ----------------------------------------------------------------------------

// The options of a list of several choices that a planned answer of several lines chooses: each
// line fitted to the list's options by the answer fitting's table ("Go" for "Go (Golang)"); a line
// no option is, or that two options are alike, chooses none.
function severalChoicePicks(control, value) {
  const choosable = [...control.options].filter(
    (entry) => !entry.disabled && (entry.value !== "" || entry.text.trim() !== "") && !dom.closest(entry, "optgroup[disabled]"),
  );
  const captions = choosable.map((entry) => ({ label: entry.label || entry.text, value: entry.value }));
  const picks = new Set();
  for (const line of String(value ?? "").split("\n")) {
    if (!line.trim()) continue;
    const at = dom.fitChoice(line.trim(), captions);
    if (at >= 0) picks.add(choosable[at]);
  }
  return picks;
}

// Selects the option of the answer (each option a line of it chooses, in a list of several
// choices); false when the item has ended here.
function fillSelect(control, item, value) {
  const label = itemLabel(item);
  if (control.multiple) {
    const picks = severalChoicePicks(control, value);
    if (!picks.size) {
      fail(label || directLabel(control) || "Choices");
      return false;
    }
    for (const entry of control.options) entry.selected = picks.has(entry);
    return true;
  }
  // A planned option's own value ("country-3") names that option, whatever its caption says.
  const named = value !== "" ? [...control.options].filter((entry) => entry.value === value) : [];
  const aliases = named.length ? [] : dom.residenceCountryAliases(item.label, value);
  let option = null;
  if (named.length) {
    option = named.length === 1 ? named[0] : null;
  } else if (aliases.length) {
    // "United States" and "United States of America" side by side are two answers, not one.
    const candidates = [...control.options].filter(
      (entry) =>
        !dom.closest(entry, '[disabled],[hidden],[aria-disabled="true"],[aria-hidden="true"]') &&
        dom
          .residenceCountryAliases(item.label, entry.label || entry.text)
          .some((alias) => aliases.includes(alias)),
    );
    option = candidates.length === 1 ? candidates[0] : null;
  } else if (item.type === "phone-country-code") {
    const wanted = value.toLowerCase();
    option =
      [...control.options].find(
        (entry) => entry.value.toLowerCase() === wanted || entry.text.trim().toLowerCase() === wanted,
      ) ||
      [...control.options].find((entry) => dialCodes(entry.text).includes(value.trim())) ||
      null;
    if (!option && !dialCodes(value).length) {
      // A country for the phone's code, as the list writes it ("United States (+1)").
      const at = dom.fitChoice(value, [...control.options].map((entry) => ({ label: entry.text, value: entry.value })));
      option = at >= 0 ? control.options[at] : null;
    }
  } else {
    // The option the answer is, by the answer fitting's table ("January" for "01", "Bachelor's
    // Degree" for "B.S. Computer Science"); a caption nobody can choose takes no answer.
    const choosable = [...control.options].filter((entry) => entry.value !== "" || entry.text.trim() !== "");
    const at = dom.fitChoice(
      value,
      choosable.map((entry) => ({ label: entry.label || entry.text, value: entry.value })),
    );
    option = at >= 0 ? choosable[at] : null;
  }
  if (!option || option.disabled || (option.parentElement?.tagName === "OPTGROUP" && option.parentElement.disabled)) {
    fail(label || directLabel(control) || "Dropdown");
    return false;
  }
  if (aliases.length && dom.chosenOptions(control)[0] === option) {
    if (control.getAttribute("aria-invalid") !== "true" && !dom.nativeInvalid(control)) counted();
    else fail(label || "Country");
    return false;
  }
  control.selectedIndex = option.index;
  return true;
}

// --- Popups and options -----------------------------------------------------------------------

// The field of a box without ARIA whose suggestions are drawn in it, by the box.
const suggestionScopes = new WeakMap();


function visibleSearchBoxes(root) {
  return dom.all(root, 'input[data-automation-id="searchBox"]').filter((input) => dom.visible(input));
}

// Workday's mounted multi-select prompt, or null: exactly one visible search box identifies it.
function workdayPrompt() {
  if (!workdayHost) return null;
  const inputs = [];
  for (const prompt of dom.all(document, '[data-automation-id="responsiveMonikerPrompt"]')) {
    for (const input of visibleSearchBoxes(prompt)) if (!inputs.includes(input)) inputs.push(input);
  }
  if (inputs.length !== 1) return null;
  const root =
    dom.closest(inputs[0], '[role="dialog"]') || dom.closest(inputs[0], '[data-automation-id="responsiveMonikerPrompt"]');
  let node = root;
  for (let level = 0; node && level <= 6; level += 1, node = dom.parent(node)) {
    if (node === document.body || node.tagName === "FORM") break;
    if (visibleSearchBoxes(node).length !== 1) break;
    const done = dom
      .all(node, "button")
      .some((button) => dom.visible(button) && dom.text(button).trim().toLowerCase() === "done");
    if (done) return node;
  }
  return root;
}

function splitIds(value) {
  return String(value || "")
    .split(/\s+/)
    .filter((id) => id);
}

function comboboxRoots(control) {
  const focused = activeWorkdayChoiceRoot(control);
  if (focused) return [focused];
  const roots = [];
  const owners = [control];
  const owning = dom.closest(dom.parent(control), "[aria-controls],[aria-owns]");
  if (owning) owners.push(owning);
  owners.push(...dom.all(control, "[aria-controls],[aria-owns]"));
  for (const owner of owners) {
    for (const id of [...splitIds(owner.getAttribute("aria-controls")), ...splitIds(owner.getAttribute("aria-owns"))]) {
      const root = dom.byId(id, control);
      if (root && !roots.includes(root)) roots.push(root);
    }
  }
  if (!roots.length && !isExpandedWorkdayChoice(control)) {
    for (const list of dom.all(document, '[role="listbox"]')) {
      if (dom.visible(list) && !dom.closest(list, '[data-automation-id="selectedItemList"]')) roots.push(list);
    }
  }
  const prompt = workdayPrompt();
  if (prompt && !roots.includes(prompt)) roots.push(prompt);
  return roots;
}

// The options a picker offers: read once per state of the page (its DOM and the focused element, on
// which a Workday list's root depends), since the procedure asks again before and after pointing at
// the option while nothing has changed.
function comboboxOptions(control) {
  return heldPage.remember(answerKey(control, "options"), document.activeElement, () => readComboboxOptions(control)).slice();
}

function readComboboxOptions(control) {
  const found = [];
  const add = (node) => {
    const option = node.tagName === "SPL-SELECT-OPTION" ? dom.one(node, '[role="option"]') || node : node;
    if (!found.includes(option)) found.push(option);
  };
  for (const root of comboboxRoots(control)) {
    if (root.getAttribute("role") === "option") add(root);
    for (const node of dom.all(root, OPTION_CANDIDATES)) add(node);
  }
  for (const cell of dom.pickerGridCells(control)) add(cell);
  // A lookup drawn without ARIA lists its suggestions in its own field.
  const scope = suggestionScopes.get(control);
  if (scope) for (const node of dom.all(scope, "li,[data-value]")) add(node);
  for (const node of dom.all(document, SUGGESTION_ROWS)) add(node);
  if (!found.length && !isExpandedWorkdayChoice(control)) {
    for (const node of dom.all(document, '[role="option"],[data-automation-id="promptOption"]')) add(node);
  }
  return found.filter((option) => choiceIsActionable(option, control) && !dom.listNotice(dom.choiceText(option)));
}

// A suggestion row drawn as pieces side by side, its text only in its child elements ("Raleigh" and
// "NC, USA" of a places row, spaced by the page's style alone): its pieces, apart as the page shows
// them, in the one caption "Raleigh, NC, USA".
function suggestionCaption(row) {
  const own = [...row.childNodes].some((node) => node.nodeType === 3 && node.textContent.trim() !== "");
  const pieces = [...row.children].map((child) => dom.choiceText(child)).filter((piece) => piece !== "");
  return !own && pieces.length > 1 ? pieces.join(", ") : dom.choiceText(row);
}

// The caption an option shows; inside the Workday prompt its automation label comes first.
function optionCaption(option) {
  const prompt = workdayPrompt();
  if (prompt && dom.contains(prompt, option)) {
    const raw =
      option.getAttribute("data-automation-label") || option.getAttribute("aria-label") || dom.choiceText(option);
    return String(raw)
      .replace(/\s+(?:not checked|checked|not selected|selected)$/i, "")
      .trim();
  }
  return elementMatches(option, SUGGESTION_ROWS) ? suggestionCaption(option) : dom.choiceText(option);
}

// The input of a combobox control: the control itself, else its first inner text input.
function comboboxInput(control) {
  if (control.tagName === "INPUT" || control.tagName === "TEXTAREA") return control;
  return dom.one(control, 'input[role="combobox"], input:not([type="hidden"]), textarea');
}

// The box a search is typed into, or null for a picker that takes no typing (a read-only input,
// a button or an element that only opens its list).
function typeableInput(control) {
  const input = comboboxInput(control);
  return input && !input.readOnly && !input.disabled ? input : null;
}

// Whether a popup the picker opened is still loading its options: a list the page marks busy, or
// an opened picker that lists nothing yet.
function optionsLoading(control) {
  const roots = comboboxRoots(control);
  if (roots.some((root) => root.getAttribute("aria-busy") === "true" || dom.one(root, '[aria-busy="true"]'))) return true;
  const expanded = control.getAttribute("aria-expanded") === "true" || roots.length > 0;
  return expanded && comboboxOptions(control).length === 0;
}

// The options of a picker whose list loads once it opens: waits on the page for them (or for the
// list to say it has none) up to a few seconds; the matching option, or null.
async function optionOnceLoaded(state) {
  const deadline = now() + 5000;
  while (optionsLoading(state.control) && now() < deadline) await wait(100);
  return findMatchingOption(state);
}

async function openCombobox(control) {
  try {
    control.scrollIntoView({ block: "nearest", inline: "nearest" });
  } catch (_) {
    // Scrolling is a courtesy.
  }
  const input = comboboxInput(control);
  try {
    input?.focus({ preventScroll: true });
  } catch (_) {
    // A component may refuse focus; the press below still opens it.
  }
  const opener =
    dom.closest(control, '[class*="select__control"]') || dom.closest(control, '[aria-haspopup="listbox"]') || control;
  dispatchMouseSequence(opener);
  await wait(120);
}

async function closeCombobox(control) {
  if (control.getAttribute("aria-expanded") !== "false") {
    const target = activeWorkdayChoiceRoot(control) && document.activeElement ? document.activeElement : control;
    // A list drawn at the end of the page takes its keys in its own search box, where the focus
    // went when it opened: Escape is pressed there too, so that a failed pick leaves it closed.
    const focused = document.activeElement;
    const targets =
      focused && focused !== target && focused !== document.body && !dom.contains(control, focused)
        ? [focused, target]
        : [target];
    for (const each of targets) {
      for (const type of ["keydown", "keyup"]) {
        each.dispatchEvent(
          new KeyboardEvent(type, {
            key: "Escape",
            code: "Escape",
            keyCode: 27,
            which: 27,
            bubbles: true,
            cancelable: true,
            composed: true,
          }),
        );
      }
    }
  }
  try {
    control.blur();
  } catch (_) {
    // Nothing to blur.
  }
}

// --- Matching ---------------------------------------------------------------------------------

// An Ashby state caption: the state alone, or the state and the United States.
function ashbyStateCaption(state, caption) {
  const parts = String(caption)
    .split(",")
    .map((part) => part.trim());
  if (!state.stateAliases.includes(parts[0].toLowerCase())) return false;
  if (parts.length === 1) return true;
  return parts.length === 2 && dom.residenceCountryAliases("Country of residence", parts[1]).includes("united states");
}

function findMatchingOption(state) {
  const { control, item, desired } = state;
  let candidates = comboboxOptions(control);
  if (state.careerSource) {
    // Aim at the leaf source, never at the list item that encloses it.
    candidates = candidates.filter((option) => !candidates.some((other) => other !== option && option.contains(other)));
  }
  const only = (list) => (list.length === 1 ? list[0] : null);
  if (state.ashbyState) return only(candidates.filter((option) => ashbyStateCaption(state, optionCaption(option))));
  if (state.countryAliases.length) {
    const named = candidates.filter((option) =>
      dom
        .residenceCountryAliases(item.label, optionCaption(option))
        .some((alias) => state.countryAliases.includes(alias)),
    );
    // Else the country as the list writes it ("United States +1"), through the answer fitting below.
    if (named.length) return only(named);
  }
  if (state.degree) return degreeChoice(state, candidates);
  const captions = candidates.map((option) => optionCaption(option));
  for (const caption of dom.priorEmploymentChoiceLabels(item.label, state.value, captions)) {
    desired.add(normalized(caption));
  }
  if (state.locationTypeahead) {
    // The place the answer is ("Tucson, Arizona, United States" for "Tucson, AZ"); a list searched
    // by the whole answer lists its matches only, a list searched by the city every city so named.
    const at = dom.fitChoice(state.value, captions);
    if (at >= 0) return candidates[at];
    return state.searchCity ? null : candidates[0] || null;
  }
  const code = state.value.trim();
  const match = candidates.find((option, at) => {
    if (desired.has(normalized(captions[at])) || desired.has(normalized(option.getAttribute("data-value")))) return true;
    if (item.type !== "phone-country-code") return false;
    const dial = option.getAttribute("data-dial-code");
    return dialCodes(dom.choiceText(option)).includes(code) || (!!dial && `+${dial}` === code);
  });
  if (match) {
    // An option taken by its value ("NC") shows its own caption once picked ("North Carolina (NC)").
    state.desired.add(normalized(captions[candidates.indexOf(match)]));
    return match;
  }
  if (state.careerSource) return referralChoice(state, candidates);
  // A row is one option however many of its parts the list marks ("NC - North Carolina" as a
  // role=option row around its promptOption label): a part inside or around an earlier candidate
  // that says what it says is that candidate, so the answer's fit among the rows stays unique.
  const rows = [];
  candidates.forEach((option, index) => {
    const same = (kept) =>
      (kept.option.contains(option) || option.contains(kept.option)) && normalized(kept.caption) === normalized(captions[index]);
    if (!rows.some(same)) rows.push({ option, caption: captions[index] });
  });
  const at = dom.fitChoice(
    state.value,
    rows.map((row) => ({ label: row.caption, value: row.option.getAttribute("data-value") })),
  );
  if (at < 0) return null;
  state.desired.add(normalized(rows[at].caption));
  return rows[at].option;
}

function fireScroll(node) {
  node.dispatchEvent(new Event("scroll", { bubbles: true, composed: true }));
}

// Virtualised lists render only the rows in view: scroll every popup list down until the option
// shows, the lists stop moving, or twelve seconds pass.
async function scrollForOption(state) {
  const nodes = [];
  for (const root of comboboxRoots(state.control)) {
    for (const node of [root, ...dom.all(root, '[role="listbox"],[class*="menu"],[class*="list"]')]) {
      if (!nodes.includes(node) && node.scrollHeight - node.clientHeight > 2) nodes.push(node);
    }
  }
  if (!nodes.length) return null;
  for (const node of nodes) {
    node.scrollTop = 0;
    fireScroll(node);
  }
  const deadline = now() + 12000;
  let unmoved = 0;
  let stalled = false;
  while (unmoved < 4 && now() < deadline) {
    await wait(stalled ? 140 : 45);
    const option = findMatchingOption(state);
    if (option) return option;
    let moved = false;
    for (const node of nodes) {
      const before = node.scrollTop;
      node.scrollTop = Math.min(before + Math.max(120, 0.8 * node.clientHeight), node.scrollHeight - node.clientHeight);
      fireScroll(node);
      if (node.scrollTop - before > 1) moved = true;
    }
    if (moved) {
      unmoved = 0;
    } else {
      unmoved += 1;
      stalled = true;
    }
  }
  return null;
}

// Polls `find` every `interval` ms for at most `limit` ms; the first truthy answer.
async function pollFor(find, interval, limit) {
  const deadline = now() + limit;
  let found = find();
  while (!found && now() < deadline) {
    await wait(interval);
    found = find();
  }
  return found;
}

// --- Commit -----------------------------------------------------------------------------------

function liveInput(state) {
  const tagged = dom.one(document, attributeSelector("data-vorn-apply-field", itemId(state.item)));
  if (tagged && tagged.isConnected) return tagged;
  const original = state.control;
  if (workdayHost && original.id) {
    const byId = dom.byId(original.id);
    if (byId) return byId;
  }
  const autocomplete = dom.closest(original, "spl-autocomplete");
  if (autocomplete && autocomplete.isConnected) {
    const inputs = dom.all(autocomplete, 'input[role="combobox"]');
    if (inputs.length === 1) return inputs[0];
  }
  return original;
}

function selectionRoot(control) {
  const container =
    dom.closest(control, '[class*="select__container"]') ||
    dom.closest(control, '[class*="select-container"]') ||
    dom.closest(control, '[class*="select__control"]') ||
    dom.closest(control, '[aria-haspopup="listbox"]');
  return dom.parent(container || control);
}

// Whether a control shows its choice as its own caption: a button, a Workday picker, or any listbox
// button or combobox drawn without an entry box (its list opens in a popup layer elsewhere in the
// page, often at the end of the body), whose caption is confirmed by what it shows.
function pickerText(control) {
  return (
    control.tagName === "BUTTON" ||
    elementMatches(control, dom.workdayPickerSelector) ||
    (elementMatches(control, '[aria-haspopup="listbox"],[role="combobox"],[role="button"][aria-haspopup]') &&
      !elementMatches(control, "input,textarea,select") &&
      !dom.one(control, "input:not([type=hidden]),textarea,select"))
  );
}

// What a lookup box shows of its pick: its own text, else the pill or chip it shows the pick as
// beside the box it emptied ("" when it shows neither).
function pickShownBeside(control) {
  if (normalized(control.value)) return String(control.value ?? "");
  return dom.controlShows(control).values.join("; ");
}

// The live control and the text it shows once the page committed the choice, else null. Read by
// style alone: the page has just changed under the press, and the next step lays it out anyway.
function committedSelection(state) {
  return dom.byStyleAlone(() => committedSelectionNow(state));
}

function committedSelectionNow(state) {
  const live = liveInput(state);
  if (!canFill(live)) return null;
  const caption = state.option ? optionCaption(state.option) : "";
  if (state.companions.length) {
    // The site's record of the pick is its hidden field: it must hold a place it did not hold before,
    // and the box show it, in its own text or as the pill it left beside an emptied box.
    const kept = dom.companionRecord(state.companions);
    const shown = pickShownBeside(live);
    if (!kept || kept === state.keptBefore || !shown) return null;
    return { control: live, text: shown };
  }
  const tokens = workdayTokenTexts(live).map(normalized);
  if (
    tokens.includes(normalized(state.value)) ||
    (state.careerSource && caption && tokens.includes(normalized(caption)))
  ) {
    return { control: live, text: caption };
  }
  if (state.careerSource && workdayHost && live.tagName === "INPUT" && dom.workdayPromptContainer(live)) {
    return null;
  }
  const root = selectionRoot(live);
  const token = root
    ? dom.one(root, '[class*="singleValue"], [class*="single-value"], [class*="multiValue"], [aria-selected="true"]')
    : null;
  const shows = dom.controlShows(live);
  const texts = [...shows.values, token ? dom.text(token) : ""]
    .map(normalized)
    .filter((text) => text);
  const bare = normalized(state.value).replace(/[,\s]+$/, "");
  // A phone's code picker shows, once a country is picked, the code it dials ("+1"), not its name: the
  // code tells the country when no other country of the list dials it; else the picker must name
  // the country, or show its flag, in its text or its own name.
  const dialed = state.item.type === "phone-country-code" && caption ? optionDialCodes(state.option) : [];
  const named = [...texts, live.getAttribute("aria-label") || "", live.getAttribute("title") || ""];
  const hit =
    texts.some((text) => state.desired.has(text)) ||
    (dialed.length > 0 &&
      shows.value !== state.valueBeforeClick &&
      texts.some((text) => dialCodes(text).some((code) => dialed.includes(code))) &&
      (!state.dialShared || named.some((text) => dom.sameCountry(text, caption)))) ||
    (state.locationTypeahead && texts.some((text) => text.startsWith(`${bare},`))) ||
    // A lookup that shows only the city of the place it took ("Austin" for "Austin, TX, USA").
    (state.locationTypeahead && caption.includes(",") && texts.includes(normalized(caption).split(",")[0].trim()));
  if (!hit) return null;
  const current = shows.value;
  if (state.ashbyState && (current !== caption || live.getAttribute("aria-expanded") === "true")) return null;
  const happened =
    current !== state.valueBeforeClick ||
    !state.option.isConnected ||
    !dom.visible(state.option) ||
    live.getAttribute("aria-expanded") === "false";
  if (!happened) return null;
  if (state.locationTypeahead) {
    // A bare city query left in the input is not a selected place; a lookup that shows only the
    // city of the place it took has closed its list on the click and shows that place's city.
    const cityOfPick = normalized(caption).split(",")[0].trim();
    const closed =
      !state.option.isConnected || !dom.visible(state.option) || live.getAttribute("aria-expanded") === "false";
    const qualified =
      texts.some((text) => state.desired.has(text) && text !== bare) ||
      bare.includes(",") ||
      texts.some((text) => text.startsWith(`${bare},`)) ||
      (closed && caption.includes(",") && texts.includes(cityOfPick) && live.getAttribute("aria-invalid") !== "true") ||
      // A list of the cities of a chosen state names each by the city alone: the one clicked is
      // taken once the list closed on the click and the box shows it.
      (closed && normalized(caption) === bare && texts.includes(bare) && !dom.visible(state.option) &&
        live.getAttribute("aria-expanded") === "false" && live.getAttribute("aria-invalid") !== "true");
    if (!qualified) return null;
  }
  return { control: live, text: current };
}

// The employer's own entry inside a company-website category, clicked once after the category.
async function followCompanyWebsite(state, before) {
  const fresh = comboboxOptions(state.control).filter(
    (option) => !before.has(option) || before.get(option) !== referralLabel(option),
  );
  const own = fresh.filter((option) => employerWebsiteChoice(state, option));
  if (own.length !== 1) return;
  const option = own[0];
  state.desired.add(normalized(referralLabel(option)));
  await pointAt(option, { scroll: false });
  checkFill();
  if (option.isConnected && choiceIsActionable(option, state.control)) dispatchMouseSequence(option);
}

function scrollOptionIntoRoots(state, option) {
  for (const root of comboboxRoots(state.control)) {
    if (!dom.contains(root, option) || root.scrollHeight - root.clientHeight <= 2) continue;
    const rootBox = root.getBoundingClientRect();
    const box = option.getBoundingClientRect();
    if (box.top < rootBox.top) root.scrollTop -= rootBox.top - box.top;
    else if (box.bottom > rootBox.bottom) root.scrollTop += box.bottom - rootBox.bottom;
    fireScroll(root);
  }
}

// Workday menus can render an option that reports itself hidden: the point a click would hit must
// lie inside the option.
function workdayHitTestPasses(state, option, target) {
  const menu = activeWorkdayChoiceRoot(state.control);
  if (dom.visible(option) || !menu) return true;
  const box = option.getBoundingClientRect();
  const menuBox = menu.getBoundingClientRect();
  const left = Math.max(box.left, menuBox.left, 0);
  const right = Math.min(box.right, menuBox.right, window.innerWidth);
  const top = Math.max(box.top, menuBox.top, 0);
  const bottom = Math.min(box.bottom, menuBox.bottom, window.innerHeight);
  if (right <= left || bottom <= top) return false;
  const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
  return !!hit && dom.contains(target, hit);
}

async function pressDone(prompt) {
  const buttons = dom
    .all(prompt, "button")
    .filter((button) => dom.visible(button) && !button.disabled && dom.text(button).trim().toLowerCase() === "done");
  if (buttons.length === 1) dispatchMouseSequence(buttons[0]);
}

async function clickAndCommit(state, found) {
  const { control, item } = state;
  const failLabel = () => itemLabel(item) || directLabel(liveInput(state)) || "Dropdown";
  let option = found;
  let target = dom.closest(option, CLICK_TARGETS) || option;
  const caption = optionCaption(option);
  if (state.locationTypeahead) {
    state.desired.add(normalized(caption));
    if (option.getAttribute("data-value")) state.desired.add(normalized(option.getAttribute("data-value")));
  }
  if (state.ashbyState || state.degree) state.desired.add(normalized(caption));
  const gridCell = dom.pickerGridCells(control).includes(option);
  state.valueBeforeClick = dom.controlShows(liveInput(state)).value;

  scrollOptionIntoRoots(state, option);
  await wait(80);
  await pointAt(target, { scroll: false });
  inspectStage("after-point", state);

  // A late geocoder answer can have replaced the option while the cursor moved.
  option = findMatchingOption(state);
  if (!option || !option.isConnected || !choiceIsActionable(option, control)) {
    restoreSearchBox(state);
    return fail(failLabel());
  }
  target = dom.closest(option, CLICK_TARGETS) || option;
  if (!workdayHitTestPasses(state, option, target)) return fail(itemLabel(item) || "Dropdown");
  state.option = option;
  // A code several countries of the list dial ("+1": United States, Canada) tells no country.
  if (item.type === "phone-country-code") {
    const codes = optionDialCodes(option);
    state.dialShared = comboboxOptions(control).some(
      (other) => other !== option && optionDialCodes(other).some((code) => codes.includes(code)),
    );
  }
  const category = state.careerSource && COMPANY_WEBSITE.test(referralLabel(option));
  if (category) state.desired.delete(normalized(referralLabel(option)));
  const before = category ? new Map(comboboxOptions(control).map((entry) => [entry, referralLabel(entry)])) : null;

  dispatchMouseSequence(target);
  if (state.schoolPrompt) {
    await wait(150);
    const prompt = workdayPrompt();
    if (prompt) await pressDone(prompt);
  }
  inspectStage("after-click", state);

  const deadline = now() + 3000;
  let followed = false;
  let committed = committedSelection(state);
  while (!committed && now() < deadline) {
    if (category && !followed) {
      followed = true;
      await followCompanyWebsite(state, before);
    }
    await wait(100);
    committed = committedSelection(state);
  }
  if (committed && state.companions.length) {
    // Such a site empties the box when it loses the focus without a pick: look once it has.
    try {
      committed.control.blur();
    } catch (_) {
      // Nothing to blur.
    }
    await wait(100);
    if (!dom.companionRecord(state.companions) || !pickShownBeside(committed.control)) committed = null;
  }
  if (committed) {
    inspectStage("committed", state);
    if (gridCell) dom.recordCommittedChoice(committed.control, caption);
    if (committed.text) committed.control.dataset.vornApplyCommittedChoice = committed.text;
    counted();
  } else {
    inspectStage("uncommitted", state);
    restoreSearchBox(state);
    await dismissList(state);
    fail(failLabel());
  }
  await wait(25);
}

// --- Combobox procedure -----------------------------------------------------------------------

// A pick that failed leaves the search box as it was found: neither emptied nor holding the text
// typed to search (a box left showing "Austin" is a write the applicant never made). The box
// shows again what it held before the search, and the field is the applicant's to answer.
function restoreSearchBox(state) {
  const kept = state.searchBox;
  if (!kept || !kept.input.isConnected || kept.input.value === kept.value) return;
  setNativeValue(kept.input, kept.value);
  kept.input.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
  kept.input.dispatchEvent(new Event("change", { bubbles: true, composed: true }));
}

// Whether the list the box names (or says it opened) still shows, with rows or a notice.
function listStillShown(state) {
  const control = liveInput(state);
  if (control.getAttribute("aria-expanded") === "true") return true;
  return [...splitIds(control.getAttribute("aria-controls")), ...splitIds(control.getAttribute("aria-owns"))]
    .map((id) => dom.byId(id, control))
    .some((list) => !!list && dom.visible(list) && dom.text(list) !== "");
}

// A list left open after a failed pick ("No results found" under the box) is closed as a person
// closes one that Escape does not: by a press on the page away from it.
async function dismissList(state) {
  if (!state.searchBox || !listStillShown(state)) return;
  dispatchMouseSequence(document.body);
  await untilFillPage(() => listStillShown(state), (shown) => !shown, 1000);
}

function searchTextFor(state) {
  const { value } = state;
  if (state.searchAll) return "";
  if (state.careerSource) return "Career";
  if (state.countryAliases.length) {
    if (state.countryAliases.includes("united states")) return "United";
    if (value.length > 3) return value.slice(0, 3);
  }
  if (state.ashbyState && value.trim().toLowerCase() === state.stateAliases[1]) return state.stateAliases[0];
  if (state.month) return state.month;
  if (state.degree) return state.degree.level;
  if (state.searchCity) return value.split(",")[0].trim();
  return value;
}

// What the picker's lists hold now, to tell their answer to a search from what they showed before.
function listContent(state) {
  return [...comboboxRoots(state.control), ...dom.all(document, SUGGESTION_ROWS)]
    .map((root) => root.innerHTML)
    .join("\u0000");
}

// Whether the picker's list has answered the search typed after it showed `before`, saying that
// it found nothing.
function listSaysNone(state, before) {
  return (
    listContent(state) !== before &&
    comboboxRoots(state.control).some((root) => dom.listNotice(dom.text(root)) === "none")
  );
}

// Whether the picker's list is loading what was asked: marked busy, or showing only a loading notice.
function listLoading(state) {
  return comboboxRoots(state.control).some((root) => dom.listLoading(root));
}

// The option the picker's list offers for the search typed after it showed `before`, once the list
// has answered that search (drawn anew, no longer loading), waited on the page after a short least
// pause up to `limit` ms; null when it says it has none. A list that never draws anew is read as it
// stands at the end.
async function optionForSearch(state, before, limit) {
  await wait(600);
  const found = await untilFillPage(
    () => {
      if (listContent(state) === before || listLoading(state)) return null;
      return findMatchingOption(state) || (listSaysNone(state, before) ? "none" : null);
    },
    (answer) => !!answer,
    limit,
  );
  if (found === "none") return null;
  return found || findMatchingOption(state);
}

async function typeSearch(state, input) {
  const search = searchTextFor(state);
  try {
    input.focus({ preventScroll: true });
  } catch (_) {
    // Typing goes on without focus.
  }
  setNativeValue(input, search);
  let event;
  try {
    event = new InputEvent("input", { inputType: "insertText", data: search, bubbles: true, composed: true });
  } catch (_) {
    event = new Event("input", { bubbles: true, composed: true });
  }
  input.dispatchEvent(event);
  input.dispatchEvent(new Event("change", { bubbles: true, composed: true }));
  const keyUpLookup =
    state.countryAliases.length > 0 ||
    dom.pickerGridCells(state.control).length > 0 ||
    (state.locationTypeahead && dom.closest(state.control, "spl-autocomplete"));
  if (keyUpLookup && search) {
    const key = search.slice(-1);
    input.dispatchEvent(new KeyboardEvent("keyup", { key, bubbles: true, cancelable: true, composed: true }));
  }
}

// Whether the picker's list shows any row to choose (a hint such as "Type to search, then press
// Enter", or a notice, is none).
function listOffersRows(state) {
  return comboboxRoots(state.control).some((root) =>
    dom.all(root, '[role="option"]').some((row) => dom.visible(row) && !dom.listNotice(dom.text(row))),
  );
}

// A search box that searches only when Enter is pressed shows no rows for what was typed: Enter is
// pressed in it, as a person does, its form kept from being sent. The answer is then the pick the
// box made at once for its one hit (a pill naming the answer, or the city of a place answer, beside
// the box it emptied), else the matching row it lists; null when it offers neither.
async function searchOnEnter(state, input) {
  withoutSubmission(input, () => {
    for (const type of ["keydown", "keypress", "keyup"]) {
      input.dispatchEvent(
        new KeyboardEvent(type, { key: "Enter", code: "Enter", keyCode: 13, which: 13, bubbles: true, cancelable: true, composed: true }),
      );
    }
  });
  const wanted = normalized(state.value);
  const city = wanted.split(",")[0].trim();
  // A pick, not the text still typed in the box.
  const picked = () => {
    const shows = dom.controlShows(state.control);
    return (
      !shows.typed &&
      shows.values.map(normalized).some((shown) => shown === wanted || shown === city || dom.answerShown(shown, state.value))
    );
  };
  const found = await untilFillPage(
    () => (picked() ? "committed" : findMatchingOption(state)),
    (answer) => !!answer,
    4000,
  );
  return found || null;
}

// Workday's school prompt searches on Enter; true when the answer became a token meanwhile.
async function searchSchoolPrompt(state, input) {
  await wait(100);
  withoutSubmission(input, () => {
    for (const type of ["keydown", "keypress", "keyup"]) {
      input.dispatchEvent(
        new KeyboardEvent(type, {
          key: "Enter",
          code: "Enter",
          keyCode: 13,
          which: 13,
          bubbles: true,
          cancelable: true,
          composed: true,
        }),
      );
    }
  });
  const deadline = now() + 3000;
  while (now() < deadline) {
    if (committedWorkdayToken(state.control, state.value)) return "committed";
    const option = findMatchingOption(state);
    if (option) return option;
    await wait(100);
  }
  return null;
}

// --- Several choices in one picker -----------------------------------------------------------

// The lines of an answer that names several choices ("Python", "Go", "Kubernetes").
function answerLines(value) {
  return String(value ?? "")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

// Fills an answer of several lines into a picker that keeps several choices (a skills list drawn
// as a multi-select whose options appear only once it opens): each line is picked as a person
// picks it, one after the other, and the answer counts once every line shows as a pick beside the
// box. A picker that keeps one choice is not written; a line that cannot be picked is not written,
// the lines picked before and after it stay (each is one of the applicant's own answers), and the
// question is the applicant's to finish.
async function fillSeveralChoices(control, item, lines, index, companions) {
  const label = itemLabel(item) || directLabel(control) || "Choices";
  const live = () => dom.one(document, attributeSelector("data-vorn-apply-field", itemId(item))) || control;
  const shows = (line) => dom.controlShows(live()).values.some((shown) => dom.answerShown(shown, line));
  let several = dom.severalChoicePicker(control);
  if (!several) {
    await openCombobox(control);
    several = !!(await untilFillPage(() => dom.severalChoicePicker(control), (yes) => !!yes, 1500));
    await closeCombobox(control);
  }
  if (!several) return fail(label);
  let missed = false;
  for (const line of lines) {
    checkFill();
    if (shows(line)) continue;
    const tally = fillTally();
    await fillCombobox(live(), item, line, index, companions);
    const picked = fillTally().filled > tally.filled;
    restoreTally(tally);
    if (!picked || !shows(line)) missed = true;
  }
  if (!missed && lines.every(shows)) return counted();
  return fail(label);
}

async function fillCombobox(control, item, value, index, companions = []) {
  const lines = answerLines(value);
  if (lines.length > 1) return fillSeveralChoices(control, item, lines, index, companions);
  const label = itemLabel(item);
  if (committedWorkdayToken(control, value)) return counted();
  control.removeAttribute("data-vorn-apply-committed-choice");
  const current = dom.controlShows(control).value;
  // A box showing the site's fuller form of the answer ("Portland, Oregon, United States" for
  // "Portland, OR") holds the site's own pick: typing over it would undo it.
  if (
    current.length > value.trim().length &&
    normalized(current) !== normalized(value) &&
    dom.answerShown(current, value) &&
    control.getAttribute("aria-expanded") !== "true" &&
    control.getAttribute("aria-invalid") !== "true" &&
    !dom.nativeInvalid(control)
  ) {
    if (control.tagName === "INPUT") control.dataset.vornApplyCommittedChoice = String(control.value ?? "");
    return counted();
  }
  if (item.type === "phone-country-code" && dialCodes(current).includes(value.trim())) return counted();

  const stateAliases = dom.addressStateAliases(item.label, value);
  const countryAliases = dom.residenceCountryAliases(item.label, value);
  const state = {
    item,
    index,
    control,
    value,
    stateAliases,
    countryAliases,
    ashbyState: ashbyHost && stateAliases.length > 0,
    desired: new Set([value, ...stateAliases, ...countryAliases].map(normalized).filter((text) => text)),
    degree: degreeOf(item, value),
    month: "",
    careerSource: careerSourceQuestion(item, value),
    locationTypeahead: false,
    searchCity: false,
    // The list is searched by nothing, to read all its rows.
    searchAll: false,
    schoolPrompt: false,
    option: null,
    valueBeforeClick: "",
    // The box typed into to search, and what it held before.
    searchBox: null,
    // A box whose pick the site keeps in hidden fields beside it: those fields, what they held
    // before the click, and the box's field, where its suggestions are drawn.
    companions,
    keptBefore: dom.companionRecord(companions),
  };
  if (companions.length) suggestionScopes.set(control, dom.parent(companions[0]));
  if (state.degree) {
    if (!state.degree.ongoing && state.degree.title) state.desired.add(state.degree.title);
    if (dom.committedChoiceValues(control).some((token) => degreeCaptionMatches(state.degree, token))) return counted();
  }
  if (
    item.historySection &&
    /^(start|end)_month$/.test(String(item.historyKey ?? "")) &&
    /^(?:0?[1-9]|1[0-2])$/.test(value)
  ) {
    const month = MONTH_NAMES[Number(value) - 1];
    state.month = month;
    for (const form of [month, month.slice(0, 3), String(Number(value))]) state.desired.add(normalized(form));
  }
  if (state.careerSource && careerToken(state, control)) return counted();
  if (!countryAliases.length && Array.isArray(item.options)) {
    // Stale option ids never rename a country, so planned options join only other questions.
    for (const option of item.options) {
      if (!option || typeof option !== "object") continue;
      const optionLabel = normalized(option.label);
      const optionValue = normalized(option.value);
      if (state.desired.has(optionLabel) || state.desired.has(optionValue)) {
        if (optionLabel) state.desired.add(optionLabel);
        if (optionValue) state.desired.add(optionValue);
      }
    }
  }
  if (pickerText(control)) {
    const shown = normalized(current);
    if (state.desired.has(shown) || (!state.careerSource && dom.answerShown(current, value))) return counted();
    if (
      state.degree &&
      (equivalentDegreeTitle(state.degree, current) || shortDegreeMatch(state.degree, current)) &&
      control.getAttribute("aria-expanded") !== "true" &&
      control.getAttribute("aria-invalid") !== "true" &&
      !dom.nativeInvalid(control)
    ) {
      return counted();
    }
  }

  inspectStage("before-open", state);
  await openCombobox(control);
  inspectStage("after-open", state);
  // A list that takes no typing offers its places itself: only a typed search is a geocoder's.
  const typeable = typeableInput(control);
  const searched = item.type === "combobox" || item.type === "select-multiple" || companions.length > 0;
  // A lookup whose pick the site keeps beside the box is read as such, whatever its question says.
  state.locationTypeahead =
    searched &&
    !!typeable &&
    (companions.length > 0 || LOCATION_PROMPT.test(label.trim()) || LOCATION_PROMPT.test(directLabel(control).trim()));
  // A typeahead's list still shows the last search until the new one answers.
  let option = state.locationTypeahead ? null : findMatchingOption(state);
  state.schoolPrompt = workdayHost && /school|university|field of study/i.test(label);
  if (state.schoolPrompt && !workdayPrompt()) await pollFor(workdayPrompt, 75, 1800);
  const prompt = workdayPrompt();
  const searchInput = prompt ? dom.one(prompt, 'input[data-automation-id="searchBox"]') : typeable;

  if (!option && !searchInput) option = await optionOnceLoaded(state);
  if (!option && searched && searchInput) {
    let before = listContent(state);
    state.searchBox = { input: searchInput, value: String(searchInput.value ?? "") };
    await typeSearch(state, searchInput);
    if (state.schoolPrompt) {
      const outcome = await searchSchoolPrompt(state, searchInput);
      if (outcome === "committed") return counted();
      option = outcome;
    }
    // Lists that fetch what was typed (geocoders, school catalogues) answer late, and a list may
    // show its last options until then: wait on the list until it has answered this search;
    // typing again would not help.
    const lookup = state.locationTypeahead || countryAliases.length || state.ashbyState;
    if (!option) option = await optionForSearch(state, before, lookup ? 8000 : 6000);
    if (!option && !state.schoolPrompt && !listOffersRows(state)) {
      const outcome = await searchOnEnter(state, searchInput);
      if (outcome === "committed") return counted();
      option = outcome;
    }
    if (!option && state.locationTypeahead && state.value.includes(",")) {
      // A lookup that searches city names finds nothing for "Tucson, AZ": search the city, as a
      // person would, and take the place the answer is among those it lists.
      state.searchCity = true;
      before = listContent(state);
      await typeSearch(state, searchInput);
      option = await optionForSearch(state, before, 8000);
    }
    if (!option && dom.sameCountry(value, value) && !state.locationTypeahead && !prompt) {
      // A list that writes its countries by code ("US +1", "🇺🇸 +1") finds none by the country's
      // name: its rows are read unsearched, and the country is the one row the answer fits.
      state.searchAll = true;
      before = listContent(state);
      await typeSearch(state, searchInput);
      option = await optionForSearch(state, before, 6000);
    }
  }
  if (!option && workdayHost && !searchInput) option = await pollFor(() => findMatchingOption(state), 100, 2500);
  if (!option) option = await scrollForOption(state);
  inspectStage(option ? "option-matched" : "no-option", state);
  if (!option) {
    await closeCombobox(control);
    restoreSearchBox(state);
    await dismissList(state);
    // A list that offered nothing at all may be fed by a choice not made yet.
    const offeredNothing = comboboxOptions(control).length === 0;
    fail(label || directLabel(control) || "Dropdown");
    if (offeredNothing && deferringChoices) awaitOtherChoices(item, index, control, true);
    return;
  }
  return clickAndCommit(state, option);
}

// --- Token boxes ------------------------------------------------------------------------------
//
// A token box (type an entry, press Enter: it becomes a token beside the box) takes each line of the
// answer it does not already hold as a token, typed as a person types it: committed by the one
// suggestion that is it (its own text, or the same entry written another way) when the box offers
// suggestions, else by Enter, which such a box takes as the typed entry. Where the box suggests
// only other entries ("Agile Project Management" for "Project Management"), clicking one or
// pressing Enter would leave another entry on the site: the entry is left out and the box emptied.
// A token that only holds the entry among other words is another entry too. The answer holds when
// every line is a token.
function tokenIsEntry(token, entry) {
  return normalized(token) === normalized(entry) || dom.answerIsShown(token, entry);
}

function pressEnterIn(input) {
  withoutSubmission(input, () => {
    for (const type of ["keydown", "keypress", "keyup"]) {
      input.dispatchEvent(
        new KeyboardEvent(type, { key: "Enter", code: "Enter", keyCode: 13, which: 13, bubbles: true, cancelable: true, composed: true }),
      );
    }
  });
}

function typeInto(input, text) {
  setNativeValue(input, text);
  let event;
  try {
    event = new InputEvent("input", { inputType: "insertText", data: text, bubbles: true, composed: true });
  } catch (_) {
    event = new Event("input", { bubbles: true, composed: true });
  }
  input.dispatchEvent(event);
}

async function fillTokenList(control, item, value) {
  const label = itemLabel(item) || "Token list";
  const entries = [...new Set(String(value ?? "").split(/[\r\n]+/).map((entry) => entry.trim()).filter(Boolean))];
  const tokens = () => dom.controlShows(control).values;
  const held = (entry) => !dom.controlShows(control).typed && tokens().some((token) => tokenIsEntry(token, entry));
  if (!entries.length) return fail(label);
  let left = 0;
  for (const entry of entries) {
    if (held(entry)) continue;
    try {
      control.focus({ preventScroll: true });
    } catch (_) {
      // Typing goes on without focus.
    }
    const before = comboboxOptions(control).map(optionCaption).join("\n");
    typeInto(control, entry);
    // The box's answer to what was typed: suggestions drawn anew, or none at all.
    const suggestions = await untilFillPage(
      () => {
        const options = comboboxOptions(control).filter((option) => dom.visible(option));
        return options.length && options.map(optionCaption).join("\n") !== before ? options : null;
      },
      (options) => !!options,
      1500,
    );
    const shown = (suggestions || comboboxOptions(control)).filter((option) => dom.visible(option));
    if (shown.length) {
      const at = dom.fitSameChoice(entry, shown.map(optionCaption));
      if (at < 0) {
        typeInto(control, "");
        left += 1;
        continue;
      }
      await pointAt(shown[at]);
      dispatchMouseSequence(shown[at]);
    } else {
      pressEnterIn(control);
    }
    const taken = await untilFillPage(() => held(entry), (yes) => yes, 2000);
    if (!taken) {
      if (normalized(control.value) === normalized(entry)) typeInto(control, "");
      left += 1;
    }
  }
  choiceDiagnostics.push({ kind: "token-list", requested: entries.length, unavailable: left });
  if (left === 0 && entries.every(held)) return counted();
  return fail(`${label} (${left} unavailable)`);
}
