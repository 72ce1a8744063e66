// Review before submission: lists what the finished form still misses and, when nothing is
// missing and the caller asked for it, presses the site's single final submit control.
// Arguments: fields, resumeName, resumeHash, requireResumeUpload (optional), expectedURL, submit,
// requireSubmitControl (optional: false for a form that keeps its answers without a submit control),
// filled (optional: the answers filled, by field id, each to be told apart from what the page shows).
/* global fields, resumeName, resumeHash, requireResumeUpload, expectedURL, submit, requireSubmitControl, filled */
__PORTAL_SEARCH_GUARD__
const reviewFields = Array.isArray(fields) ? fields : [];
const reviewResumeName = typeof resumeName === 'string' ? resumeName : '';
const reviewResumeHash = typeof resumeHash === 'string' ? resumeHash : '';
const reviewRequireResume = typeof requireResumeUpload === 'undefined' || requireResumeUpload !== false;
const reviewExpectedURL = typeof expectedURL === 'string' ? expectedURL : '';
const reviewSubmit = typeof submit !== 'undefined' && submit === true;
const reviewFilled = typeof filled === 'object' && filled !== null ? filled : {};

const { clean, click, formOf, sha256 } = dom;
const missingLabel = (element) => dom.fieldLabel(element) || 'Required field';
const markerSelector = (id) => {
  const escaped = CSS.escape(String(id));
  return `[data-vorn-apply-field="${escaped}"],[data-vorn-apply-group="${escaped}"],[data-vorn-apply-radio-group="${escaped}"]`;
};
const hasSubtle = () => typeof crypto !== 'undefined' && !!crypto.subtle;

// 1. Résumé inputs and the files among them that are byte-for-byte the prepared résumé.
//    All hashing happens here, before the form is read, so nothing waits between reading and clicking.
const resumeInputs = dom.all(document, 'input[type="file"]').filter((input) =>
  dom.uploadControlActive(input) && !dom.excludedResumeUploadLabel(dom.uploadLabel(input)));
const verifiedFiles = new Set();
if (hasSubtle() && reviewResumeHash) {
  for (const input of resumeInputs) {
    for (const file of Array.from(input.files || [])) {
      if (file.name !== reviewResumeName) continue;
      try {
        if (await sha256(file) === reviewResumeHash) verifiedFiles.add(file);
      } catch (_) { /* an unreadable file is simply not verified */ }
    }
  }
}

// 2. Final submit controls.
const finalPattern = /^(submit( application| my application)?|send application|complete and submit|finish application|apply|apply now)$/i;
const finalCandidates = dom.pressControls(document).filter((element) =>
  dom.visible(element)
  && !isPortalSearchControl(element)
  && !element.disabled
  && element.getAttribute('aria-disabled') !== 'true'
  && finalPattern.test(clean(dom.text(element) || element.value || element.getAttribute('aria-label'))));
const inForm = finalCandidates.filter((element) => formOf(element));
const submitButtons = inForm.length ? inForm : finalCandidates;

// 3. Start of the list.
const missing = [];
if (window.__vornApplyReviewSubmitted) {
  missing.push('Apply was already clicked. Check the website for confirmation before submitting again.');
}
if (location.href !== reviewExpectedURL) {
  missing.push('The application page changed. Prepare this page again.');
}

// 4. The root that holds the application.
let root = document;
if (submitButtons.length === 1 && formOf(submitButtons[0])) {
  root = formOf(submitButtons[0]);
} else {
  const visibleForms = dom.all(document, 'form').filter((form) => dom.visible(form));
  if (visibleForms.length === 1) root = visibleForms[0];
}

// 5. Active controls.
const visibleLabel = (element) => dom.labels(element).some((label) => dom.visible(label));
const isActive = (element) => {
  if (isPortalSearchControl(element) || element.disabled) return false;
  if (dom.closest(element, '[hidden],[inert],[aria-hidden=true]')) return false;
  if (dom.visible(element)) return true;
  if (dom.committedChoiceValues(element).length) return true;
  const type = String(element.type || '').toLowerCase();
  if (element.tagName === 'INPUT' && type === 'file' && dom.uploadControlActive(element)) return true;
  if (element.tagName === 'INPUT' && (type === 'checkbox' || type === 'radio') && visibleLabel(element)) return true;
  return false;
};
const controls = dom.all(root, 'input, select, textarea, [aria-required="true"]').filter(isActive);

// 6. Whether a control holds an answer.
const tokenSelector = '[class*="singleValue"], [class*="single-value"], [class*="multiValue"], [aria-selected="true"]';
const hasValue = (element) => {
  const type = String(element.type || '').toLowerCase();
  const role = element.getAttribute('role');
  if (element.tagName === 'INPUT' && type === 'file') return !!(element.files && element.files.length > 0);
  if (element.tagName === 'INPUT' && type === 'radio') {
    return controls.some((other) => other.tagName === 'INPUT' && String(other.type).toLowerCase() === 'radio'
      && other.name === element.name && formOf(other) === formOf(element) && other.checked);
  }
  if ((element.tagName === 'INPUT' && type === 'checkbox') || role === 'checkbox') return dom.checkedOrPressed(element);
  if (role === 'radiogroup') return !!dom.one(element, ':checked, [aria-checked="true"]');
  if (dom.freeTextStreetAddress(element, missingLabel(element))) return clean(element.value) !== '';
  if (role === 'combobox') {
    if (dom.committedChoiceValues(element).length) return true;
    // What the picker shows as its choice, read as everywhere else: a pill or chip beside the box
    // it emptied, tokens, a caption (not text only typed into its box).
    const shows = dom.controlShows(element);
    if (!shows.typed && shows.values.length) return true;
    const committed = element.getAttribute('data-vorn-apply-committed-choice');
    if (committed !== null && (clean(committed) === clean(element.value)
      || clean(committed) === clean(element.getAttribute('aria-valuetext')))) return true;
    const group = dom.closest(element, '[class*="select__container"], [class*="select-container"]') || dom.parent(element);
    if (group && dom.all(group, tokenSelector).some((token) => clean(dom.text(token)) !== '')) return true;
    if (clean(element.getAttribute('aria-valuetext'))) return true;
    if ((element.tagName === 'SELECT' || element.getAttribute('aria-autocomplete') === 'none') && clean(element.value)) return true;
    return false;
  }
  if (element.tagName === 'INPUT' && type === 'password') return !(element.validity && element.validity.valueMissing);
  return clean(element.value) !== '' || clean(element.getAttribute('aria-valuetext')) !== '' || clean(element.textContent) !== '';
};

// 7. Required or invalid controls.
for (const control of controls) {
  if (dom.required(control) && !hasValue(control)) {
    missing.push(missingLabel(control));
  } else if (control.getAttribute('aria-invalid') === 'true' || dom.nativeInvalid(control)) {
    missing.push(`${missingLabel(control)} — check the value`);
  }
}

// 8. The scanned fields, and the answer each one shows now (the chosen choices of a group, else
//    what its control shows), so that what the user answered on the page itself is kept: joined,
//    and as its several values. Of a field filled before, whether the page still shows that answer:
//    a field of several choices (check boxes, a list of several choices, skills, tokens) when it
//    shows just the choices of the answer's lines, any other when one of its values is the answer
//    in the words the site writes it ("(919) 555-0148" for "919-555-0148", a choice's caption).
const shown = {};
const shownValues = {};
const showsFilled = {};
const shownChoices = (elements) => {
  const reads = elements.map((element) => dom.controlShows(element));
  const chosen = reads.filter((read) => read.checked === true);
  const values = (chosen.length ? chosen : reads.filter((read) => read.checked === null)).flatMap((read) => read.values);
  return [...new Set(values)];
};
const SEVERAL_CHOICE_TYPES = new Set(['checkbox-group', 'select-multiple', 'workday-skills']);
const answerLines = (value) => [...new Set(String(value ?? '').split('\n').map(clean).filter(Boolean))];
const showsLine = (value, line) => dom.answerShown(value, line);
const stillShows = (field, values, answer) => {
  const lines = answerLines(answer);
  const several = SEVERAL_CHOICE_TYPES.has(String(field.type || '')) || (lines.length > 1 && field.type === 'combobox');
  if (!several) {
    const whole = clean(answer);
    return !!whole && (values.some((value) => showsLine(value, whole)) || showsLine(values.join('; '), whole));
  }
  return lines.length > 0 && lines.every((line) => values.some((value) => showsLine(value, line)))
    && values.every((value) => lines.some((line) => showsLine(value, line)));
};
for (const field of reviewFields) {
  if (!field || field.id === undefined || field.id === null) continue;
  const label = clean(field.label);
  const elements = dom.all(root, markerSelector(field.id)).filter(isActive);
  const values = elements.length ? shownChoices(elements) : [];
  const key = String(field.id);
  if (values.length) {
    shown[key] = values.join('; ');
    shownValues[key] = values;
  }
  if (elements.length && Object.prototype.hasOwnProperty.call(reviewFilled, key)) {
    showsFilled[key] = stillShows(field, values, reviewFilled[key]);
  }
  const country = { label: field.label, value: field.value };
  const aliases = dom.residenceCountryAliases(field.label || '', field.value || '');
  const countryMatch = () => elements.some((element) => dom.residenceCountryMatches(element, country) === true);
  if (aliases.length && elements.length && !countryMatch()) {
    missing.push(`${label} — country does not match Context`);
  }
  if (field.required !== true) continue;
  if (!elements.length) {
    // A field the page itself hid or disabled since it was read (an end date an "I currently work
    // here" hides) asks nothing; one gone from the page is a change to read again.
    const present = dom.all(root, markerSelector(field.id));
    const setAside = (element) => element.disabled || !!dom.closest(element, '[hidden]')
      || (!dom.visible(element) && !dom.closest(element, '[inert],[aria-hidden=true]') && !isPortalSearchControl(element));
    if (present.length && present.every(setAside)) continue;
    missing.push(`${label} — field changed; scan again`);
    continue;
  }
  let filled;
  if (aliases.length) filled = countryMatch();
  else if (String(field.type || '').endsWith('-group')) filled = elements.some(dom.checkedOrPressed);
  else filled = elements.some(hasValue);
  if (!filled) missing.push(label);
}

// 9. Button choice questions.
for (const group of dom.buttonChoiceGroups(root)) {
  if (isPortalSearchControl(group.container)) continue;
  if (group.required && !group.selected) missing.push(group.label);
}

// 10. The résumé.
const uploadLabelSelector = '[data-vorn-apply-upload-target], [class*="upload"], [class*="attachment"], spl-dropzone, [data-test*="resume-upload"]';
const uploadLabels = dom.all(root, uploadLabelSelector).filter((element) =>
  dom.visible(element) && !dom.excludedResumeUploadLabel(clean(dom.text(element)).toLowerCase()));
const receipt = window.__vornApplyUploadedResume;
const receiptMatches = !!reviewResumeHash && !!receipt && receipt.hash === reviewResumeHash
  && receipt.name === reviewResumeName;
// The application's own résumé input is in the form; a board that uploads the résumé on its own as
// soon as it is chosen may draw its uploader outside the form, and then that one is the form's.
const rootResumeInputs = resumeInputs.filter((input) => dom.contains(root, input));
const rootResumeFiles = (rootResumeInputs.length ? rootResumeInputs : resumeInputs)
  .flatMap((input) => Array.from(input.files || []));
const uploaded = rootResumeFiles.some((file) => verifiedFiles.has(file))
  || (receiptMatches && !!reviewResumeName
    && uploadLabels.some((element) => clean(dom.text(element)).includes(reviewResumeName)));
if (reviewRequireResume && (!reviewResumeName || !uploaded)) {
  missing.push(reviewResumeName ? `Attach the résumé (${reviewResumeName})` : 'Attach the résumé');
}

// 11. An upload still in progress.
if (uploadLabels.some((element) => element.getAttribute('aria-busy') === 'true' || /uploading/i.test(element.innerText || ''))) {
  missing.push('Wait for the document upload to finish');
}

// 12. CAPTCHA.
const captcha = dom.all(root, 'iframe[src*="recaptcha"], iframe[src*="hcaptcha"], .cf-turnstile').some((element) => dom.visible(element));
if (captcha) {
  const solved = dom.all(document, '[name="g-recaptcha-response"], [name="h-captcha-response"], [name="cf-turnstile-response"]')
    .some((element) => clean(element.value) !== '');
  if (!solved) missing.push('Complete the CAPTCHA on the application page');
}

// 13. Error messages the page shows.
const acknowledgement = `${clean(reviewResumeName)} successfully uploaded`;
for (const element of dom.all(root, '[role="alert"], [class*="field-error"], [class*="error-message"]')) {
  if (!dom.visible(element)) continue;
  const text = clean(element.innerText);
  if (!text) continue;
  if (receiptMatches && reviewResumeName && text.replace(/[!.]$/, '') === acknowledgement) continue;
  missing.push(text.slice(0, 240));
}

// 14. The submit control itself.
const reviewRequireSubmit = typeof requireSubmitControl === 'undefined' || requireSubmitControl !== false;
if (submitButtons.length === 0 && reviewRequireSubmit) missing.push('Continue to the final application page, then prepare it again');
if (submitButtons.length > 1) missing.push('Multiple submit buttons found — review and submit on the page');

// 15. Decide.
const unique = [...new Set(missing)];
let submitted = false;
if (reviewSubmit && unique.length === 0) {
  window.__vornApplyReviewSubmitted = true;
  await click(submitButtons[0]);
  submitted = true;
}
return { missing: unique, canSubmit: unique.length === 0, submitted, shown, shownValues, showsFilled };
