// --- Fill script: the per-field procedure, its guards and the plain writes --------------------
//
// Inserted into the fill script after its token, wait and site constants; uses the choice
// procedures (fillSelect, fillCombobox) and the result helpers (counted, fail, handOff,
// allowWrite) that the script defines around it.
/* global observedIDs, wait, requireIdentity, fail, fillScope, counted, allowWrite, workdayHost,
   handOff, smartRecruitersHost, phenomPage, careerSourceHandOff,
   nativeHandOff, fillWorkdaySkills, choiceDiagnostics, inspectChoice, fillSmartHistoryMonth,
   fillSelect, fillCombobox, filled, untilFillPage, severalChoicePicks, deferringChoices,
   choiceLaterInPlan, awaitOtherChoices, fillTokenList */
/* exported fillItem */

const SCALAR_TYPES = new Set(["text", "textarea", "email", "tel", "number", "url", "search", "select", "select-one"]);
const RESTRICTED_TYPES = new Set(["password", "hidden", "file", "manual-writing"]);
const REFUSED_INPUT_TYPES = new Set(["password", "hidden", "file", "submit", "reset", "image"]);
const CHECKBOX_TRUTH = new Set(["yes", "true", "1", "i agree"]);
// Names and labels of fields that only the applicant may answer: secrets and human checks.
const IDENTITY_WORDS = /password|captcha|security[\s_-]*code|verification[\s_-]*code|one[\s_-]*time[\s_-]*code|\botp\b/i;
const CHOICE_SELECTOR =
  'input[type="checkbox"],input[type="radio"],[role="checkbox"],[role="switch"],[role="radio"],button[aria-pressed]';
// Controls chosen through a list of options they open (read-only or not).
const PICKER_SELECTOR = '[role="combobox"],[aria-haspopup="listbox"]';
const HISTORY_FREE_TEXT_KEYS = ["title", "company", "school", "location"];

// One normal form for every comparison of answers and captions.
function normalized(value) {
  if (!value) return "";
  return String(value)
    .replace(/[\u2018\u2019\u201B\u2032]/g, "'")
    .replace(/[\u201C\u201D]/g, '"')
    .replace(/[\u2010-\u2014]/g, "-")
    .replace(/\s+/g, " ")
    .trim()
    .toLowerCase();
}

const itemLabel = (item) => (typeof item.label === "string" ? item.label : "");
const plannedText = (item) => (item.value === undefined || item.value === null ? "" : String(item.value));
const itemId = (item) => (item.id === undefined || item.id === null ? "" : String(item.id));
const attributeSelector = (name, value) => `[${name}="${CSS.escape(value)}"]`;

function elementMatches(element, selector) {
  try {
    return !!element && element.nodeType === 1 && element.matches(selector);
  } catch (_) {
    return false;
  }
}

function directLabel(element) {
  if (!element) return "";
  return dom
    .labels(element)
    .map((label) => dom.text(label))
    .join(" ")
    .replace(/\s+/g, " ")
    .trim();
}

// A key of heldPage.remember for one kind of answer about an element.
const answerKeys = new WeakMap();
function answerKey(element, kind) {
  let keys = answerKeys.get(element);
  if (!keys) answerKeys.set(element, (keys = {}));
  return (keys[kind] ||= {});
}

// The answers a choice stands for; read once while the page's DOM stays as it is, since a group's
// procedure matches every choice against each requested answer and checks the result again.
function choiceValues(choice) {
  return heldPage.remember(answerKey(choice, "values"), null, () => readChoiceValues(choice));
}

function readChoiceValues(choice) {
  const values = [
    choice.value,
    choice.getAttribute("data-value"),
    directLabel(choice),
    choice.getAttribute("aria-label"),
    dom.text(choice),
  ].map(normalized);
  return values.filter((value, index) => value && values.indexOf(value) === index);
}

function isChecked(choice) {
  return dom.controlShows(choice).checked === true;
}

function callSafely(check) {
  try {
    return check() === true;
  } catch (_) {
    return false;
  }
}

// A form-less component picker or a component choice is a button of type "submit" by default.
function componentButton(element) {
  if (element.tagName !== "BUTTON") return false;
  if (element.getAttribute("role") === "combobox" && !element.form) return true;
  return (
    (element.hasAttribute("aria-pressed") || dom.toggleRowButton(element)) &&
    element.hasAttribute("data-vorn-apply-radio-group")
  );
}

// --- The page held still -----------------------------------------------------------------------
//
// Whether a control is shown and may be written is asked several times per field, and an answer read
// after a write makes the engine lay the page out again: about one layout per field. Those answers
// change only when the page's DOM changes (a revealed question, an added row, an opened picker), when
// its style sheets, a popover, an animation or the window's size change, or, where a style rule shows,
// hides or sizes something by a control's state (:checked, :focus, :has() and the like), when a
// control's state does. So while none of these happens the fill keeps its answers: the visibility of
// every scanned control is read once before the first write, in one layout, and a change of the DOM
// forgets only what it can have moved (the visibility of elements under, around or above the changed
// node; with sibling or :has() rules, all of it) and every other kept answer. Where a style sheet
// cannot be read, or the page has shadow trees or custom elements (whose changes the watch does not
// see), every answer is read afresh as before.
const heldPage = (() => {
  // The one attribute the fill itself writes: a record of the choice it committed.
  const OWN_ATTRIBUTE = /^data-vorn-apply-committed-choice$/;
  // Pseudo-classes that no write of the fill changes without changing the DOM (attributes, children).
  const STEADY_PSEUDO = new Set([
    "not", "is", "where", "nth-child", "nth-last-child", "nth-of-type", "nth-last-of-type", "first-child",
    "last-child", "only-child", "first-of-type", "last-of-type", "only-of-type", "root", "empty", "link",
    "any-link", "visited", "lang", "dir", "disabled", "enabled", "required", "optional", "read-only",
    "read-write", "hover", "active", "scope", "-webkit-any",
  ]);
  const PSEUDO_ELEMENT = /::|:(?:before|after|first-line|first-letter)\b/i;
  // Properties a state's rule may set without showing, hiding or sizing anything.
  const COSMETIC =
    /^(?:color|background(?:-[a-z-]+)?|outline(?:-[a-z]+)?|box-shadow|text-decoration(?:-[a-z]+)?|text-shadow|cursor|caret-color|accent-color|fill|stroke(?:-[a-z]+)?|border(?:-(?:top|right|bottom|left|block|inline)(?:-(?:start|end))?)?-color|transition(?:-[a-z]+)?|filter|pointer-events|z-index)$/;
  const SHAKES = ["toggle", "transitionend", "animationend", "fullscreenchange"];

  let watch = null;
  let steady = false; // answers may be kept
  let broad = false; // a change of the DOM may move anything
  let sheetsPrint = "";
  let epoch = 0;
  const shownAnswers = new Map(); // element → whether it is shown
  const answers = new Map(); // key → {epoch, tag, value}

  const forgetAll = () => {
    epoch += 1;
    shownAnswers.clear();
    answers.clear();
  };

  // Reads the page's rules: null when one cannot be read or may change what is shown by a
  // control's state; else whether any rule depends on siblings or descendants.
  const rulesOf = () => {
    let relational = false;
    const unsteady = (rule) => {
      if (typeof CSSContainerRule === "function" && rule instanceof CSSContainerRule) return true;
      if (!(rule instanceof CSSStyleRule)) return false;
      const selector = String(rule.selectorText || "");
      if (selector.includes(":has(") || /[+~]/.test(selector.replace(/\[[^\]]*\]|\([^()]*\)/g, ""))) relational = true;
      // A rule for pseudo-elements alone styles no control or label.
      if (selector.split(",").every((part) => PSEUDO_ELEMENT.test(part))) return false;
      const pseudo = selector.match(/(?<![:\\]):[a-zA-Z-]+/g) || [];
      if (pseudo.every((name) => STEADY_PSEUDO.has(name.slice(1).toLowerCase()))) return false;
      const style = rule.style;
      for (let index = 0; style && index < style.length; index += 1) {
        if (!COSMETIC.test(style[index])) return true;
      }
      return false;
    };
    return dom.anyStyleRule(unsteady) ? null : { relational };
  };

  // Shadow trees, slots and custom elements: their changes and states are not watched.
  const unwatchedKind = (element) =>
    element.nodeType === 1 && (!!element.shadowRoot || element.tagName === "SLOT" || element.tagName.includes("-"));
  const holdsUnwatched = (root) => {
    if (unwatchedKind(root)) return true;
    const inner = root.getElementsByTagName("*");
    for (let index = 0; index < inner.length; index += 1) if (unwatchedKind(inner[index])) return true;
    return false;
  };

  const readPage = () => {
    forgetAll();
    const rules = rulesOf();
    steady = !!watch && !!rules && !holdsUnwatched(document.documentElement);
    broad = !!rules && rules.relational;
    sheetsPrint = dom.sheetsPrint();
  };

  const note = (records) => {
    if (!steady) return;
    const changed = [];
    for (const record of records) {
      if (record.type === "attributes" && OWN_ATTRIBUTE.test(record.attributeName || "")) continue;
      for (const node of record.addedNodes || []) {
        if (node.nodeType === 1 && holdsUnwatched(node)) steady = false;
      }
      changed.push(record.target);
    }
    if (!changed.length) return;
    epoch += 1;
    answers.clear();
    if (broad || !steady) {
      shownAnswers.clear();
      return;
    }
    for (const element of [...shownAnswers.keys()]) {
      if (!element.isConnected || changed.some((node) => node === element || node.contains(element) || element.contains(node))) {
        shownAnswers.delete(element);
      }
    }
  };

  const shake = () => {
    if (watch) forgetAll();
  };

  const settle = () => {
    if (!watch) return;
    const pending = watch.takeRecords();
    if (pending.length) note(pending);
    if (steady && dom.sheetsPrint() !== sheetsPrint) readPage();
  };

  const begin = () => {
    if (watch || typeof MutationObserver !== "function") return;
    try {
      watch = new MutationObserver(note);
      watch.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    } catch (_) {
      watch = null;
      return;
    }
    for (const type of SHAKES) document.addEventListener(type, shake, true);
    window.addEventListener("resize", shake);
    readPage();
  };

  const end = () => {
    if (!watch) return;
    watch.disconnect();
    watch = null;
    for (const type of SHAKES) document.removeEventListener(type, shake, true);
    window.removeEventListener("resize", shake);
    steady = false;
    forgetAll();
  };

  // The portal guard's memo of form verdicts, kept while the page's DOM stays as it is (a form's
  // verdict reads only its attributes, controls and captions); undefined while answers are read
  // afresh, so that the guard works each form out again.
  let verdicts = null;
  const formVerdicts = () => {
    settle();
    if (!steady) return undefined;
    if (!verdicts || verdicts.epoch !== epoch) verdicts = { epoch, scan: portalSearchScan() };
    return verdicts.scan;
  };

  // Whether the element is shown (dom.visible), kept while nothing can have changed it.
  const shown = (element) => {
    settle();
    if (!steady || !element || element.ownerDocument !== document) return dom.visible(element);
    let answer = shownAnswers.get(element);
    if (answer === undefined) {
      answer = dom.visible(element);
      // An answer read by style alone is not the whole test: it is kept for no later look.
      if (element.isConnected && !dom.readingByStyleAlone()) shownAnswers.set(element, answer);
    }
    return answer;
  };

  // The answer of `compute` for the key, kept while the page's DOM stays as it is and `tag` is the
  // same; `compute(passing)` calls `passing()` when its answer rests on something else too.
  const remember = (key, tag, compute) => {
    settle();
    if (!steady) return compute(() => {});
    const known = answers.get(key);
    if (known && known.epoch === epoch && known.tag === tag) return known.value;
    let keep = !dom.readingByStyleAlone();
    const value = compute(() => {
      keep = false;
    });
    settle();
    if (keep && steady) answers.set(key, { epoch, tag, value });
    return value;
  };

  return { begin, end, shown, remember, formVerdicts };
})();

function canFill(element) {
  if (!element || element.nodeType !== 1 || !element.isConnected) return false;
  const identities = window.__vornApplyTextIdentities;
  const check = identities && typeof identities.get === "function" ? identities.get(element) : null;
  return heldPage.remember(element, check, (passing) => writable(element, check, passing));
}

function writable(element, check, passing) {
  if (dom.closest(element, '[hidden],[inert],[aria-hidden="true"]')) return false;
  if (isPortalSearchControl(element, heldPage.formVerdicts())) return false;
  if (element.disabled === true || elementMatches(element, ":disabled")) return false;
  // A read-only box takes no typing; a read-only picker is still chosen through its options.
  if (element.readOnly === true && !elementMatches(element, PICKER_SELECTOR)) return false;
  if (element.getAttribute("aria-disabled") === "true") return false;
  if (typeof check === "function" && !callSafely(check)) return false;
  const type = String(element.type ?? "").toLowerCase();
  if (REFUSED_INPUT_TYPES.has(type) && !componentButton(element)) return false;
  let shown =
    heldPage.shown(element) ||
    dom.historyMonthVisible(element) ||
    (elementMatches(element, CHOICE_SELECTOR) && dom.labels(element).some((label) => heldPage.shown(label)));
  if (!shown && elementMatches(element, 'input[role="combobox"]')) {
    // A committed choice is also the input's value, which changes without the DOM.
    passing();
    shown = dom.committedChoiceValues(element).length > 0;
  }
  if (!shown) return false;
  const identity = [element.getAttribute("name"), element.id, element.getAttribute("aria-label"), directLabel(element)]
    .filter((part) => part)
    .join(" ");
  return !IDENTITY_WORDS.test(identity);
}

// The item's control as the page shows it now; null when a text control was reused for another
// question since the scan.
function resolveField(item) {
  const id = itemId(item);
  const selector = attributeSelector("data-vorn-apply-field", id);
  let element = document.querySelector(selector) || dom.one(document, selector);
  if (!element && observedIDs.has(id)) element = dom.byId(observedIDs.get(id));
  const planIdentities = window.__vornApplyTextPlanIdentities;
  const matcher = planIdentities && typeof planIdentities.get === "function" ? planIdentities.get(id) : null;
  if (element && typeof matcher === "function") {
    if (!callSafely(() => matcher(element))) return null;
    window.__vornApplyTextIdentities ||= new WeakMap();
    window.__vornApplyTextIdentities.set(element, () => matcher(element));
  }
  return element || null;
}

function scannedReceipt(item) {
  const receipts = window.__tavixScannedFieldIdentities;
  return receipts && typeof receipts.get === "function" ? receipts.get(itemId(item)) : null;
}

function receiptValid(receipt) {
  if (!receipt || typeof receipt.valid !== "function") return false;
  return heldPage.remember(receipt, receipt.valid, () => callSafely(() => receipt.valid()));
}

async function pointAt(target, options) {
  if (typeof window.__vornApplyPointAt !== "function") return;
  try {
    await window.__vornApplyPointAt(target, options);
  } catch (_) {
    // The cursor is decoration; the fill goes on without it.
  }
}

// --- Events ---------------------------------------------------------------------------------

// Runs `action` while no form of the document may submit: a choice drawn as a button without a
// type, or a page handler reacting to a click, must never send the application.
function withoutSubmission(element, action) {
  const block = (event) => {
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  const form = element?.form || dom.closest(element, "form");
  document.addEventListener("submit", block, true);
  if (form) form.addEventListener("submit", block, true);
  try {
    return action();
  } finally {
    document.removeEventListener("submit", block, true);
    if (form) form.removeEventListener("submit", block, true);
  }
}

function dispatchMouseSequence(target) {
  if (!target || typeof target.dispatchEvent !== "function") return;
  const box = target.getBoundingClientRect();
  const base = {
    bubbles: true,
    cancelable: true,
    composed: true,
    view: window,
    button: 0,
    clientX: box.left + Math.min(12, box.width / 2),
    clientY: box.top + Math.min(12, box.height / 2),
  };
  const pointer = typeof PointerEvent === "function";
  const pointerFields = { pointerId: 1, pointerType: "mouse", isPrimary: true };
  withoutSubmission(target, () => {
    if (pointer) target.dispatchEvent(new PointerEvent("pointerdown", { ...base, ...pointerFields, buttons: 1 }));
    target.dispatchEvent(new MouseEvent("mousedown", { ...base, buttons: 1 }));
    if (pointer) target.dispatchEvent(new PointerEvent("pointerup", { ...base, ...pointerFields, buttons: 0 }));
    target.dispatchEvent(new MouseEvent("mouseup", { ...base, buttons: 0 }));
    target.dispatchEvent(new MouseEvent("click", { ...base, buttons: 0 }));
  });
}

// Sets the value through the element type's own setter, past any setter a framework installed on
// the element, so that the framework's change tracking sees the new value.
function setNativeValue(element, value) {
  const prototype =
    element.tagName === "TEXTAREA"
      ? HTMLTextAreaElement.prototype
      : element.tagName === "INPUT"
        ? HTMLInputElement.prototype
        : null;
  const setter = prototype ? Object.getOwnPropertyDescriptor(prototype, "value")?.set : null;
  if (setter) setter.call(element, value);
  else element.value = value;
}

function dispatchInputAndChange(element) {
  element.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
  element.dispatchEvent(new Event("change", { bubbles: true, composed: true }));
}

function commitDateBlur(element) {
  let blurred = false;
  let focusedOut = false;
  const onBlur = () => {
    blurred = true;
  };
  const onFocusOut = () => {
    focusedOut = true;
  };
  element.addEventListener("blur", onBlur);
  element.addEventListener("focusout", onFocusOut);
  try {
    element.blur();
    if (!blurred) element.dispatchEvent(new FocusEvent("blur", { bubbles: false, composed: true }));
    if (!focusedOut) element.dispatchEvent(new FocusEvent("focusout", { bubbles: true, composed: true }));
  } finally {
    element.removeEventListener("blur", onBlur);
    element.removeEventListener("focusout", onFocusOut);
  }
}

function sendKey(element, key) {
  const digit = /^\d$/.test(key);
  const keyCode = key === "Backspace" ? 8 : key === "Delete" ? 46 : key.charCodeAt(0);
  for (const type of ["keydown", "keypress", "keyup"]) {
    element.dispatchEvent(
      new KeyboardEvent(type, {
        key,
        code: digit ? `Digit${key}` : key,
        keyCode,
        which: keyCode,
        charCode: type === "keypress" ? keyCode : 0,
        bubbles: true,
        cancelable: true,
        composed: true,
      }),
    );
  }
}

// A Workday date spin-button keeps its own key buffer: it is cleared and typed with keys.
async function typeWorkdayDatePart(element, value, item) {
  const wanted = String(value ?? "").trim();
  if (!/^\d{1,4}$/.test(wanted)) return false;
  const digits = String(Number(wanted));
  let control = element;
  const fresh = () => resolveField(item) || control;
  try {
    control.focus({ preventScroll: true });
  } catch (_) {
    // A control that cannot take focus is typed into all the same.
  }
  for (let i = 0; i < 5; i += 1) {
    sendKey(control, "Backspace");
    await wait(25);
    control = fresh();
  }
  sendKey(control, "Delete");
  await wait(25);
  for (const digit of digits) {
    control = fresh();
    if (!canFill(control)) return false;
    sendKey(control, digit);
    await wait(50);
  }
  control = fresh();
  commitDateBlur(control);
  await wait(100);
  control = fresh();
  const shown = dom.controlShows(control).value.trim();
  return /^\d{1,4}$/.test(shown) && Number(shown) === Number(wanted) && control.getAttribute("aria-invalid") !== "true";
}

// --- Verification ---------------------------------------------------------------------------

const PHONE_TEXT = /^\+?[\d\s().-]+$/;

function phoneMatches(control, item, value) {
  const kind = String(control.type ?? "").toLowerCase();
  if (kind !== "tel" && item.type !== "tel") return false;
  const shown = normalized(control.value);
  const wanted = normalized(value);
  if (!PHONE_TEXT.test(shown) || !PHONE_TEXT.test(wanted)) return false;
  const digits = wanted.replace(/\D/g, "");
  return digits.length >= 7 && digits.length <= 15 && shown.replace(/\D/g, "") === digits;
}

function datePartMatches(control, item, value) {
  if (control.getAttribute("role") !== "spinbutton") return false;
  const names = [itemLabel(item), control.id, control.getAttribute("data-automation-id")].join(" ").toLowerCase();
  if (!/month|year|datesection/.test(names)) return false;
  const shown = dom.controlShows(control).value.trim();
  const wanted = String(value ?? "").trim();
  return /^\d{1,4}$/.test(shown) && /^\d{1,4}$/.test(wanted) && Number(shown) === Number(wanted);
}

function isCheckboxControl(control) {
  return String(control.type ?? "").toLowerCase() === "checkbox" || ["checkbox", "switch"].includes(control.getAttribute("role"));
}

function verifiedWrite(control, item, value, checkboxTarget) {
  if (control.tagName === "SELECT" && control.multiple) {
    // A list of several choices holds the answer when it shows just the options its lines choose.
    const picks = severalChoicePicks(control, value);
    const chosen = dom.chosenOptions(control);
    return chosen.length > 0 && chosen.length === picks.size && chosen.every((option) => picks.has(option));
  }
  // A list holding the planned option's own value holds the answer.
  if (control.tagName === "SELECT" && value !== "" && dom.chosenOptions(control)[0]?.value === value) return true;
  const country = dom.residenceCountryMatches(control, item);
  if (country !== null && country !== undefined) return country;
  if (isCheckboxControl(control)) return isChecked(control) === checkboxTarget;
  const wanted = normalized(value);
  if (normalized(control.value) === wanted) return true;
  if (phoneMatches(control, item, value) || datePartMatches(control, item, value)) return true;
  if (control.tagName === "SELECT") {
    const selected = dom.chosenOptions(control)[0];
    if (selected && (normalized(selected.text) === wanted || dom.answerShown(selected.label || selected.text, value))) {
      return true;
    }
  }
  return false;
}

// --- Choice groups --------------------------------------------------------------------------

function groupAccess(item) {
  const groups = window.__tavixScannedChoiceGroups;
  const lookup = () => (groups && typeof groups.get === "function" ? groups.get(itemId(item)) : null);
  const receipt = lookup();
  const receiptHolds = () => {
    const current = window.__tavixScannedChoiceGroups;
    const now = current && typeof current.get === "function" ? current.get(itemId(item)) : null;
    return !!receipt && now === receipt && receiptValid(receipt);
  };
  return {
    usable: !requireIdentity || receiptHolds(),
    fillable: (choice) => canFill(choice) && (!requireIdentity || receiptHolds()),
  };
}

async function fillCheckboxGroup(item) {
  const failLabel = itemLabel(item) || "Checkbox choices";
  const access = groupAccess(item);
  if (!access.usable) return fail(failLabel);
  const choices = dom.all(document, attributeSelector("data-vorn-apply-group", itemId(item)));
  const value = plannedText(item);
  const whole = normalized(value);
  const holders = (wanted) => choices.filter((choice) => choiceValues(choice).includes(wanted));
  const requested =
    whole && holders(whole).length === 1
      ? [whole]
      : [...new Set(value.split(/[,;\r\n]+/).map(normalized).filter((part) => part))];
  if (
    !choices.length ||
    !requested.length ||
    choices.some((choice) => !access.fillable(choice)) ||
    requested.some((wanted) => holders(wanted).length !== 1)
  ) {
    return fail(failLabel);
  }
  const target = (choice) => choiceValues(choice).some((entry) => requested.includes(entry));
  if (fillScope && choices.every((choice) => isChecked(choice) === target(choice))) return counted();
  if (!allowWrite(item, choices, value)) return;
  let checkedCount = 0;
  for (const choice of choices) {
    const wanted = target(choice);
    if (isChecked(choice) !== wanted) {
      await pointAt(choice);
      if (!access.fillable(choice)) continue;
      withoutSubmission(choice, () => choice.click());
      if (access.fillable(choice)) choice.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
      if (access.fillable(choice)) choice.dispatchEvent(new Event("change", { bubbles: true, composed: true }));
    }
    if (wanted) checkedCount += 1;
  }
  await wait(80);
  const done =
    checkedCount === requested.length &&
    choices.every((choice) => access.fillable(choice) && isChecked(choice) === target(choice));
  return done ? counted() : fail(failLabel);
}

async function fillRadioGroup(item) {
  const failLabel = itemLabel(item) || "Choose an option";
  const access = groupAccess(item);
  if (!access.usable) return fail(failLabel);
  const choices = dom.all(document, attributeSelector("data-vorn-apply-radio-group", itemId(item)));
  const value = plannedText(item);
  const wanted = normalized(value);
  // Exactly one choice may carry the answer; two are a question the plan cannot settle.
  let matching = wanted ? choices.filter((choice) => choiceValues(choice).includes(wanted)) : [];
  if (wanted && !matching.length) {
    // The choice the answer is in other words ("Yes, I am authorized" for "Yes").
    const at = dom.fitChoice(
      value,
      choices.map((choice) => ({ label: directLabel(choice) || dom.text(choice), value: choice.value })),
    );
    if (at >= 0) matching = [choices[at]];
  }
  if (matching.length !== 1 || !access.fillable(matching[0])) return fail(failLabel);
  const choice = matching[0];
  if (fillScope && isChecked(choice)) return counted();
  if (!allowWrite(item, choices, value)) return;
  await pointAt(choice);
  if (!access.fillable(choice)) return fail(failLabel);
  const form = choice.form || dom.closest(choice, "form");
  const blockOwnSubmit = (event) => {
    if (event.submitter !== choice) return;
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  if (form) form.addEventListener("submit", blockOwnSubmit, true);
  try {
    if (!isChecked(choice)) withoutSubmission(choice, () => choice.click());
    if (access.fillable(choice)) choice.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
    if (access.fillable(choice)) choice.dispatchEvent(new Event("change", { bubbles: true, composed: true }));
    await wait(80);
  } finally {
    if (form) form.removeEventListener("submit", blockOwnSubmit, true);
  }
  return access.fillable(choice) && isChecked(choice) ? counted() : fail(failLabel);
}

// --- Hand-offs to native input --------------------------------------------------------------

const SPONSORSHIP_SOURCES = ["work authorization profile", "answer memory"];
const ORACLE_PLACE_PROMPT = /^(?:city|county|postal code|zip(?: code)?)[\s*:✱]*$/i;
const PHENOM_PROMPT = /^(?:(?:legal\s+)?(?:first|last)\s+name|city|email(?:\s+address)?|phone(?:\s+number)?)[\s*]*$/i;
const CITY_PROMPT = /^(?:city|location)\s*\**$/i;
const SMART_HISTORY_TYPES = ["text", "search", "textarea", "checkbox", "smart-history-month"];
// The entry details SmartRecruiters' history input types natively; a date part ("start_year" in a
// YYYY box) is written as any field is.
const SMART_HISTORY_KEYS = ["title", "company", "school", "degree", "field_of_study", "location", "country", "description",
  "start_date", "end_date", "current"];

// A field of SmartRecruiters' own history editor, as that family's driver marks it; a history
// drawn otherwise on its pages is filled as every family's is.
function familyEditorField(item, control = resolveField(item)) {
  return smartRecruitersHost && !!item.historySection && !!control
    && !!dom.closest(control, "[data-tavix-history-section]");
}

// H1 and H2: history fields that only real typing keeps, taken before any control test.
function historyHandOff(item) {
  const planned = plannedText(item);
  const source = String(item.source ?? "");
  if (
    workdayHost &&
    item.historySection === "work" &&
    item.historyKey === "description" &&
    item.type === "textarea" &&
    source.includes("résumé")
  ) {
    handOff("nativeWorkdayTextareas", { id: itemId(item), value: planned });
    return true;
  }
  if (
    (item.historySection === "work" || item.historySection === "education") &&
    SMART_HISTORY_KEYS.includes(item.historyKey) &&
    SMART_HISTORY_TYPES.includes(item.type) &&
    familyEditorField(item)
  ) {
    handOff("nativeSmartHistory", { id: itemId(item), value: planned, label: itemLabel(item) });
    return true;
  }
  return false;
}

// H3 to H7: widgets whose own model ignores a value set by script.
function widgetHandOff(item, control, value) {
  const id = itemId(item);
  const label = itemLabel(item);
  const source = String(item.source ?? "");
  if (
    workdayHost &&
    item.type === "textarea" &&
    control.tagName === "TEXTAREA" &&
    !item.historySection &&
    SPONSORSHIP_SOURCES.includes(source) &&
    dom.workdaySponsorshipDetails(label)
  ) {
    handOff("nativeWorkdayTextareas", { id, value, sponsorshipDetails: true });
    return true;
  }
  if (
    dom.oracleCXHost &&
    elementMatches(control, 'input.cx-select-input[role="combobox"]') &&
    // The family's driver types a query into the input and clicks a row of its results.
    !control.readOnly &&
    (dom.residenceCountryAliases(label, value).length > 0 ||
      dom.addressStateAliases(label, value).length > 0 ||
      ORACLE_PLACE_PROMPT.test(label))
  ) {
    handOff("nativeCountries", { id, value, domID: control.id || "" });
    return true;
  }
  if (
    phenomPage() &&
    ["text", "email", "tel"].includes(String(control.type ?? "").toLowerCase()) &&
    !control.readOnly &&
    PHENOM_PROMPT.test(label)
  ) {
    handOff("nativeTextInputs", { id, value, label });
    return true;
  }
  if (careerSourceHandOff(item, value, control)) {
    handOff("nativeCareerSources", { id, value });
    return true;
  }
  if (
    smartRecruitersHost &&
    !item.historySection &&
    item.type === "combobox" &&
    // The question driver types into the component's search box; a component drawn as a listbox
    // button is chosen like any other picker.
    elementMatches(control, 'input[role="combobox"]') &&
    !control.readOnly &&
    dom.closest(control, "spl-autocomplete,spl-select") &&
    !CITY_PROMPT.test(label) &&
    dom.addressStateAliases(label, value).length === 0
  ) {
    handOff("nativeSmartQuestions", { id, value });
    return true;
  }
  return false;
}

function redrawnLocationPicker(item, control) {
  const domID = observedIDs.get(itemId(item));
  if (!dom.oracleCXHost || !domID || !control || control.id !== domID || control.getAttribute("data-vorn-apply-field")) {
    return false;
  }
  return widgetHandOff(item, control, plannedText(item));
}

// H8: SmartRecruiters' city and state geocoder.
function locationHandOffFits(item, value) {
  const label = itemLabel(item);
  if (!smartRecruitersHost || !["combobox", "text", "search"].includes(item.type)) return false;
  // A history entry's own place is a text of the entry, not the applicant's address.
  if (item.historySection) return false;
  return CITY_PROMPT.test(label) || dom.addressStateAliases(label, value).length > 0;
}

function locationHandOff(item, value) {
  if (!locationHandOffFits(item, value)) return false;
  handOff("nativeLocations", { id: itemId(item), value, label: itemLabel(item) });
  return true;
}

// Whether a <dialog> was opened as a modal one (an engine without :modal reads it as one).
function shownModally(dialog) {
  try {
    return dialog.matches(":modal");
  } catch (_) {
    return true;
  }
}

// Whether a control lies outside the modal dialog open over the page: a person's press on it
// lands on the dialog.
function behindOpenDialog(control) {
  const dialogs = dom
    .all(document, 'dialog[open],[role="dialog"][aria-modal="true"],[role="alertdialog"][aria-modal="true"]')
    .filter((dialog) => dom.visible(dialog) && (dialog.tagName !== "DIALOG" || shownModally(dialog)));
  return dialogs.length > 0 && !dialogs.some((dialog) => dom.contains(dialog, control));
}

// H9 to H11 (after the cursor): Workday prompts and date parts; with native hand-off off the
// skills and date parts are filled here instead. True when the item has ended.
async function promptHandOff(item, control, value) {
  const id = itemId(item);
  const label = itemLabel(item);
  // A field of study goes to the prompt keyboard only when its control is Workday's multiselect
  // prompt (as the page draws it, or as the plan's widget kind says); a plain text box of the same
  // question is typed into as text.
  const promptControl = item.type === "workday-skills" || dom.workdayMonikerInput(control);
  if (item.historySection === "education" && item.historyKey === "field_of_study" && promptControl) {
    if (!control.id) fail(label || "Field of Study");
    else handOff("nativeSkills", { id, domID: control.id, value, fieldLabel: "Field of Study" });
    return true;
  }
  if (item.type === "workday-skills") {
    if (nativeHandOff) {
      if (!control.id) fail("Skills");
      else handOff("nativeSkills", { id, domID: control.id, value });
      return true;
    }
    const outcome = await fillWorkdaySkills(item);
    choiceDiagnostics.push({
      kind: "skills",
      requested: outcome.requested,
      selected: outcome.selected,
      unavailable: outcome.unavailable,
    });
    if (outcome.selected > 0 && outcome.unavailable === 0) counted();
    else fail(`Skills (${outcome.unavailable} unavailable)`);
    return true;
  }
  if (control.getAttribute("role") === "spinbutton" && workdayHost) {
    if (nativeHandOff) {
      if (!control.id) fail(label || "Date");
      else handOff("nativeDates", { id, domID: control.id, value, label: label || "Date" });
      return true;
    }
    if (await typeWorkdayDatePart(control, value, item)) counted();
    else fail(label || "Date");
    return true;
  }
  return false;
}

// --- The per-field procedure ----------------------------------------------------------------

// Whether the control shows this answer as its choice now (a caption, chosen option or tokens):
// never the text typed into an entry box, which a combobox may not have taken, nor a check box's
// or radio's value, which is the choice it stands for.
// Whether the control already shows the answer, in its words or an equivalent of them ("Portland,
// Oregon, United States" for "Portland, OR"): a control that does is right and is never typed over.
// A history month ("2020-02") as a text box asks for it by its placeholder ("MM/YYYY" gives
// "02/2020"); any other value as it is.
function monthAsTheBoxWrites(control, item, value) {
  const month = /^(\d{4})-(0[1-9]|1[0-2])$/.exec(value);
  if (!month || !["start_date", "end_date"].includes(item.historyKey) || control.tagName !== "INPUT") return value;
  if (["month", "date"].includes(String(control.type).toLowerCase())) return value;
  const format = String(control.getAttribute("placeholder") ?? "").trim().toUpperCase();
  if (/^MM\s*\/\s*YYYY$/.test(format)) return `${month[2]}/${month[1]}`;
  if (/^MM\s*-\s*YYYY$/.test(format)) return `${month[2]}-${month[1]}`;
  return value;
}

// An answer as the box writes it: a history month in a text box's own format, a number in a number
// box's digits ("120000" for "$120,000"; a box of type number keeps nothing else it is given).
function asTheBoxWrites(control, item, value) {
  const month = monthAsTheBoxWrites(control, item, value);
  if (control.tagName !== "INPUT" || String(control.type).toLowerCase() !== "number") return month;
  return dom.answerNumber(month) ?? month;
}

// A text box whose placeholder gives a date's format ("MM/DD/YYYY") keeps a date: an answer in
// words ("Two weeks") is none, and is not typed into it.
function dateBoxRefuses(control, value) {
  return dom.dateFormatBox(control) && !/\d/.test(String(value ?? ""));
}

// The answer a box took in its own format, recorded as its committed text: the page holds the planned
// answer while the box still shows it, in whatever way the answer was planned.
function recordBoxText(control) {
  control.dataset.vornApplyCommittedChoice = String(control.value ?? "");
}

// A token box holds an entry only as a token that is it: a token holding it among other words
// ("Python (Django)" for "Python") is another entry.
function showsAnswer(control, value, item) {
  const shows = dom.controlShows(control);
  const wanted = normalized(value);
  const holds = item?.type === "token-list" ? dom.answerIsShown : dom.answerShown;
  return (
    !shows.typed &&
    shows.checked === null &&
    !!wanted &&
    shows.values.some((shown) => normalized(shown) === wanted || holds(shown, value))
  );
}

// How long a native list is waited for at most while it loads the options an earlier choice asked.
const DEPENDENT_LIST_LIMIT_MS = 6000;

// The hidden fields that keep the pick of a text box (none for a box that keeps its own text).
function typedBoxCompanions(control) {
  if (!elementMatches(control, 'input[type="text"],input[type="search"],input:not([type])')) return [];
  return heldPage.remember(answerKey(control, "companions"), null, () => dom.companionFields(control));
}

function alreadyHolds(item, control, value) {
  const invalid = control.getAttribute("aria-invalid") === "true";
  if (invalid) return false;
  if (SCALAR_TYPES.has(item.type) && control.value === value && !dom.nativeInvalid(control)) {
    const companions = typedBoxCompanions(control);
    return companions.length === 0 || dom.companionRecord(companions) !== "";
  }
  return showsAnswer(control, value, item);
}

async function fillItem(item, index) {
  const label = itemLabel(item);
  const planned = plannedText(item);

  // The control as the page shows it now; found once, since nothing below changes the page before
  // the write.
  let control;
  if (requireIdentity && item.type !== "radio-group" && item.type !== "checkbox-group") {
    control = resolveField(item);
    const receipt = scannedReceipt(item);
    if (!control || !receipt || receipt.element !== control || !receiptValid(receipt)) {
      // An Oracle location picker the site drew anew under its DOM id (a choice this fill made
      // above it empties and redraws it) goes to the family's driver, which finds it by that id.
      if (nativeHandOff && redrawnLocationPicker(item, control)) return;
      inspectChoice("identity-rejected", item, index, control);
      return fail(label || "Application field changed");
    }
  }
  if (nativeHandOff && historyHandOff(item)) return;
  if (RESTRICTED_TYPES.has(item.type)) return fail(label || "Restricted field");
  if (item.type === "checkbox-group") return fillCheckboxGroup(item);
  if (item.type === "radio-group") return fillRadioGroup(item);

  if (control === undefined) control = resolveField(item);
  // A list that opens only once an earlier choice of this fill is made (a state list filled after
  // the country, drawn disabled or "Loading…" until then; a city picker enabled once the state is
  // chosen) is waited for on the page.
  const awaitingChoice = () =>
    control.tagName === "SELECT" ? dom.listAwaitingOptions(control) : control.disabled === true;
  const dependent = control && control.isConnected && elementMatches(control, 'select,input[role="combobox"]');
  // One that waits on a choice later in the plan is written after it.
  if (dependent && deferringChoices && choiceLaterInPlan(index) && awaitingChoice()) {
    return awaitOtherChoices(item, index, control, false);
  }
  if (dependent && filled > 0 && awaitingChoice()) {
    await untilFillPage(awaitingChoice, (awaiting) => !awaiting, DEPENDENT_LIST_LIMIT_MS);
  }
  const fillable = canFill(control);
  // A history month in a text box is held in the box's own format ("02/2020" for "2020-02"), a
  // number in a number box's digits.
  const boxText = fillable ? asTheBoxWrites(control, item, planned) : planned;
  if (fillable && fillScope && alreadyHolds(item, control, boxText)) {
    if (boxText !== planned) recordBoxText(control);
    return counted();
  }
  // A lookup the native keyboard types into is pressed as a person presses it: behind an open modal
  // dialog (a history entry's editor) the press lands on the dialog, so it waits, unwritten, for a
  // fill once the dialog has closed.
  if (fillable && nativeHandOff && locationHandOffFits(item, planned) && behindOpenDialog(control)) {
    return fail(label || "City");
  }
  if (fillable && !allowWrite(item, [control], planned)) return;
  if (item.type === "smart-history-month") {
    return (await fillSmartHistoryMonth(control, planned)) ? counted() : fail(label || "Résumé month");
  }
  // A read-only box (the account's e-mail, shown as text or as an e-mail) holds the answer when it
  // shows it.
  if (
    control &&
    elementMatches(control, "input[readonly],textarea[readonly]") &&
    !elementMatches(control, PICKER_SELECTOR) &&
    dom.visible(control) &&
    normalized(planned) !== "" &&
    normalized(control.value) === normalized(planned)
  ) {
    return counted();
  }
  // A read-only box that already shows the answer, or an equivalent of it ("+1 (United States)"
  // for "United States"), holds it: nobody can type into it, and nothing needs to.
  if (
    control &&
    control.tagName === "INPUT" &&
    control.readOnly &&
    !control.disabled &&
    dom.visible(control) &&
    control.getAttribute("aria-invalid") !== "true" &&
    dom.answerShown(String(control.value ?? ""), planned)
  ) {
    // The page's own pick, recorded as the committed choice the answered check reads.
    control.dataset.vornApplyCommittedChoice = String(control.value ?? "");
    return counted();
  }
  if (!fillable) {
    inspectChoice("control-unavailable", item, index, control);
    return fail(label || "Application field");
  }

  const value =
    familyEditorField(item, control)
      ? dom.smartHistoryText(item.historyKey, planned)
      : asTheBoxWrites(control, item, planned);
  if (dateBoxRefuses(control, value)) return fail(label || "Date");
  if (nativeHandOff && widgetHandOff(item, control, value)) return;
  if (!SCALAR_TYPES.has(item.type) && showsAnswer(control, value, item)) return counted();
  if (nativeHandOff && locationHandOff(item, value)) return;

  await pointAt(control);
  if (!canFill(control)) return fail(label || "Application field");
  if (await promptHandOff(item, control, value)) return;
  if (item.type === "token-list") return fillTokenList(control, item, value);

  let checkboxTarget = false;
  const historyFreeText =
    familyEditorField(item, control) &&
    HISTORY_FREE_TEXT_KEYS.includes(item.historyKey) &&
    elementMatches(control, "input[type=text],input[type=search],input:not([type])");
  if (historyFreeText || dom.freeTextStreetAddress(control, label)) {
    setNativeValue(control, value);
  } else if (control.tagName === "SELECT") {
    if (!fillSelect(control, item, value)) return;
  } else if (
    item.type === "combobox" ||
    item.type === "phone-country-code" ||
    control.getAttribute("role") === "combobox"
  ) {
    return fillCombobox(control, item, value, index);
  } else if (isCheckboxControl(control)) {
    checkboxTarget = CHECKBOX_TRUTH.has(value.toLowerCase());
    if (isChecked(control) !== checkboxTarget) {
      // A label element passes its press to its box; a text that only names the control
      // (aria-labelledby, as a switch drawn as a button has it) does not, so the control is pressed.
      const target = dom.labels(control).find((entry) => entry.tagName === "LABEL" && dom.visible(entry)) || control;
      await pointAt(target);
      dispatchMouseSequence(target);
    }
  } else if (String(control.type ?? "").toLowerCase() === "radio") {
    const enclosing = dom.closest(control, "label");
    const caption = (enclosing ? dom.text(enclosing) : String(control.value ?? "")).trim().toLowerCase();
    const answer = value.toLowerCase();
    if (caption !== answer && String(control.value ?? "").toLowerCase() !== answer) return;
    withoutSubmission(control, () => {
      control.checked = true;
    });
  } else {
    // A box whose pick the site keeps in a hidden field beside it is a lookup: its answer is the
    // place the site keeps, chosen among its suggestions, never the text typed into it.
    const companions = typedBoxCompanions(control);
    if (companions.length) return fillCombobox(control, item, value, index, companions);
    setNativeValue(control, value);
  }

  dispatchInputAndChange(control);
  await wait(80);
  if (!verifiedWrite(control, item, value, checkboxTarget)) {
    return fail(label || directLabel(control) || "Dropdown");
  }
  if (historyFreeText) control.dataset.vornApplyCommittedChoice = String(control.value ?? "");
  if (value !== planned && value === boxText) recordBoxText(control);
  return counted();
}
