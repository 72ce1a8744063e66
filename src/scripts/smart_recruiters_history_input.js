__DOM__
/* global diagnosticsEnabled, widget, fieldID, value, operation */
__WIDGET_HELPERS__
// The SmartRecruiters history input's page side: one field of a work or education entry (a month
// picker, the "current" box or a text field with its suggestion menu), found by its scan tag and
// the history marks, described for the driver step by step. It clicks the site's own controls
// semantically where a step says so, but never types: the driver types with native keys.
// Arguments: fieldID, value, operation, diagnosticsEnabled.
const sourceCountry = __SOURCE_COUNTRY__;
const diagnostics = typeof diagnosticsEnabled === "boolean" ? diagnosticsEnabled : false;
if (!widget.smartRecruitersHost) return {};

const HIDDEN = "[hidden],[inert],[aria-hidden=true]";
const KEYS = ["title", "company", "school", "degree", "field_of_study", "location", "country", "description",
  "start_date", "end_date", "current"];
const CITY_LABEL = /^city[\s*]*$/i;
const { sleep } = dom;
const digits = (text) => /^\d+$/.test(String(text ?? ""));

// Field resolution: the tag, else the plain city input of a location opened for manual entry.
let sources = widget.tagged(fieldID);
if (sources.length === 0) {
  const owners = dom.all(document, "oc-location-autocomplete").filter(
    (owner) =>
      owner.dataset.tavixManualLocationField === fieldID &&
      ["work", "education"].includes(owner.dataset.tavixHistorySection) &&
      digits(owner.dataset.tavixHistoryIndex),
  );
  if (owners.length === 1) {
    const owner = owners[0];
    const cities = dom
      .all(owner, "input")
      .filter(
        (input) =>
          dom.visible(input) &&
          !input.disabled &&
          !input.readOnly &&
          !dom.closest(input, "spl-autocomplete") &&
          dom.labels(input).some((label) => CITY_LABEL.test(dom.text(label).trim())),
      );
    if (cities.length === 1) {
      const city = cities[0];
      city.setAttribute("data-vorn-apply-field", fieldID);
      city.dataset.tavixHistorySection = owner.dataset.tavixHistorySection;
      city.dataset.tavixHistoryIndex = owner.dataset.tavixHistoryIndex;
      city.dataset.tavixHistoryKey = "location";
      sources = [city];
    }
  }
}
if (sources.length !== 1) return {};
const field = sources[0];
const section = field.dataset.tavixHistorySection;
const key = field.dataset.tavixHistoryKey;
if (
  !["work", "education"].includes(section) ||
  !digits(field.dataset.tavixHistoryIndex) ||
  !KEYS.includes(key) ||
  field.disabled ||
  dom.closest(field, HIDDEN)
) {
  return {};
}
const kind =
  field.dataset.tavixHistoryFormat === "month-picker" && ["start_date", "end_date"].includes(key)
    ? "month"
    : key === "current" && field.matches("input[type=checkbox]")
      ? "checkbox"
      : field.matches("input[type=text],input[type=search],input:not([type]),textarea") && !field.readOnly
        ? "text"
        : null;
if (!kind) return {};
let expected = dom.smartHistoryText(key, value);
const normalized = widget.normalized;
const splInput = dom.closest(field, "spl-input");
const inAutocomplete = Boolean(dom.closest(field, "spl-autocomplete"));

// The country input of a location in the site's location component.
if (operation === "country") {
  const owner = key === "location" && !inAutocomplete ? dom.closest(field, "oc-location-autocomplete") : null;
  if (!owner) return { countryRequired: false };
  const country = sourceCountry(value);
  const inputs = dom
    .all(owner, 'input[data-sr-id="location-autocomplete-country-search-input"]')
    .filter((input) => dom.visible(input) && !input.disabled);
  if (!country || inputs.length !== 1) {
    return {
      countryRequired: true,
      countryKnown: Boolean(country),
      countryFound: inputs.length === 1,
      countryPending: Boolean(country) && inputs.length === 0,
      countryCommitted: false,
    };
  }
  const input = inputs[0];
  input.setAttribute("data-vorn-apply-field", `${fieldID}-country`);
  input.dataset.tavixHistorySection = section;
  input.dataset.tavixHistoryIndex = field.dataset.tavixHistoryIndex;
  input.dataset.tavixHistoryKey = "country";
  return {
    countryRequired: true,
    countryKnown: true,
    countryFound: true,
    countryPending: false,
    countryFieldID: `${fieldID}-country`,
    countryValue: country,
    countryCommitted: input.value === country && !widget.invalid(input),
  };
}

if (operation === "sync" && splInput && field.value === expected) {
  // The site's model takes the natively typed text; a change before a suggestion is chosen would
  // close an autocomplete's menu.
  field.dispatchEvent(
    new InputEvent("input", { bubbles: true, composed: true, inputType: "insertText", data: expected }),
  );
  if (!inAutocomplete) field.dispatchEvent(new Event("change", { bubbles: true, composed: true }));
  await Promise.resolve();
}
if (kind === "text" && field.tagName !== "TEXTAREA" && /[\r\n\t]/.test(expected)) return {};

let picker = null;
let month = null;
if (kind === "month") {
  const found = /^(\d{4})-(0[1-9]|1[0-2])$/.exec(String(value));
  if (!found || Number(found[1]) < 1900 || Number(found[1]) > 2200) return {};
  month = { year: Number(found[1]), number: Number(found[2]) };
  picker = dom.historyMonthWidget(field);
  if (!picker) return {};
}

const focusedOn = (element) => widget.deepActive() === element;
// A checkbox the site draws transparently still takes a click at its own box.
const transparentCheckbox = (element) => {
  if (!element.matches("input[type=checkbox]") || dom.closest(element, HIDDEN)) return false;
  const box = element.getBoundingClientRect();
  return box.width >= 12 && box.height >= 12 && dom.visible(dom.parent(element));
};
const pointOf = (element) => {
  const transparent = transparentCheckbox(element);
  if (!dom.visible(element) && !transparent) return null;
  element.scrollIntoView({ block: operation === "choice" ? "nearest" : "center", behavior: "instant" });
  const box = element.getBoundingClientRect();
  const x = box.left + box.width / 2;
  const y = box.top + box.height / 2;
  if (!(x >= 0 && y >= 0 && x < innerWidth && y < innerHeight)) return null;
  let hit = document.elementFromPoint(x, y);
  while (hit && hit.shadowRoot) {
    const inner = hit.shadowRoot.elementFromPoint(x, y);
    if (!inner || inner === hit) break;
    hit = inner;
  }
  if (!hit) return null;
  if (hit === element || dom.contains(element, hit)) return { x, y };
  return transparent && dom.contains(dom.parent(element), hit) ? { x, y } : null;
};
const visibleCells = () => (picker ? picker.cells.filter((cell) => dom.visible(cell)) : []);
// Roots of the suggestion menu: the owner and every element the field or the owner names.
const owner = dom.closest(field, "spl-autocomplete") || dom.parent(field);
// A location box with no roles whose pick the site keeps only in a hidden input beside it: its
// suggestions are the owner's elements drawn after the box, and the pick is that input's value.
const pickRecords =
  key === "location" && kind === "text" && !dom.closest(field, "spl-autocomplete") && !field.getAttribute("role")
    ? dom.all(owner, "input[type=hidden]")
    : [];
const pickRecord = pickRecords.length === 1 ? pickRecords[0] : null;
// Its lookup is asked by the city alone ("Tucson"), and the suggestion is fitted to the whole place.
if (pickRecord) expected = String(value).split(",")[0].trim() || expected;
const committed = () => {
  if (kind === "month") return dom.historyMonthCanonical(field.value) === value && visibleCells().length === 0;
  if (kind === "checkbox") return field.checked === /^(?:yes|true|1)$/i.test(String(value));
  if (pickRecord) return field.value !== "" && pickRecord.value !== "" && dom.answerShown(pickRecord.value, value);
  return field.value === expected && !widget.invalid(field);
};
const roots = [owner];
for (const element of [field, owner]) {
  for (const name of ["aria-controls", "aria-owns"]) {
    for (const id of (element?.getAttribute?.(name) ?? "").split(/\s+/).filter(Boolean)) {
      const named = dom.byId(id, field);
      if (named && !roots.includes(named)) roots.push(named);
    }
  }
}
const popupNamed = [field, owner].some((element) =>
  ["aria-controls", "aria-owns"].some((name) => (element?.getAttribute?.(name) ?? "").trim() !== ""),
);
const drawnSuggestions = () =>
  pickRecord
    ? dom
        .all(owner, "*")
        .filter(
          (element) =>
            element !== field &&
            !element.firstElementChild &&
            dom.visible(element) &&
            Boolean(field.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING) &&
            dom.text(element).trim() !== "",
        )
    : [];
const menuVisible = () =>
  drawnSuggestions().length > 0 ||
  roots.some(
    (root) =>
      (root.matches?.("[role=listbox]") && dom.visible(root)) ||
      dom.all(root, "[role=listbox]").some((list) => dom.visible(list)),
  );

// Choice matching.
const candidates = [];
for (const root of roots) {
  for (const element of dom.all(root, "[role=option],li,spl-select-option,.basic-typeahead__selectable,[data-value]")) {
    const candidate = dom.closest(element, "spl-select-option") || element;
    if (!candidates.includes(candidate)) candidates.push(candidate);
  }
}
const firstTruncateText = (option) => {
  const truncate = option.querySelector("spl-truncate");
  if (!truncate || dom.closest(truncate, "[hidden],[aria-hidden=true]")) return "";
  if (getComputedStyle(truncate).display === "none") return "";
  return truncate.textContent;
};
const truncateTitles = (option) =>
  dom
    .all(option, "spl-truncate[title]")
    .filter((truncate) => dom.visible(truncate))
    .map((truncate) => truncate.getAttribute("title"));
const optionLabels = (option) =>
  option.tagName === "SPL-SELECT-OPTION"
    ? [option.textContent, firstTruncateText(option), ...truncateTitles(option)]
    : [dom.text(option)];
const innerOptions = (option) =>
  option.tagName === "SPL-SELECT-OPTION"
    ? dom
        .all(option, "[role=option]")
        .filter((inner) => dom.visible(inner) && !dom.closest(inner, "[aria-disabled=true],[disabled]"))
    : [];
const wanted = normalized(expected);
const suggestions = drawnSuggestions();
const fittedSuggestion = suggestions.length ? dom.fitChoice(value, suggestions.map((element) => dom.text(element))) : -1;
const choices = pickRecord ? (fittedSuggestion >= 0 ? [suggestions[fittedSuggestion]] : []) : candidates.filter(
  (option) =>
    (dom.visible(option) || innerOptions(option).length > 0) &&
    !dom.closest(option, "[aria-disabled=true],[disabled]") &&
    optionLabels(option).some((label) => normalized(label) === wanted),
);
const customEntry = (option) => option.tagName === "SPL-SELECT-OPTION" && option.getAttribute("value") === "#spl-custom-option";
const preferred =
  (["title", "company", "school", "degree", "field_of_study"].includes(key) && choices.filter(customEntry).length > 0
    ? choices.filter(customEntry)
    : null) ||
  (choices.some((o) => o.tagName === "SPL-SELECT-OPTION" && normalized(o.getAttribute("value")) === wanted)
    ? choices.filter((o) => o.tagName === "SPL-SELECT-OPTION" && normalized(o.getAttribute("value")) === wanted)
    : choices);
const uniqueChoices = preferred.filter((option) => !preferred.some((other) => other !== option && dom.contains(other, option)));

// Semantic clicks: the site's controls may act on mouse-down, so the whole pointer sequence goes.
const blockSubmit = (element) => {
  const form = dom.closest(element, "form");
  if (!form) return () => {};
  const blocker = (event) => {
    event.preventDefault();
    event.stopPropagation();
  };
  form.addEventListener("submit", blocker, true);
  return () => form.removeEventListener("submit", blocker, true);
};
const dispatchPointer = (element) => {
  const box = element.getBoundingClientRect();
  const clientX = box.left + Math.min(12, box.width / 2);
  const clientY = box.top + Math.min(12, box.height / 2);
  for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup", "click"]) {
    if (!element.isConnected) return;
    const down = type.endsWith("down");
    const init = { bubbles: true, cancelable: true, composed: true, view: window, button: 0, buttons: down ? 1 : 0, clientX, clientY };
    if (type.startsWith("pointer")) {
      if (typeof PointerEvent === "undefined") continue;
      element.dispatchEvent(new PointerEvent(type, { ...init, pointerId: 1, pointerType: "mouse", isPrimary: true }));
    } else {
      element.dispatchEvent(new MouseEvent(type, init));
    }
  }
};
const semanticClick = async (element) => {
  if (!element || !element.isConnected || dom.closest(element, `${HIDDEN},[disabled],[aria-disabled=true]`)) return false;
  const release = blockSubmit(element);
  if (element.matches("input,textarea")) element.focus({ preventScroll: true });
  if (element.matches("input[type=checkbox]")) element.click();
  else dispatchPointer(element);
  await sleep(150);
  release();
  return true;
};

// The manual entry of a location whose menu has no matching city.
const locationDebug = (extra = {}) =>
  diagnostics && key === "location"
    ? {
        operation,
        inputMatches: field.value === expected,
        choiceMatches: uniqueChoices.length,
        locationOwner: Boolean(dom.closest(field, "oc-location-autocomplete")),
        ancestors: (() => {
          const tags = [];
          for (let node = field; node && tags.length < 10; node = dom.parent(node)) tags.push(node.tagName);
          return tags;
        })(),
        ownerMarkup: (dom.closest(field, "oc-location-autocomplete")?.outerHTML ?? "").slice(0, 16000),
        ownerShadow: (dom.closest(field, "oc-location-autocomplete")?.shadowRoot?.innerHTML ?? "").slice(0, 20000),
        ...extra,
      }
    : null;
if (operation === "manual-location" && key === "location" && uniqueChoices.length === 0) {
  const locationOwner = dom.closest(field, "oc-location-autocomplete");
  const MANUAL = /^cannot find your city\?\s*click here to fill in manually$/i;
  const matched = roots
    .flatMap((root) => dom.all(root, "*"))
    .filter((element) => {
      if (!dom.visible(element) || dom.closest(element, "[hidden],[aria-hidden=true],[aria-disabled=true],[disabled]")) return false;
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && MANUAL.test(dom.choiceText(element).trim());
    });
  const leaves = matched.filter((element) => !matched.some((other) => other !== element && dom.contains(element, other)));
  const extra = { manualMatches: matched.length, manualLeaves: leaves.length };
  if (!locationOwner || leaves.length !== 1) return { locationChoiceDebug: locationDebug(extra) };
  locationOwner.dataset.tavixManualLocationField = fieldID;
  locationOwner.dataset.tavixHistorySection = section;
  locationOwner.dataset.tavixHistoryIndex = field.dataset.tavixHistoryIndex;
  const release = blockSubmit(locationOwner);
  dispatchPointer(leaves[0]);
  await sleep(150);
  release();
  if (!field.isConnected || !leaves[0].isConnected) {
    return { valid: true, manualLocationOpened: true, locationChoiceDebug: locationDebug(extra) };
  }
  return { valid: true, manualLocationPoint: pointOf(leaves[0]), locationChoiceDebug: locationDebug(extra) };
}

// The operation's target.
let target = field;
if (kind === "month" && operation.startsWith("year")) target = picker.year;
if (operation === "month" || operation === "commit-month") {
  const cells = picker.cells.filter((cell) => dom.visible(cell) && dom.historyMonthNumber(cell) === month.number);
  const outer = cells.filter((cell) => !cells.some((other) => other !== cell && dom.contains(other, cell)));
  if (outer.length !== 1 || Number(picker.year.value) !== month.year) return {};
  for (const cell of picker.cells.filter((cell) => dom.visible(cell))) {
    const years = /\b(19\d\d|2[01]\d\d)\b/.exec(cell.getAttribute("aria-label") ?? cell.getAttribute("title") ?? "");
    if (years && Number(years[1]) !== month.year) return {};
  }
  target = outer[0];
}
if (kind === "checkbox") {
  target = pointOf(field)
    ? field
    : dom.closest(field, "spl-checkbox,[role=checkbox]") || dom.labels(field).find((label) => dom.visible(label)) || field;
}
if (operation === "choice" || operation === "select-choice") {
  target = uniqueChoices.length === 1 ? uniqueChoices[0] : null;
  if (target && target.tagName === "SPL-SELECT-OPTION") {
    const inner = innerOptions(target);
    if (inner.length === 1) target = inner[0];
    else if (!dom.visible(target)) target = null;
  }
}

// The operation's action.
if (operation === "open-menu" && kind === "text" && field.value === expected && !menuVisible()) {
  await semanticClick(dom.closest(field, "[aria-haspopup=listbox]") || field);
}
if (operation === "select-choice" && target && field.value === expected) await semanticClick(target);
if (operation === "open-month" && !dom.visible(picker.year)) await semanticClick(field);
if (operation === "commit-month") await semanticClick(target);
if (operation === "commit-current" && !committed()) await semanticClick(field);
if (operation === "prepare" && kind === "month") {
  target = dom.visible(field) ? field : dom.labels(field).find((label) => dom.visible(label)) || field;
}

// Diagnostics: the title field's event trace.
const traceRow = (phase) => ({
  phase,
  documentFocus: document.hasFocus(),
  visibility: document.visibilityState,
  inputMatches: field.value === expected,
  inputLength: field.value.length,
  modelMatches: !splInput || splInput.value === expected,
  focused: focusedOn(field),
  menuOpen: menuVisible(),
});
const trace = (phase) => {
  if (!diagnostics || key !== "title" || window.__tavixTitleTraceField !== field) return;
  const rows = window.__tavixTitleTimeline;
  rows.push(traceRow(phase));
  if (rows.length > 80) rows.splice(0, rows.length - 80);
};
if (diagnostics && key === "title" && operation === "prepare" && window.__tavixTitleTraceField !== field) {
  window.__tavixTitleTimeline = [];
  window.__tavixTitleTraceField = field;
  for (const type of ["input", "change", "blur", "focus"]) {
    field.addEventListener(type, (event) => trace(`${type}-${event.isTrusted ? "trusted" : "script"}`));
  }
  const onScroll = () => {
    if (!field.isConnected || window.__tavixTitleTraceField !== field) {
      document.removeEventListener("scroll", onScroll, true);
      return;
    }
    trace("scroll");
  };
  document.addEventListener("scroll", onScroll, true);
}

trace(`${operation}-before-point`);
const point = ["prepare", "year", "month", "choice"].includes(operation) && target ? pointOf(target) : null;
trace(`${operation}-after-point`);
if ((operation === "focus" || operation === "year-focus") && target?.matches?.("input,textarea")) {
  widget.focusAndSelect(target);
}
const isCommitted = committed();
if (operation === "verify" && isCommitted) {
  field.dataset.vornApplyCommittedChoice = field.value;
  if (kind === "month") {
    field.dataset.tavixHistoryCommittedMonth = value;
    field.dataset.tavixHistoryCommittedDisplay = field.value;
  }
}
const titleChoiceDebug =
  diagnostics && key === "title" && ["choice", "selected", "verify"].includes(operation)
    ? {
        operation,
        documentFocus: document.hasFocus(),
        visibility: document.visibilityState,
        ownerMarkup: (owner?.outerHTML ?? "").slice(0, 24000),
        ownerShadow: (owner?.shadowRoot?.innerHTML ?? "").slice(0, 12000),
        inputMarkup: (splInput?.outerHTML ?? "").slice(0, 12000),
        inputShadow: (splInput?.shadowRoot?.innerHTML ?? "").slice(0, 12000),
        ownerProperties: owner ? Object.getOwnPropertyNames(owner).filter((name) => !name.startsWith("__")).slice(0, 80) : [],
        candidatesLayout: candidates.slice(0, 4).map((candidate) => {
          const nodes = [];
          for (let node = candidate; node && nodes.length < 7; node = dom.parent(node)) {
            const style = getComputedStyle(node);
            nodes.push({ tag: node.tagName, role: node.getAttribute("role"), hidden: node.hidden, display: style.display,
              opacity: style.opacity, visibility: style.visibility, classes: String(node.className ?? "") });
          }
          return nodes;
        }),
        expected: expected.slice(0, 180),
        choiceMatches: uniqueChoices.length,
        hasTarget: Boolean(point),
        committed: isCommitted,
        menuOpen: menuVisible(),
        rootTags: roots.map((root) => (root.nodeType === 11 ? "fragment" : root.tagName)),
        inputComponentMatches: !splInput || splInput.value === expected,
        candidates: candidates.slice(0, 12).map((candidate) => ({
          tag: candidate.tagName,
          light: candidate.textContent.trim().slice(0, 180),
          composed: dom.text(candidate).slice(0, 180),
          titles: truncateTitles(candidate).slice(0, 3),
          visible: dom.visible(candidate),
        })),
      }
    : null;
const result = {
  valid: true,
  kind,
  point,
  focused: focusedOn(kind === "month" && operation.startsWith("year") ? picker.year : field),
  expected,
  committed: isCommitted,
  choiceRequired:
    inAutocomplete ||
    Boolean(pickRecord) ||
    popupNamed ||
    field.getAttribute("aria-expanded") === "true",
  inputMatches: field.value === expected,
  inputModelMatches: !splInput || splInput.value === expected,
  choiceMatches: uniqueChoices.length,
  historyKey: key,
  hasAutocomplete: inAutocomplete,
  hasMenu: menuVisible(),
  hasOptions: roots.some((root) => dom.all(root, "spl-select-option,[role=option]").some((option) => dom.visible(option))),
  choiceOpen: menuVisible(),
  locationChoiceDebug: locationDebug(),
  titleTimeline: diagnostics && key === "title" && window.__tavixTitleTraceField === field ? window.__tavixTitleTimeline : null,
  titleChoiceDebug,
  zeroChoices: uniqueChoices.length === 0,
  severalChoices: uniqueChoices.length > 1,
  lightLabelMatch: candidates.some((option) => normalized(option.textContent) === wanted),
  titledLabelMatch: candidates.some((option) => truncateTitles(option).some((title) => normalized(title) === wanted)),
  yearVisible: Boolean(picker && dom.visible(picker.year)),
};
if (picker) result.year = picker.year.value;
return result;
