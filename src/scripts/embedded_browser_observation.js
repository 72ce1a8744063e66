// The agent's view of the application page: the operable controls (at most 250) with labels,
// values, options and screen points, the page text, what is missing and whether the page blocks
// automation. The element list stays in the page so that a later action can address a control by
// its index. Runs after the control helpers.
/* global forbidden, scannedFieldID, scannedChoice, label, clean, final, workdayJobSiteHost,
   verification, postingPage */

// 1. The dialog or document that holds the application.
const observedDialogs = dom.all(document, '[role=dialog],.jobs-easy-apply-modal__content').filter((element) => dom.visible(element));
const observedRoot = observedDialogs.find((dialog) => /apply|application|resume|résumé/i.test(dom.text(dialog))) || document;

// 2. Visibility of a control.
const controlVisible = (element) => {
  if (dom.closest(element, '[hidden],[inert],[aria-hidden=true]')) return false;
  if (dom.visible(element)) return true;
  const type = String(element.type || '').toLowerCase();
  return element.tagName === 'INPUT' && (type === 'checkbox' || type === 'radio')
    && dom.labels(element).some((item) => dom.visible(item));
};

// 3. The operable controls (the items of a menu a button opened among them: an Apply whose
// choices drop down beneath it).
const observedElements = dom.all(observedRoot,
  'button,a[href],input,textarea,select,[role=button],[role=combobox],[role=option],[role=checkbox],[role=radio],[role=switch],[role=spinbutton],[role=menuitem]')
  .filter((element) => controlVisible(element) && !isPortalSearchControl(element) && !element.disabled
    && element.getAttribute('aria-disabled') !== 'true')
  .slice(0, 250);

// 4. The observation identifier.
const observationID = `${Date.now()}-${Math.random()}`;

// 5. Scan identifiers that a re-rendered element carries without the scan's authority.
const staleFieldIDs = [];
for (const element of observedElements) {
  if (forbidden(element)) continue;
  if (/^(?:file|password|hidden)$/i.test(String(element.type || ''))) continue;
  if (element.readOnly === true && !element.matches('[role=combobox],[aria-haspopup=listbox]')) continue;
  if (!element.matches('input,textarea,select,[role=combobox],[aria-haspopup=listbox],[data-vorn-apply-radio-group],[data-vorn-apply-group]')) continue;
  const owned = scannedFieldID(element);
  for (const name of ['data-vorn-apply-field', 'data-vorn-apply-radio-group', 'data-vorn-apply-group']) {
    const value = element.getAttribute(name);
    if (value !== null && value !== owned && !staleFieldIDs.includes(value)) staleFieldIDs.push(value);
  }
}
// A native list the scan read while it waited for its options, whose options have come since (a
// region list loaded once its country was chosen), or a picker it read drawn disabled that can be
// chosen from now: the scan no longer says what it offers.
for (const [id, entry] of window.__vornApplyAwaitingLists || []) {
  const list = entry.element;
  if (!list.isConnected || list.getAttribute('data-vorn-apply-field') !== id || !dom.visible(list)) continue;
  if (!dom.choiceAwaiting(list) && !staleFieldIDs.includes(id)) staleFieldIDs.push(id);
}

// 6. Control records: each control's value and checked state as the page shows them (a picker's
// caption, a pressed toggle, the tokens a multi-select keeps beside its emptied search input), so
// that no answer already on the page is entered again.
const viewportWidth = window.innerWidth;
const viewportHeight = window.innerHeight;
const fieldIDs = [];
const labels = [];
const observedControls = observedElements.map((element, index) => {
  const group = scannedChoice(element);
  const fieldID = scannedFieldID(element);
  const fullLabel = label(element);
  const shortLabel = fullLabel.slice(0, 350);
  fieldIDs.push(fieldID);
  labels.push(shortLabel);
  let type = group && group.type ? group.type : '';
  if (!type) type = typeof element.type === 'string' && element.type ? element.type : '';
  if (!type) type = element.getAttribute('role') || element.tagName.toLowerCase();
  const { value, checked } = dom.controlShows(element);
  let options = [];
  if (group) options = Array.from(group.options || []).map((option) => option.label);
  else if (element.options && typeof element.options.length === 'number') {
    options = Array.from(element.options).slice(0, 30).map((option) => clean(option.textContent));
  }
  const rect = element.getBoundingClientRect();
  const cx = rect.left + rect.width / 2;
  const cy = rect.top + rect.height / 2;
  const onScreen = cx >= 0 && cx <= viewportWidth && cy >= 0 && cy <= viewportHeight && viewportWidth > 0 && viewportHeight > 0;
  return {
    id: String(index),
    field_id: fieldID,
    generation: dom.controlGeneration(element),
    label: shortLabel,
    type,
    final: final(element),
    forbidden: forbidden(element),
    value,
    checked,
    options,
    x: onScreen ? Math.round((cx / viewportWidth) * 1000) : null,
    y: onScreen ? Math.round((cy / viewportHeight) * 1000) : null,
  };
});

// 7. Keep the element list for the action script.
window.__tavixEmbeddedObservation = {
  id: observationID,
  url: location.href,
  elements: observedElements,
  labels,
  fieldIDs,
};

// 8. Workday empties a search input after committing its token; the token is the field's value.
const workdayTokenValue = (input) => {
  if (!workdayJobSiteHost) return null;
  const container = dom.workdayPromptContainer(input);
  if (!container) return null;
  return dom.all(container, '[data-automation-id="selectedItem"],[data-automation-id="selectedItemList"],[role="listitem"],[aria-label]')
    .some((token) => dom.visible(token) && (/press delete to clear value/i.test(token.getAttribute('aria-label') || '')
      || (token.matches('[data-automation-id="selectedItem"],[data-automation-id="selectedItemList"],[role="listitem"]')
        && clean(dom.text(token)) !== '')));
};

// 9. A résumé that Workday acknowledges for this input.
const rootFileInputs = dom.all(observedRoot, 'input[type=file]');
const resumeTarget = dom.resumeUploadTarget(rootFileInputs);
const acknowledgedWorkdayResume = (input) => {
  if (!workdayJobSiteHost || input.getAttribute('data-vorn-apply-upload-target') !== 'true') return false;
  const kept = window.__tavixExistingResumeForReview;
  if (kept && kept.element === input && input === resumeTarget) {
    const state = dom.resumeAttachmentState(input, kept.name);
    return state.matching && state.success && state.count === 1;
  }
  const receipt = window.__vornApplyUploadedResume;
  if (!receipt || !receipt.name || !/^[0-9a-f]{64}$/.test(String(receipt.hash || '')) || input !== resumeTarget) return false;
  let scope = dom.parent(input);
  for (let level = 0; scope && level < 8; level += 1) {
    if (scope === document.body || scope.tagName === 'FORM') return false;
    if (dom.all(scope, 'input[type=file]').length !== 1) return false;
    const failed = dom.all(scope, '[aria-invalid=true],[role=alert]').some((element) => dom.visible(element)
      && (element.getAttribute('aria-invalid') === 'true' || /error|failed|rejected|not allowed/i.test(dom.text(element))));
    if (failed) return false;
    // The file's own removal control, named after it or beside its name ("Delete" in the
    // uploader's item that shows the name).
    const removal = dom.all(scope, 'button').some((button) => {
      const text = button.getAttribute('aria-label') || dom.text(button);
      return dom.visible(button) && /delete|remove/i.test(text)
        && (text.includes(receipt.name) || dom.text(scope).includes(receipt.name));
    });
    if (removal && /successfully uploaded/i.test(dom.text(scope))) return true;
    scope = dom.parent(scope);
  }
  return false;
};

// 10. Button-based pickers: Workday's, and on any host a button that opens a listbox (in the page
// or inside a component's shadow root), which shows its choice as its caption.
const buttonPickers = dom.all(observedRoot, workdayJobSiteHost
  ? dom.workdayPickerSelector
  : 'button[aria-haspopup="listbox"],[role="button"][aria-haspopup="listbox"]')
  .filter((element) => dom.visible(element) && !element.disabled
    && element.getAttribute('aria-disabled') !== 'true' && !isPortalSearchControl(element)
    && !dom.closest(element, '[hidden],[inert],[aria-hidden=true]'));

// 11. Fields (not limited to 250).
const observedFields = [];
for (const element of [...dom.all(observedRoot, 'input,textarea,select,[role=combobox]'), ...buttonPickers]) {
  if (observedFields.includes(element)) continue;
  if (isPortalSearchControl(element) || element.disabled) continue;
  const isFile = element.tagName === 'INPUT' && String(element.type).toLowerCase() === 'file';
  if (!controlVisible(element) && !isFile) continue;
  if (isFile && !dom.uploadControlActive(element)) continue;
  if (workdayJobSiteHost && dom.closest(element, '[hidden],[inert],[aria-hidden=true]')) continue;
  observedFields.push(element);
}

// 12. Whether a field is missing its value.
const missingValue = (element) => {
  const type = String(element.type || '').toLowerCase();
  if (buttonPickers.includes(element) || element.tagName === 'SELECT') return dom.controlShows(element).value === '';
  if (element.tagName === 'INPUT' && type === 'radio') {
    const form = element.form || dom.closest(element, 'form');
    return !dom.all(observedRoot, 'input[type=radio]').some((other) => other.name === element.name
      && (other.form || dom.closest(other, 'form')) === form && other.checked);
  }
  if (element.tagName === 'INPUT' && type === 'checkbox') return !element.checked;
  if (element.tagName === 'INPUT' && type === 'file') {
    return !(element.files && element.files.length) && !acknowledgedWorkdayResume(element);
  }
  if (dom.committedChoiceValues(element).length) return false;
  const token = element.tagName === 'INPUT' ? workdayTokenValue(element) : null;
  if (token === null) return clean(element.value || element.getAttribute('aria-valuetext')) === '';
  return token === false;
};

// 13. Required questions a re-render left without the scanner's attribute.
const textTypes = /^(?:file|password|hidden|checkbox|radio|button|submit|reset|image)$/i;
const unboundRequiredLabels = [];
for (const element of observedFields) {
  if (forbidden(element) || !controlVisible(element) || scannedFieldID(element) !== null) continue;
  if (!dom.required(element) || !missingValue(element)) continue;
  if (element.readOnly === true && !element.matches('[role=combobox],[aria-haspopup=listbox]')) continue;
  const kind = buttonPickers.includes(element)
    || (element.matches('input,textarea,select,[role=combobox]') && !textTypes.test(String(element.type || '')));
  if (!kind) continue;
  const text = label(element);
  if (!unboundRequiredLabels.includes(text)) unboundRequiredLabels.push(text);
}

// 14. Optional disclosure questions inserted after a scan (a race question after the ethnicity answer).
const unboundDisclosureLabels = [];
for (const element of observedFields) {
  if (forbidden(element) || !element.matches('select,[role=combobox]')) continue;
  if (element.getAttribute('aria-disabled') === 'true' || scannedFieldID(element) !== null) continue;
  if (dom.required(element) || !missingValue(element)) continue;
  const prompts = [label(element), ...dom.labels(element).map((item) => clean(dom.labelPromptText(item)))];
  const prompt = prompts.find((text) => text && dom.ethnicityChoicePrompt(text));
  if (prompt && !unboundDisclosureLabels.includes(prompt)) unboundDisclosureLabels.push(prompt);
}

// 15. Button choice groups.
const choiceGroups = dom.buttonChoiceGroups(observedRoot).filter((group) => !isPortalSearchControl(group.container));

// 16. Page text.
const rootText = observedRoot === document ? '' : (observedRoot.innerText || '');
const pageText = clean(rootText || (document.body ? document.body.innerText : '')).slice(0, 22000);

// 17. Why the page blocks automation; each later test that holds wins.
let blocked = '';
if (observedFields.some((element) => String(element.type || '').toLowerCase() === 'password')) {
  blocked = 'Sign in on this application page, then retry.';
}
if (/verify you are human|verify that you are human|security check|cloudflare ray id/i.test(pageText)) {
  blocked = 'Complete the verification challenge, then retry.';
}
// A one-time code entry (one box, or one box a digit): the code the site sent, never an answer of the
// applicant's; the page waits for it. A sign-in by code that first asks where to send it is the same
// step (the driver's code entry asks for the code with the applicant's approved address).
const codeBoxesShown = dom.oneTimeCodeEntry(observedRoot).length > 0;
const asksForCode = codeBoxesShown || dom.codeRequestEntry(observedRoot) !== null;
if (codeBoxesShown) {
  blocked = 'This page asks for the code the site sent you. Enter it on the page, then continue.';
}
if (observedFields.some((element) => verification(element)) || /\bif you are (?:an? )?(?:ai|human|large language model)\b/i.test(pageText)) {
  blocked = 'This application contains a verification question. Complete it yourself on the page, then retry.';
}
const submissionHeading = dom.all(observedRoot, 'h1,h2,h3,[role=heading],[role=status],[role=alert],p').some((element) =>
  dom.visible(element)
  && /^(?:you (?:have )?already applied\b|your application has (?:already )?been submitted\b|application (?:successfully )?submitted\b|(?:we(?: have|'ve)? )?received your application\b|thank you for applying\b)/i
    .test(clean(dom.text(element))));
if (submissionHeading) blocked = 'This page reports an existing submission. Check it before preparing again.';

// 18. The snapshot.
const fieldLabels = {};
// The picks the site took, as the fill recorded them, while the control still shows them (a lookup
// may show only the city of the place it keeps): the answer is in place in the site's own words.
const committedChoices = {};
const chosenOptions = {};
observedElements.forEach((element, index) => {
  if (fieldIDs[index] === null) return;
  fieldLabels[fieldIDs[index]] = label(element);
  const committed = element.getAttribute('data-vorn-apply-committed-choice');
  if (committed && clean(dom.controlShows(element).value) === clean(committed)) committedChoices[fieldIDs[index]] = committed;
  // A list's chosen option, by its value and caption: an answer planned as the option's value is in place.
  const chosen = element.tagName === 'SELECT' ? dom.chosenOptions(element)[0] || null : null;
  if (chosen && chosen.value !== '') chosenOptions[fieldIDs[index]] = { value: chosen.value, label: clean(chosen.label || chosen.text) };
});
const validationError = dom.all(observedRoot, '[aria-invalid=true]').some((element) => dom.visible(element))
  || dom.all(observedRoot, '[role=alert]').some((element) => dom.visible(element)
    && /required|invalid|error|failed|please (?:enter|select|provide)/i.test(dom.text(element)));
const hasForm = !postingPage && (
  observedFields.some((element) => !/^(?:hidden|submit|button|search)$/i.test(String(element.type || '')))
  || buttonPickers.length > 0
  || choiceGroups.length > 0
  || dom.applicationFrames(observedRoot).some((frame) => dom.hostedApplicationFrame(frame)));
const missing = [];
if (!postingPage) {
  for (const element of observedFields) {
    if (!dom.required(element) || !missingValue(element)) continue;
    // The buttons of one radio group ask one question.
    const text = label(element);
    if (String(element.type || '').toLowerCase() === 'radio' && missing.includes(text)) continue;
    missing.push(text);
  }
  for (const group of choiceGroups) {
    if (group.required && !group.selected) missing.push(group.label);
  }
}
return {
  id: observationID,
  url: location.href,
  title: document.title,
  text: pageText,
  controls: observedControls,
  staleFieldIDs,
  unboundRequiredLabels,
  unboundDisclosureLabels,
  fieldLabels,
  // Only where the page holds such picks.
  ...(Object.keys(committedChoices).length ? { committedChoices } : {}),
  ...(Object.keys(chosenOptions).length ? { chosenOptions } : {}),
  nativeReady: false,
  validationError,
  position: [Math.round(window.scrollX), Math.round(window.scrollY), observedRoot === document ? 0 : Math.round(observedRoot.scrollTop)],
  hasForm,
  hasResume: !!resumeTarget,
  final: observedElements.some((element) => final(element)),
  blocked,
  ...(asksForCode ? { asksForCode: true } : {}),
  missing,
  approved: [],
  frame: false,
};
