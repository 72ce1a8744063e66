// Carries out one agent action against the element list that the last observation stored, after
// checking that the page, the element, its label, its scanned identity and the value are still the
// ones the agent was shown. Runs after the control helpers.
// Arguments: action, snapshotID, approved, inFrame, nativeNavigation, boundFormInput.
/* global action, snapshotID, approved, inFrame, nativeNavigation, boundFormInput, label, forbidden,
   workdayJobSiteHost, scannedFieldID, scannedChoice */
const act = typeof action !== 'undefined' && action && typeof action === 'object' ? action : {};
const actSnapshotID = typeof snapshotID !== 'undefined' ? snapshotID : null;
const actApproved = typeof approved !== 'undefined' && Array.isArray(approved) ? approved : [];
const actInFrame = typeof inFrame !== 'undefined' && inFrame === true;
const actNative = typeof nativeNavigation !== 'undefined' && nativeNavigation === true;
const actBound = typeof boundFormInput !== 'undefined' && boundFormInput === true;
const continuationPattern = /^(?:back|next|continue|save (?:and|&) continue)$/i;
const present = (value) => value !== null && value !== undefined;

// 1. The observation must still describe this page.
const observation = window.__tavixEmbeddedObservation;
if (!observation || observation.id !== actSnapshotID || observation.url !== location.href) {
  throw new Error('The page changed; observe it again.');
}

// 2. Nothing to do in the page.
if (act.kind === 'wait' || act.kind === 'done') return true;

// 3. Scroll the Easy Apply dialog body or the window.
if (act.kind === 'scroll') {
  const dialog = dom.all(document, '[role=dialog],.jobs-easy-apply-modal__content').find((element) => dom.visible(element));
  const offset = 0.65 * innerHeight * (act.direction === 'up' ? -1 : 1);
  if (dialog) dialog.scrollBy({ top: offset, behavior: 'instant' });
  else window.scrollBy({ top: offset, behavior: 'instant' });
  return true;
}

// 4. The target control must still be the one the agent saw.
const index = Number(act.target);
const element = Number.isInteger(index) && index >= 0 ? observation.elements[index] : undefined;
const unsafe = () => {
  if (!element || !element.isConnected || !dom.visible(element)) return true;
  if (element.disabled === true || element.getAttribute('aria-disabled') === 'true') return true;
  if (label(element).slice(0, 350) !== observation.labels[index]) return true;
  if (forbidden(element)) return true;
  return workdayJobSiteHost && !!dom.closest(element, '[aria-hidden="true"]');
};
if (unsafe()) throw new Error('That control is no longer safe to operate.');

// 5. A screenshot point must land on that control.
if (present(act.x) || present(act.y)) {
  const inGrid = (value) => Number.isInteger(value) && value >= 0 && value <= 1000;
  if (actInFrame || !inGrid(act.x) || !inGrid(act.y)) throw new Error('Invalid screenshot target.');
  const px = (act.x * innerWidth) / 1000;
  const py = (act.y * innerHeight) / 1000;
  if (!dom.pressReaches(element, dom.elementAtPoint(px, py))) {
    throw new Error('The screenshot coordinate does not match the chosen control.');
  }
}

// 6. Typing and choosing go back to the application's plan filling; only approved values pass.
if (act.kind === 'input' || act.kind === 'select') {
  const fieldID = scannedFieldID(element);
  const observedID = present(observation.fieldIDs[index]) ? observation.fieldIDs[index] : null;
  if (observedID !== fieldID) throw new Error('The scanned field changed; observe it again.');
  const value = act.value;
  const shortLabel = label(element).slice(0, 350);
  const approvedRow = typeof value === 'string' && value.trim() !== '' && actApproved.some((row) => {
    if (!row || row.value !== value) return false;
    if (present(row.field_id) || present(fieldID)) {
      return typeof fieldID === 'string' && fieldID.trim() !== '' && typeof row.field_id === 'string' && row.field_id === fieldID;
    }
    return row.label === shortLabel;
  });
  if (!approvedRow) throw new Error('Only approved Context values may be entered.');
  if (actBound) {
    if (!fieldID) throw new Error('Scan this field again before repairing its value.');
    return { boundFormInput: true, fieldID, label: shortLabel };
  }
}

// 7. Nothing else is supported.
if (act.kind !== 'click') throw new Error('Unsupported browser action.');

// 8. Choices are made through the approved field tools, never by a raw click.
if (scannedChoice(element)
  || element.matches('input[type=checkbox],input[type=radio],select,[role=checkbox],[role=radio],[role=option]')) {
  throw new Error('Use the approved field or full-question group selection tool for this choice.');
}
element.scrollIntoView({ block: 'nearest' });

// 9. Workday's continuation buttons are pressed natively by the application.
if (actNative) {
  if (!workdayJobSiteHost || actInFrame || !continuationPattern.test(label(element)) || !element.matches('button,[role=button]')) {
    throw new Error('Not a supported native continuation control.');
  }
  // What takes a press at the button's point: the button, or a layer of its own laid over it (the
  // pointer then presses the layer, as a person does). Anything else there covers it.
  const press = dom.pressPoint(element);
  if (!press) throw new Error('The continuation button is covered by something else on the page.');
  element.focus({ preventScroll: true });
  const { x, y } = press;
  const record = { element, url: location.href, clicked: false, clickTrusted: false, key: false, keyTrusted: false };
  window.__tavixNativeNavigation = record;
  const clicked = (event) => {
    record.clicked = true;
    record.clickTrusted = event.isTrusted === true;
  };
  element.addEventListener('click', clicked, { once: true });
  if (press.layer) press.taker.addEventListener('click', clicked, { once: true });
  element.addEventListener('keydown', (event) => {
    record.key = true;
    record.keyTrusted = event.isTrusted === true;
  }, { once: true });
  // When the key came up: a Space key clicks the button then, or never.
  record.keyReleasedAt = null;
  element.addEventListener('keyup', (event) => {
    record.keyReleasedAt = event.timeStamp;
  }, { once: true });
  // The step shown, from the progress bar's current step or the step's heading: a continuation that
  // never moves it on is told apart from one that did.
  const step = dom.applicationStep();
  return { nativeReady: true, focused: document.activeElement === element, x, y, step };
}

// 10. A plain click, on what a person's press reaches (the button's own layer over it, if any).
dom.pressTaker(element).click();
return true;
