// Judges a multi-step application dialog: final step, blocked by missing answers, or ready to
// move on; presses the single continuation control unless asked only to look.
// Arguments: requiredFields (optional map id → label), visualOnly (optional).
/* global requiredFields, visualOnly */
__PORTAL_SEARCH_GUARD__
const stepRequired = typeof requiredFields !== 'undefined' && requiredFields && typeof requiredFields === 'object'
  ? requiredFields : {};
const stepVisualOnly = typeof visualOnly !== 'undefined' && visualOnly === true;

const { clean, click, formOf, sleep } = dom;
const missingLabel = (element) => dom.fieldLabel(element) || 'Required field';

const stepActionPattern = /^(next|save (and|&) continue|continue( to next step)?|review(?: (?:your|the) application)?|submit( application| my application)?|send application|complete and submit|finish application|apply|apply now)$/i;
const finalPattern = /^(submit( application| my application)?|send application|complete and submit|finish application|apply|apply now)$/i;
const nextPattern = /^(next|save (and|&) continue|continue( to next step)?|review(?: (?:your|the) application)?)$/i;

const actionLabels = (element) => [
  element.getAttribute('aria-label'),
  element.value,
  dom.text(element),
  element.textContent,
].map(clean).filter((text) => text);
const matchesAction = (element, pattern) => actionLabels(element).some((text) => pattern.test(text));

// 1. The root: the dialog that owns the step's action.
const dialogs = [];
for (const element of dom.all(document, '[data-testid="dialog-content"], .jobs-easy-apply-modal__content, .artdeco-modal__content, [role="dialog"]')) {
  if (dom.visible(element) && !dialogs.includes(element)) dialogs.push(element);
}
const ownsAction = (dialog) => dom.pressControls(dialog).some((element) =>
  dom.visible(element) && !isPortalSearchControl(element) && matchesAction(element, stepActionPattern));
const root = dialogs.find(ownsAction)
  || dialogs.find((dialog) => !!dom.one(dialog, 'input, select, textarea'))
  || document;

// 3. Controls.
const controls = dom.all(root, 'input, select, textarea, [aria-required="true"]').filter((element) => {
  if (isPortalSearchControl(element) || element.disabled) return false;
  if (dom.visible(element)) return true;
  return element.tagName === 'INPUT' && String(element.type).toLowerCase() === 'file' && dom.uploadControlActive(element);
});

// 4. Whether a control holds an answer.
const hasValue = (element) => {
  const type = String(element.type || '').toLowerCase();
  const role = element.getAttribute('role');
  if (element.tagName === 'INPUT' && type === 'file') {
    return !!(element.files && element.files.length) || !!dom.one(root, '[class*="upload"], [class*="attachment"]');
  }
  if (element.tagName === 'INPUT' && type === 'radio') {
    return controls.some((other) => other.tagName === 'INPUT' && String(other.type).toLowerCase() === 'radio'
      && other.name === element.name && formOf(other) === formOf(element) && other.checked);
  }
  if ((element.tagName === 'INPUT' && type === 'checkbox') || role === 'checkbox') return dom.checkedOrPressed(element);
  if (role === 'radiogroup') return !!dom.one(element, ':checked, [aria-checked="true"]');
  if (dom.freeTextStreetAddress(element, missingLabel(element))) return clean(element.value) !== '';
  if (role === 'combobox') {
    if (dom.committedChoiceValues(element).length) return true;
    const owner = dom.closest(element, '[class*="select__container"], [class*="select-container"]') || dom.parent(element);
    if (owner && dom.all(owner, '[class*="singleValue"], [class*="single-value"], [aria-selected="true"]')
      .some((token) => clean(dom.text(token)) !== '')) return true;
    return clean(element.getAttribute('aria-valuetext')) !== '' || clean(element.value) !== '';
  }
  return clean(element.value) !== '' || clean(element.getAttribute('aria-valuetext')) !== '';
};

// 5. The validation message shown near a control: the page's word beside that control alone.
const validationMessage = (element) => dom.fieldValidationMessage(element);

// 6. Required or invalid controls.
const missing = [];
for (const control of controls) {
  const message = validationMessage(control);
  if (dom.required(control) && (!hasValue(control) || message)) {
    missing.push(message ? `${missingLabel(control)} — ${message}` : missingLabel(control));
  } else if (control.getAttribute('aria-invalid') === 'true' || dom.nativeInvalid(control)) {
    missing.push(`${missingLabel(control)} — check the value`);
  }
}

// 7. Required fields from the scan.
for (const [id, scannedLabel] of Object.entries(stepRequired)) {
  const element = dom.all(document, '[data-vorn-apply-field]').find((candidate) =>
    candidate.getAttribute('data-vorn-apply-field') === id);
  if (!element || isPortalSearchControl(element) || !dom.contains(root, element)) continue;
  if (element.disabled || !dom.visible(element) || hasValue(element)) continue;
  missing.push(clean(scannedLabel) || missingLabel(element));
}

// 8. Available buttons and their matches.
const available = () => dom.pressControls(document).filter((element) =>
  dom.visible(element) && !isPortalSearchControl(element) && !element.disabled
  && element.getAttribute('aria-disabled') !== 'true');
const nearestMatches = (buttons, pattern) => {
  let scope = root;
  while (scope) {
    const found = buttons.filter((button) => dom.contains(scope, button) && matchesAction(button, pattern));
    if (found.length) return found;
    if (scope === document) break;
    scope = dom.parent(scope) || document;
  }
  return [];
};
const semanticMatches = (buttons, pattern) => buttons.filter((button) =>
  [button.getAttribute('aria-label'), button.value].map(clean).some((text) => text && pattern.test(text)));
const uniqueFinal = () => {
  const buttons = available();
  return nearestMatches(buttons, finalPattern).length === 1 || semanticMatches(buttons, finalPattern).length === 1;
};
const nextControls = () => {
  const buttons = available();
  const nearest = nearestMatches(buttons, nextPattern);
  if (nearest.length === 1) return nearest;
  const semantic = semanticMatches(buttons, nextPattern);
  if (semantic.length === 1) return semantic;
  return nearest.length > 1 ? nearest : semantic;
};

// 9. A final step is reported, never pressed.
const uniqueMissing = [...new Set(missing)];
if (uniqueFinal()) return { kind: 'final', missing: uniqueMissing, reason: null };

// 10. Missing answers block the step.
if (uniqueMissing.length) {
  return { kind: 'blocked', missing: uniqueMissing, reason: 'Complete the required fields before continuing.' };
}

// 11–13. The one continuation control, waiting briefly for a site that enables it late.
let next = nextControls();
for (let attempt = 0; next.length !== 1 && attempt < 20; attempt += 1) {
  await sleep(250);
  if (uniqueFinal()) return { kind: 'final', missing: [], reason: null };
  next = nextControls();
}
if (next.length !== 1) {
  return {
    kind: 'blocked',
    missing: [],
    reason: next.length > 1 ? 'Multiple continuation controls were found.' : 'No safe continuation control was found.',
  };
}

// 14. Press it, unless only asked to look.
if (stepVisualOnly) return { kind: 'ready', missing: [], reason: null };
await click(next[0]);
return { kind: 'advanced', missing: [], reason: null };
