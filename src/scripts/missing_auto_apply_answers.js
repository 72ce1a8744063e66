// Lists the planned fields that the page still shows as unanswered or invalid.
// Runs after the portal search guard; arguments: fields (planned fields), everyFieldDue (optional:
// true lists every given field the page shows unanswered, required or not).
/* global fields, everyFieldDue */
const plannedFields = typeof fields !== 'undefined' && Array.isArray(fields) ? fields : [];
const missingEveryFieldDue = typeof everyFieldDue !== 'undefined' && everyFieldDue === true;
const missingClean = (value) => String(value ?? '').replace(/\s+/g, ' ').trim();
const missingWorkdayHost = /(?:^|\.)(?:myworkdayjobs\.com|myworkdaysite\.com)$/i.test(location.hostname);
const missingMarker = (id) => {
  const escaped = CSS.escape(String(id));
  return `[data-vorn-apply-field="${escaped}"],[data-vorn-apply-group="${escaped}"],[data-vorn-apply-radio-group="${escaped}"]`;
};
const missingChecked = (element) => element.checked === true
  || element.getAttribute('aria-checked') === 'true'
  || element.getAttribute('aria-pressed') === 'true'
  || (dom.toggleRowButton(element) && dom.controlShows(element).checked === true);
const missingFormOf = (element) => element.form || dom.closest(element, 'form');
const tokenSelector = '[data-automation-id="selectedItem"],[data-automation-id="selectedItemList"],[role="listitem"],[aria-label]';

const workdayTokenShown = (element) => {
  const container = dom.workdayPromptContainer(element);
  if (!container) return false;
  return dom.all(container, tokenSelector).some((token) => {
    if (!dom.visible(token)) return false;
    if (/press delete to clear value/i.test(token.getAttribute('aria-label') || '')) return true;
    return token.matches('[data-automation-id="selectedItem"],[data-automation-id="selectedItemList"],[role="listitem"]')
      && missingClean(dom.text(token)) !== '';
  });
};

const hasValue = (element, field) => {
  const countryMatch = dom.residenceCountryMatches(element, { label: field.label || '', value: field.value || '' });
  if (countryMatch === true || countryMatch === false) return countryMatch;
  const type = String(element.type || '').toLowerCase();
  const role = element.getAttribute('role');
  if (element.tagName === 'INPUT' && type === 'radio') {
    return dom.all(document, 'input[type=radio]').some((other) =>
      other.name === element.name && missingFormOf(other) === missingFormOf(element) && other.checked);
  }
  if ((element.tagName === 'INPUT' && type === 'checkbox') || role === 'checkbox') {
    const endedRole = (field.historySection === 'work' || field.historySection === 'education')
      && field.historyKey === 'current'
      && /^(?:no|false|0)$/i.test(String(field.value ?? '').trim());
    return endedRole ? !missingChecked(element) : missingChecked(element);
  }
  if (role === 'radiogroup') return !!dom.one(element, ':checked,[aria-checked=true]');
  // A token box holds its entries as tokens beside it, never as the text typed into it.
  if (field.type === 'token-list') {
    const shows = dom.controlShows(element);
    return !shows.typed && shows.values.length > 0;
  }
  // A phone's code picker drawn as a button shows its pick as its caption, a dial code ("+1 (US)")
  // or the planned country itself; before a pick it shows what it holds ("Country code"). A Workday
  // tenant's pickers and prompts keep their own readings below.
  if (field.type === 'phone-country-code' && !missingWorkdayHost
    && element.matches('button,[role=button],[aria-haspopup=listbox]')) {
    const shown = missingClean(dom.controlShows(element).value);
    const planned = missingClean(field.value);
    const codes = (text) => text.match(/\+\d{1,4}(?!\d)/g) || [];
    // The planned code itself, or the planned country by any of its names: another country's code
    // is no answer.
    return shown !== '' && (codes(planned).some((code) => codes(shown).includes(code)) || dom.answerShown(shown, planned));
  }
  if (field.type === 'combobox' && (element.tagName === 'BUTTON' || element.matches(dom.workdayPickerSelector))) {
    return dom.controlShows(element).value !== '';
  }
  // A Workday search box of tokens holds its answer in its tokens, whatever role its input has.
  if (missingWorkdayHost && dom.workdayPromptContainer(element)) {
    return workdayTokenShown(element);
  }
  if (dom.freeTextStreetAddress(element, field.label || '')) return missingClean(element.value) !== '';
  if (role === 'combobox') {
    if (dom.committedChoiceValues(element).length) return true;
    // A read-only picker shows the site's own choice, never typed text.
    const shown = dom.controlShows(element);
    // What the picker shows as its choice (a read-only box's caption, a pill or chip beside the box
    // it emptied, tokens), never text only typed into its box.
    if (!shown.typed && shown.value !== '') return true;
    if (missingClean(element.getAttribute('aria-valuetext'))) return true;
    const group = dom.closest(element, '[class*="select__container"], [class*="select-container"]') || dom.parent(element);
    if (group && dom.one(group, '[class*="singleValue"],[class*="single-value"],[aria-selected=true]')) return true;
    const committed = element.getAttribute('data-vorn-apply-committed-choice');
    return committed !== null && committed === element.value;
  }
  return missingClean(element.value) !== '' || missingClean(element.getAttribute('aria-valuetext')) !== '';
};

// Workday clears a school's search box after the selection; the selection is the value.
const emptySelectedSearch = (element, field) => {
  if (String(element.value ?? '') !== '') return false;
  if (!(element.validity && element.validity.valueMissing)) return false;
  if (dom.committedChoiceValues(element).length) return true;
  return element.getAttribute('role') === 'combobox' && missingWorkdayHost
    && !!dom.workdayPromptContainer(element) && hasValue(element, field);
};

const listed = [];
for (const field of plannedFields) {
  if (!field || field.id === undefined || field.id === null) continue;
  const elements = dom.all(document, missingMarker(field.id)).filter((element) =>
    !dom.closest(element, '[hidden],[inert],[aria-hidden=true]')
    && !isPortalSearchControl(element)
    && !element.disabled
    && (dom.visible(element) || dom.labels(element).some((label) => dom.visible(label))));
  if (!elements.length) continue;
  const value = String(field.value ?? '').trim();
  const label = String(field.label ?? '');
  const valid = String(field.type || '').endsWith('-group')
    ? elements.some((element) => missingChecked(element) || !!dom.one(element, ':checked,[aria-checked=true]'))
    : elements.some((element) => hasValue(element, field));
  const due = missingEveryFieldDue || field.required === true
    || (value !== '' && (dom.ethnicityChoicePrompt(label) || /gender|ethnicity|race|veteran status/i.test(label)))
    || (!!field.historySection && value !== '');
  const invalid = elements.some((element) => element.getAttribute('aria-invalid') === 'true'
    || (dom.nativeInvalid(element) && !emptySelectedSearch(element, field)));
  // The page's own word beside the field ("This field is required.") outweighs what the box shows:
  // a search text left in a lookup that found nothing is no answer, and a field left empty that the
  // page refuses is due, though it marked it nowhere before its own button was pressed.
  const refused = (due || value !== '' || !valid) && elements.some((element) => dom.fieldValidationMessage(element) !== '');
  if ((due && !valid) || invalid || refused) listed.push(field.id);
}
return listed;
