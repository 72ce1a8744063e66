__DOM__
// The Oracle Candidate Experience location picker's page side: finds the catalogue combobox a scan
// tag names (or its replacement, by the DOM id it had when the fill batch began), tells which
// location it asks for (country, state, city, county, postal code), and decides the next native
// step: open the list, type a query, click the one matching row. It never types or clicks itself.
// Arguments: fieldID, value, qualifiedCity (city, county, state of the approved choice, or empty),
// operation ("searched", "verify", "query", else the target step), domID, openingToken (one per fill
// call: the target step tells whether a trusted click reached the page since that call's first
// opening target, so that the caller can tell a list that closed again from a click still on its way).
/* global fieldID, domID, value, qualifiedCity, operation, openingToken */
if (!dom.oracleCXHost) return {};
const PICKER = "input.cx-select-input[role=combobox]";
let controls = dom.all(document, `${PICKER}[data-vorn-apply-field]`).filter((e) => e.dataset.vornApplyField === fieldID);
if (controls.length === 0 && typeof domID === "string" && domID !== "") {
  // The site replaces these inputs when a dependent address field changes, dropping the scan tag;
  // only the same unique id seen in this fill batch is taken back.
  const same = dom.all(document, PICKER).filter((element) => element.id === domID);
  if (same.length === 1 && !same[0].getAttribute("data-vorn-apply-field")) {
    same[0].setAttribute("data-vorn-apply-field", fieldID);
    controls = same;
  }
}
if (controls.length !== 1) return { uniqueField: false };
const input = controls[0];

const normalize = (text) =>
  String(text ?? "")
    .trim()
    .toLowerCase()
    .replace(/\s+/g, " ");
const kindOf = (label) => {
  if (dom.residenceCountryAliases(label, value).length > 0) return "country";
  if (dom.addressStateAliases(label, value).length > 0) return "state";
  if (/^(?:city)[\s*:✱]*$/i.test(label)) return "city";
  if (/^(?:county(?:\s*\/\s*parish)?|county of residence)[\s*:✱]*$/i.test(label)) return "county";
  if (/^(?:postal code|zip(?: code)?)[\s*:✱]*$/i.test(label)) return "postal";
  return null;
};
const labelTexts = [
  dom
    .labels(input)
    .map((label) => dom.text(label))
    .join(" "),
  dom.labelledBy(input),
  input.getAttribute("aria-label") ?? "",
].filter((text) => String(text).trim() !== "");
if (!labelTexts.some((label) => kindOf(label))) {
  // A blank picker shows its prompt outside the input until its floating caption mounts.
  const CONTROL = "input:not([type=hidden]),select,textarea,[role=combobox]";
  let ancestor = dom.parent(input);
  for (let level = 0; ancestor && level < 7; level += 1, ancestor = dom.parent(ancestor)) {
    if (ancestor.tagName === "BODY" || ancestor.tagName === "FORM") break;
    const others = dom
      .all(ancestor, CONTROL)
      .filter((control) => dom.visible(control) && !dom.closest(control, "[hidden],[inert],[aria-hidden=true]"))
      .filter((control) => control !== input && !dom.contains(control, input) && !dom.contains(input, control));
    if (others.length > 0) break;
    const prompts = dom
      .all(ancestor, 'label,[id^="labelText-"],[id^="inputFieldLabel-"],.input-row__label')
      .map((element) => dom.text(element))
      .filter((text) => kindOf(text));
    if (prompts.length > 0) {
      labelTexts.push(...prompts);
      break;
    }
  }
}
const label = labelTexts.find((text) => kindOf(text));
const kind = label ? kindOf(label) : null;
if (!kind || input.disabled || input.readOnly || !dom.visible(input)) {
  return { uniqueField: true, matchedLabel: Boolean(kind) };
}

const split = (text) => String(text).split(",").map((part) => part.trim());
const parts = typeof qualifiedCity === "string" ? split(qualifiedCity) : [];
const hasChoice = parts.length === 3 && parts.every((part) => part !== "");
const rawParts = split(value);
const selectedCity = kind === "city" && rawParts.length === 3 ? rawParts : hasChoice ? parts : null;
const qualifiedPostal = kind === "postal" && rawParts.length === 4 && /^\d{5}(?:-\d{4})?$/.test(rawParts[0]);
const qualifiedCounty =
  kind === "county" && rawParts.length === 2 && dom.addressStateAliases("State", rawParts[1]).length > 0;
// A city planned with its state ("Raleigh, NC"): the city is searched, and the row is the place the
// answer is ("Raleigh, North Carolina", not "Raleigh, Mississippi").
const cityInState = kind === "city" && rawParts.length === 2 && dom.addressStateAliases("State", rawParts[1]).length > 0;
const joined = (list) => list.map(normalize).join(", ");
if (hasChoice && qualifiedPostal && joined(rawParts.slice(1)) !== joined(parts)) return { valid: true, unavailable: true };
if (hasChoice && qualifiedCounty) {
  const stateAliases = dom.addressStateAliases("State", rawParts[1]);
  const sameState = dom.addressStateAliases("State", parts[2]).some((alias) => stateAliases.includes(alias));
  if (normalize(rawParts[0]) !== normalize(parts[1]) || !sameState) return { valid: true, unavailable: true };
}
const baseValue =
  (kind === "city" && rawParts.length === 3) || cityInState || qualifiedPostal || qualifiedCounty
    ? rawParts[0]
    : String(value);
const aliases =
  kind === "country"
    ? dom.residenceCountryAliases(label, value)
    : kind === "state"
      ? dom.addressStateAliases(label, value)
      : [normalize(baseValue)];
const optionAliases = [...aliases];
if (kind === "city" && selectedCity && normalize(selectedCity[0]) === normalize(baseValue)) {
  optionAliases.push(joined(selectedCity));
}
if (kind === "postal" && hasChoice) optionAliases.push(`${normalize(baseValue)}, ${joined(parts)}`);
if (kind === "county" && hasChoice && normalize(baseValue) === normalize(parts[1])) {
  optionAliases.push(`${normalize(parts[1])}, ${normalize(parts[2])}`);
}
if (qualifiedPostal || qualifiedCounty) optionAliases.push(joined(rawParts));
const placeOfAnswer = (text) => cityInState && dom.answerIsShown(String(text ?? ""), String(value));
const matches = (text) => aliases.includes(normalize(text)) || placeOfAnswer(text);
const matchesOption = (text) => optionAliases.includes(normalize(text)) || placeOfAnswer(text);
const committed = () =>
  matches(input.value) &&
  input.getAttribute("aria-expanded") === "false" &&
  input.getAttribute("aria-invalid") !== "true";

if (operation === "searched") {
  const base = normalize(baseValue);
  const searched =
    matches(input.value) &&
    input.getAttribute("aria-expanded") === "true" &&
    dom.pickerRows(input).some((cell) => normalize(dom.choiceText(cell)).split(",")[0].trim() === base);
  return { valid: true, searched };
}
if (operation === "verify") {
  if (!committed()) return { valid: true, committed: false };
  dom.recordCommittedChoice(input, input.value);
  return { valid: true, committed: dom.committedChoiceValues(input).some((shown) => matches(shown)) };
}
if (dom.committedChoiceValues(input).some((shown) => matches(shown)) && committed()) {
  return { valid: true, committed: true };
}
if (operation === "query") {
  input.scrollIntoView({ block: "center", behavior: "instant" });
  input.focus({ preventScroll: true });
  input.select();
  return {
    valid: true,
    focused: document.activeElement === input,
    query: aliases.includes("united states") ? "United" : baseValue,
  };
}

// The target step.
const opening = input.getAttribute("aria-expanded") !== "true";
const OPENINGS = "__tavixOracleOpeningClicks";
let openingClickArrived = false;
if (opening && typeof openingToken === "string" && openingToken !== "") {
  let record = window[OPENINGS];
  if (!record || record.token !== openingToken) {
    if (record) window.removeEventListener("click", record.listener, true);
    record = { token: openingToken, arrived: false, listener: null };
    const armed = record;
    armed.listener = (event) => {
      if (event.isTrusted) armed.arrived = true;
    };
    window.addEventListener("click", armed.listener, true);
    window[OPENINGS] = record;
  }
  openingClickArrived = record.arrived;
}
const controlled = (input.getAttribute("aria-controls") ?? "").split(/\s+/).filter(Boolean);
let target = input;
if (opening) {
  input.scrollIntoView({ block: "center", behavior: "instant" });
  const toggles = dom
    .all(document, "button[aria-controls][aria-expanded=false]")
    .filter(
      (button) =>
        !button.disabled &&
        dom.visible(button) &&
        (button.getAttribute("aria-controls") ?? "").split(/\s+/).some((id) => controlled.includes(id)),
    );
  if (toggles.length === 1) target = toggles[0];
} else {
  const cells = dom
    .pickerRows(input)
    .filter(
      (cell) =>
        dom.visible(cell) &&
        matchesOption(dom.choiceText(cell)) &&
        !dom.closest(cell, "[disabled],[aria-disabled=true],[hidden],[inert]"),
    );
  if (cells.length !== 1) return { valid: true, needsSearch: cells.length === 0, unavailable: cells.length > 1 };
  target = cells[0];
  // Only the list's own scroll containers move: scrolling the page can dismiss the list.
  for (let box = dom.parent(target); box && box.tagName !== "BODY"; box = dom.parent(box)) {
    if (box.scrollHeight - box.clientHeight > 2) {
      const outer = box.getBoundingClientRect();
      const inner = target.getBoundingClientRect();
      if (inner.bottom > outer.bottom) box.scrollTop += inner.bottom - outer.bottom + 2;
      else if (inner.top < outer.top) box.scrollTop -= outer.top - inner.top + 2;
    }
    if (box.id && controlled.includes(box.id)) break;
  }
}
await new Promise((resolve) => setTimeout(resolve, 100));
const targetConnected = target.isConnected;
const targetVisible = targetConnected && dom.visible(target);
if (!targetConnected || !targetVisible) return { valid: true, targetConnected, targetVisible };
// Floating captions can cover the centre of a blank input: the point must belong to the target.
const box = target.getBoundingClientRect();
for (const fy of [0.5, 0.8, 0.25]) {
  for (const fx of [0.5, 0.2, 0.75]) {
    const x = box.left + box.width * fx;
    const y = box.top + box.height * fy;
    if (!(x >= 0 && y >= 0 && x < innerWidth && y < innerHeight)) continue;
    const hit = document.elementFromPoint(x, y);
    if (hit && (hit === target || dom.contains(target, hit))) {
      return { valid: true, committed: false, kind: opening ? "open" : "select", point: { x, y }, openingClickArrived };
    }
  }
}
const inViewport = box.bottom > 0 && box.top < innerHeight && box.right > 0 && box.left < innerWidth;
return { valid: true, targetConnected: true, targetVisible: true, pointBlocked: true, inViewport };
