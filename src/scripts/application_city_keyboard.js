__DOM__
/* global widget, fieldID, value, operation */
__WIDGET_HELPERS__
// The city keyboard's page side on the SmartRecruiters job host: finds the city, location or state
// autocomplete a scan tag names, reports its state and the points to click, and marks a committed
// choice. Arguments: fieldID, value, operation ("prepare", "replace", "inspect", "target",
// "verify"). It never types; the driver does, with native keys.
if (!widget.smartRecruitersHost) return {};
const sources = widget.tagged(fieldID);
if (sources.length !== 1) return {};
const source = sources[0];
const owner = dom.closest(source, "spl-autocomplete") || dom.parent(source);
if (!owner) return { valid: false, reason: "owner" };
const inputs = (source.tagName === "INPUT" ? [source] : dom.all(owner, "input")).filter((input) => dom.visible(input));
if (inputs.length !== 1) return { valid: false, reason: "input-count" };
const input = inputs[0];

const labelTexts = [];
for (const element of [source, input, owner]) {
  labelTexts.push(
    dom
      .labels(element)
      .map((label) => dom.text(label))
      .join(" ")
      .trim(),
    dom.labelledBy(element),
    element.getAttribute("label") ?? "",
    (element.getAttribute("aria-label") ?? "").replace(/^select\s*/i, ""),
  );
}
const labels = labelTexts.filter((label) => label !== "");
const aliases = [...new Set(labels.flatMap((label) => dom.addressStateAliases(label, value)))];
const stateField = aliases.length > 0;
const usable =
  (stateField || labels.some((label) => /^(?:city|location)\s*\**$/i.test(label))) &&
  !input.disabled &&
  !input.readOnly &&
  input.matches("input[type=text],input[type=search],input:not([type])");
if (!usable) return { valid: false, reason: "control" };

const query = stateField
  ? (aliases.find((alias) => alias.length === 2) ?? "").toUpperCase()
  : widget.normalized(value).split(",")[0].trim();
// What the driver types: the city as the applicant writes it ("Madison", not the compared "madison").
const typedQuery = stateField
  ? query
  : String(value ?? "").split(",")[0].trim().replace(/\s+/g, " ");
const qualifies = (text) => {
  const shown = widget.normalized(text);
  if (stateField) return aliases.includes(shown);
  return shown.startsWith(`${query},`) && shown.length > query.length + 2;
};
// A city planned with its state ("Portland, OR", "Portland, Oregon"): the suggestion of that city in
// that state is taken before the same city name in another state.
const plannedState = stateField ? [] : dom.addressStateAliases("State", widget.normalized(value).split(",")[1] ?? "");
const inPlannedState = (option) =>
  plannedState.length > 0 &&
  [option.textContent, option.getAttribute("value"), dom.text(option)].some((text) =>
    widget
      .normalized(text ?? "")
      .split(",")
      .slice(1)
      .some((piece) => plannedState.includes(piece.trim())),
  );
const optionShown = () =>
  dom.all(owner, "[role=option],spl-select-option").some((option) => dom.visible(option));
// The site's own record of the pick: the hidden fields beside the box where it keeps one, else the
// box, which shows the place, or only the city of the suggestion clicked last, else the chip or pill
// it shows the place as beside the box it emptied.
const companions = dom.companionFields(input);
const PICKS = "__tavixCityPicks";
window[PICKS] ||= new WeakMap();
const committed = () => {
  if (optionShown() || input.getAttribute("aria-invalid") === "true") return false;
  const pick = window[PICKS].get(input);
  if (companions.length) {
    const kept = dom.companionRecord(companions);
    return kept !== "" && (!pick || kept !== pick.kept) && widget.normalized(input.value) !== "";
  }
  if (qualifies(input.value)) return true;
  if (!stateField && !!pick && widget.normalized(input.value) === pick.city) return true;
  const shows = dom.controlShows(input);
  return input.value === "" && !shows.typed && shows.values.some((shown) => qualifies(shown));
};
const POINTERS = "__tavixCityInputPointers";

if (operation === "prepare") {
  if (committed() && source.dataset.vornApplyCommittedChoice === input.value) return { valid: true, committed: true };
  widget.armPointer(POINTERS, input);
  input.scrollIntoView({ block: "center", behavior: "instant" });
  widget.focusAndSelect(input);
}
if (operation === "replace") widget.focusAndSelect(input);

// Suggestions: under the owner, the lists the input and the tag name, and the one listbox of a
// focused input; a nested option and its component host are one suggestion.
const roots = [owner];
for (const element of [input, source]) {
  for (const name of ["aria-controls", "aria-owns"]) {
    for (const id of (element.getAttribute(name) ?? "").split(/\s+/).filter(Boolean)) {
      const named = dom.byId(id, input);
      if (named) roots.push(named);
    }
  }
}
const listboxes = dom.all(document, "[role=listbox]").filter((list) => dom.visible(list));
if (listboxes.length === 1 && widget.deepActive() === input) roots.push(listboxes[0]);
const found = [];
for (const root of roots) {
  for (const option of dom.all(root, "spl-select-option,[role=option]")) {
    const host = dom.closest(option, "spl-select-option") || option;
    if (!found.includes(host)) found.push(host);
  }
}
const innerOptions = (host) =>
  host.tagName === "SPL-SELECT-OPTION"
    ? dom.all(host, "[role=option]").filter((inner) => dom.visible(inner))
    : [];
const kept = found.filter(
  (option) =>
    (dom.visible(option) || innerOptions(option).length > 0) &&
    [option.textContent, option.getAttribute("value"), dom.text(option)].some((text) => qualifies(text)) &&
    !option.matches("[aria-disabled=true],[disabled]"),
);
const suggestions = kept.filter((option) => !kept.some((other) => other !== option && dom.contains(other, option)));

let point = null;
if (operation === "target" && suggestions.length > 0 && (!stateField || suggestions.length === 1)) {
  const chosen = suggestions.find(inPlannedState) ?? suggestions[0];
  window[PICKS].set(input, {
    city: widget.normalized(chosen.getAttribute("value") || dom.text(chosen)).split(",")[0].trim(),
    kept: dom.companionRecord(companions),
  });
  const inner = innerOptions(chosen);
  const target = inner.length === 1 ? inner[0] : chosen;
  // Centred: a row at the view's edge may lie under the application's own status line.
  target.scrollIntoView({ block: "center", behavior: "instant" });
  point = widget.centre(target, true);
}
if (operation === "verify" && committed()) {
  input.dataset.vornApplyCommittedChoice = input.value;
  source.dataset.vornApplyCommittedChoice = input.value;
}
return {
  valid: true,
  query: typedQuery,
  focused: widget.deepActive() === input,
  pointerReady: widget.pointerReady(POINTERS, input),
  empty: input.value === "",
  // The box shows all that was typed: the page has taken every key the driver sent.
  typed: query !== "" && widget.normalized(input.value).startsWith(widget.normalized(query)),
  committed: committed(),
  point,
  inputPoint: operation === "prepare" ? widget.centre(input, false) : null,
  matches: suggestions.length,
};
