// The step machine that copies the résumé history into SmartRecruiters' Experience and Education
// sections one entry at a time: matches saved cards to the résumé's entries, opens the editor for
// the first missing entry, marks the open editor's fields with the entry and key they stand for,
// saves the editor once every source detail is in place, or reports the sections complete.
// Every doubt ends in a `blocked` text and leaves the page as it is. Runs after the DOM library.
// Arguments: operation ("inspect" | "save" | "save-when-ready"), entries, planned, openLimit
// (optional: how many ms an editor that Add opens is waited for, 5000 unless given).
/* global operation, entries, planned, openLimit */
const historyOperation = typeof operation === 'string' ? operation : 'inspect';
const historyOpenLimit = typeof openLimit === 'number' && openLimit >= 0 ? openLimit : 5000;
const historyEntries = typeof entries !== 'undefined' ? entries : undefined;
const historyPlanned = typeof planned !== 'undefined' && Array.isArray(planned) ? planned : [];

const norm = (value) => String(value ?? '').normalize('NFKC').toLowerCase().replace(/[^\p{L}\p{N}]+/gu, ' ').trim();
const shown = (element) => dom.visible(element) && !dom.closest(element, '[hidden],[inert],[aria-hidden=true]');
const ownText = (element) => Array.from(element.childNodes)
  .filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent.trim()).filter((text) => text);
const visibleCopy = (element) => [
  ...ownText(element),
  ...dom.all(element, '*').filter(shown).flatMap(ownText),
].join(' ');
const controlName = (element) => String(element.getAttribute('aria-label') || '').trim()
  || String(element.getAttribute('title') || '').trim();
const kindWord = (kind) => (kind === 'work' ? 'experience' : 'education');
// A choice list that is no native select: an ARIA combobox that is no text box.
const ariaList = (element) => element.getAttribute('role') === 'combobox' && !/^(?:INPUT|TEXTAREA|SELECT)$/.test(element.tagName);
const blockedResult = (text, extra = {}) => ({ recognized: true, blocked: text, ...extra });

// A section's title: a heading, or any element the page marks as the section's title.
const TITLE_SELECTOR = 'h1,h2,h3,h4,[role=heading],[data-test=section-title]';
// Its own words: a card title drawn with its Add control ("Experience [+ Add]") is "experience".
const titleText = (element) => norm(String(dom.headingText(element)).replace(/\*/g, ''));
// A heading's rank (h3 is 3); a title of no rank (a data-test span) is 0.
const titleRank = (element) => {
  const tag = /^H([1-6])$/.exec(element.tagName);
  if (tag) return Number(tag[1]);
  return element.getAttribute('role') === 'heading' ? Number(element.getAttribute('aria-level')) || 2 : 0;
};
// The history section of a kind: the largest element around its title holding no other title,
// save the headings of lower rank its saved entries carry ("Data Engineer" as an h4 under "Experience").
const sectionsOf = (kind) => {
  const word = kindWord(kind);
  const titles = dom.all(document, TITLE_SELECTOR).filter(shown);
  const found = [];
  for (const title of titles.filter((element) => titleText(element) === word)) {
    let section = null;
    let node = dom.parent(title);
    const rank = titleRank(title);
    const below = (other) => rank > 0 && titleRank(other) > rank;
    for (let level = 0; node && level < 10 && node !== document.body; level += 1) {
      if (titles.some((other) => dom.contains(node, other) && titleText(other) !== word && !below(other))) break;
      section = node;
      node = dom.parent(node);
    }
    if (section && !found.includes(section)) found.push(section);
  }
  return found;
};
// The open dialogs whose title names a kind's entries ("Add experience", "Edit Work History",
// "Add Education"): the title it is labelled by, its own name, else its first heading.
const DIALOG_SELECTOR = '[role=dialog],[role=alertdialog],dialog[open],[aria-modal=true]';
const DIALOG_WORDS = { work: /\b(?:experience|employment|work history|position)\b/, education: /\b(?:education|school|degree)\b/ };
const DIALOG_SAVE = /^(?:save|save changes|save and close|done|update)$/;
const dialogTitle = (dialog) => {
  const named = dom.labelledBy(dialog) || controlName(dialog);
  if (String(named || '').trim()) return norm(named);
  const heading = dom.all(dialog, TITLE_SELECTOR).find(shown);
  return heading ? titleText(heading) : '';
};
const dialogsNaming = (kind) => {
  const open = dom.all(document, DIALOG_SELECTOR).filter(shown);
  return open.filter((dialog) => !open.some((other) => other !== dialog && dom.contains(other, dialog))
    && DIALOG_WORDS[kind].test(dialogTitle(dialog)));
};
// A control's hook (its own data-test, or its wrapper's) names the verb and the section's word,
// as "add-experience" or "experience-save".
const hookNames = (element, verb, kind) => [element, dom.parent(element)].filter(Boolean).some((node) => {
  const words = String(node.getAttribute('data-test') || '').toLowerCase().split(/[-_\s]+/).filter(Boolean);
  return words.length <= 3 && words.includes(verb) && words.includes(kindWord(kind));
});
const buttonText = (button) => norm(controlName(button) || button.textContent);

// Actions: the outermost visible elements named "<verb> <section word>" (by their label or their
// hook), each with one button; or, inside the kind's section, a button whose words are the verb.
const actions = (verb, kind) => {
  const tail = verb === 'add' || verb === 'save' ? '' : '(?:\\s.*)?';
  const pattern = new RegExp(`^${verb}(?: adding)? ${kindWord(kind)}(?: entry)?${tail}$`, 'i');
  const named = dom.all(document, '[aria-label],[title],[data-test]').filter((element) => shown(element)
    && (pattern.test(controlName(element)) || hookNames(element, verb, kind)));
  const outermost = named.filter((element) => !named.some((other) => other !== element && dom.contains(other, element)));
  const found = [];
  for (const element of outermost) {
    const buttons = element.matches('button,[role=button]')
      ? [element] : dom.all(element, 'button,[role=button]').filter(shown);
    if (buttons.length === 1) found.push({ element, button: buttons[0] });
  }
  if (verb === 'save') {
    // An editor drawn as a dialog ("Add experience" over the page, often at the end of the body):
    // its one Save-worded button.
    for (const dialog of dialogsNaming(kind)) {
      const saves = dom.all(dialog, 'button,[role=button]').filter((button) => shown(button) && DIALOG_SAVE.test(buttonText(button)));
      if (saves.length === 1 && !found.some((item) => item.button === saves[0])) found.push({ element: saves[0], button: saves[0] });
    }
  }
  // A saved entry's control may name the entry ("Edit Data Platform Engineer").
  const worded = new RegExp(`^${verb}(?: ${kindWord(kind)})?${tail}$`);
  for (const section of sectionsOf(kind)) {
    for (const button of dom.all(section, 'button,[role=button]').filter(shown)) {
      // A card's control may be named after its entry ("Edit Data Engineer") and show the verb alone.
      const said = [buttonText(button), norm(button.textContent)];
      if (!said.some((words) => worded.test(words)) || found.some((item) => item.button === button)) continue;
      const wrapper = dom.parent(button);
      const element = wrapper && wrapper !== section && dom.all(wrapper, 'button,[role=button]').length === 1 ? wrapper : button;
      found.push({ element, button });
    }
  }
  return found;
};

// 1. Only on SmartRecruiters' application pages with history sections.
if (location.hostname !== 'jobs.smartrecruiters.com') return { recognized: false };
const kinds = ['work', 'education'];
// A section drawn as open entry blocks (its entries' fields in the section itself, no editor of
// this family open) is not edited through this family's editor: the generic history expansion,
// which adds blocks, takes the page.
const entryField = (control) => shown(control) && !/^(?:hidden|file)$/i.test(String(control.type || ''));
if (!kinds.some((kind) => actions('save', kind).length)
  && kinds.some((kind) => sectionsOf(kind).some((section) => dom.all(section, 'input,select,textarea').some(entryField)))) {
  return { recognized: false };
}
if (!kinds.some((kind) => actions('add', kind).length || actions('save', kind).length)) {
  // A history section with controls of its own that none of the above names is not left as done.
  const listed = (kind) => !historyEntries || !Array.isArray(historyEntries[kind]) || historyEntries[kind].length > 0;
  const unfilled = kinds.filter((kind) => listed(kind) && sectionsOf(kind).some((section) =>
    dom.all(section, 'button,[role=button],input,select,textarea').some((control) => shown(control) && !control.disabled
      && !/^(?:edit|delete|remove)\b/.test(buttonText(control)))));
  if (!unfilled.length) return { recognized: false };
  return blockedResult(`Your résumé history was not entered: the ${unfilled.map(kindWord).join(' and ')} `
    + `section${unfilled.length > 1 ? 's' : ''} of this page could not be filled. Add the entries yourself before submitting.`);
}

// 2. The résumé history.
if (!historyEntries || typeof historyEntries !== 'object' || !Array.isArray(historyEntries.work) || !Array.isArray(historyEntries.education)) {
  return blockedResult('Résumé history is unavailable. Refresh Context before preparing Experience and Education.');
}
if (historyEntries.work.length > 32 || historyEntries.education.length > 16) {
  return blockedResult('Résumé history exceeds the supported row limit. Review these sections.');
}
const entryList = (kind) => historyEntries[kind];

// 3. Saved cards.
const sectionHeadingWords = /^(?:experience|education|personal information|your profiles)$/i;
const savedCards = (kind) => {
  let cardActions = actions('edit', kind);
  if (!cardActions.length) cardActions = actions('remove', kind);
  if (!cardActions.length) cardActions = actions('delete', kind);
  const cards = [];
  for (const action of cardActions) {
    let card = action.element;
    let node = dom.parent(card);
    for (let level = 0; node && level < 8; level += 1) {
      if (node === document.body || node.tagName === 'FORM') break;
      const otherAction = cardActions.some((other) => other !== action && dom.contains(node, other.element));
      const heading = dom.all(node, TITLE_SELECTOR).some((element) => sectionHeadingWords.test(titleText(element)));
      const field = dom.all(node, 'input,textarea,select').some(shown);
      if (otherAction || heading || field) break;
      card = node;
      node = dom.parent(node);
    }
    if (cards.some((earlier) => dom.contains(earlier, card) || dom.contains(card, earlier))) continue;
    cards.push(card);
  }
  return cards;
};

// 4. Matching cards to entries by their anchors.
const anchors = (entry, kind) => (kind === 'work' ? [entry.company, entry.title] : [entry.school, entry.degree]);
const wholeWord = (haystack, needle) => ` ${haystack} `.includes(` ${needle} `);
const covered = { work: new Set(), education: new Set() };
const cardsOf = {};
for (const kind of kinds) {
  const cards = savedCards(kind);
  cardsOf[kind] = cards;
  const taken = new Set();
  for (const card of cards) {
    const copy = norm(visibleCopy(card));
    // A card may show a degree as the site's list names it ("Bachelor's Degree" for "B.S. …").
    const pieces = [...ownText(card), ...dom.all(card, '*').filter(shown).flatMap(ownText)]
      .flatMap((text) => text.split(/[,·|]/)).map((piece) => piece.trim()).filter(Boolean);
    const degreeShown = (degree) => {
      const reading = dom.answerReading(degree).degree;
      return !!reading && pieces.some((piece) => {
        const offered = dom.answerReading(piece).degree;
        return !!offered && offered.level === reading.level && dom.answerShown(piece, degree);
      });
    };
    const matches = [];
    entryList(kind).forEach((entry, index) => {
      const raw = anchors(entry || {}, kind);
      const words = raw.map(norm);
      if (words.every((word) => word !== '') && words.every((word, at) => wholeWord(copy, word)
        || (kind === 'education' && at === 1 && degreeShown(raw[at])))) matches.push(index);
    });
    if (matches.length !== 1 || taken.has(matches[0])) {
      return blockedResult(`Existing ${kind} entries cannot be uniquely matched to the résumé. No duplicate was added.`);
    }
    taken.add(matches[0]);
  }
  covered[kind] = taken;
}

// 5. A saved entry must show up as its own card.
const savedPending = window.__tavixSmartHistorySavedPending;
if (savedPending) {
  if (covered[savedPending.kind] && covered[savedPending.kind].has(savedPending.index)) {
    window.__tavixSmartHistorySavedPending = null;
  } else if (Date.now() - savedPending.at < 4000) {
    return { recognized: true, changed: true, waiting: true };
  } else {
    // An editor still open after its Save: the page refused the entry, in the words it shows there.
    const [open] = kinds.flatMap((kind) => actions('save', kind));
    let said = '';
    for (let node = open && dom.parent(open.button), level = 0; node && node !== document.body && level < 10 && !said;
      node = dom.parent(node), level += 1) {
      said = dom.all(node, '[role=alert],mat-error,.mat-mdc-form-field-error,[class*=error-message]').filter(shown)
        .map((element) => dom.clean(dom.text(element))).filter(Boolean).join('; ');
    }
    if (open) {
      // `noted`: the note the press left on what the entry was saved without no longer holds.
      return blockedResult(`The ${kindWord(savedPending.kind)} editor did not save the entry${said ? ` (it says: ${said.slice(0, 200)})` : ''}. `
        + 'No second entry was added.', { unsaved: true, noted: !!savedPending.noted });
    }
    return blockedResult('The saved résumé entry was not acknowledged as a unique card. No second entry was added.');
  }
}

// 6. Open editors.
const editors = kinds.flatMap((kind) => actions('save', kind).map((action) => ({ kind, action })));
if (editors.length > 1) return blockedResult('More than one résumé editor is open. Close the extra editor before retrying.');

// 7. Pressing a control never submits the application form.
const press = (button) => {
  if (button.disabled || button.getAttribute('aria-disabled') === 'true') return false;
  const form = button.form || dom.closest(button, 'form');
  const stopSubmit = (event) => {
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  if (form) form.addEventListener('submit', stopSubmit, true);
  try {
    button.click();
  } finally {
    if (form) form.removeEventListener('submit', stopSubmit, true);
  }
  return true;
};

const fieldNames = (element) => [
  dom.labelledBy(element),
  element.getAttribute('aria-label') || '',
  ...dom.labels(element).map((item) => dom.text(item)),
].filter((text) => String(text).trim() !== '');

// 8. One editor open.
if (editors.length === 1) {
  const { kind, action } = editors[0];
  // The editor is the block around the entry's own name: its employer's, or its school's.
  const ownerLabel = kind === 'work' ? /^(?:company|employer)(?: name)?\s*\**$/i : /^(?:institution|school|university)(?: name)?\s*\**$/i;
  let owner = null;
  let node = dom.parent(action.element);
  for (let level = 0; node && level < 10; level += 1) {
    if (node === document.body || node.tagName === 'FORM') break;
    const holds = dom.all(node, 'input,textarea').some((element) => shown(element)
      && fieldNames(element).some((name) => ownerLabel.test(String(name).replace(/\s+/g, ' ').trim())));
    if (holds) {
      owner = node;
      break;
    }
    node = dom.parent(node);
  }
  if (!owner) return blockedResult('Could not isolate the résumé editor from the application.');

  const index = entryList(kind).findIndex((_, i) => !covered[kind].has(i));
  if (index < 0) return blockedResult('The open résumé editor would duplicate an existing source entry.');
  const entry = entryList(kind)[index] || {};

  const keyTable = kind === 'work'
    ? { title: 'title', company: 'company', 'office location': 'location', location: 'location', city: 'location', description: 'description', from: 'start_date', to: 'end_date', 'i currently work here': 'current' }
    : { institution: 'school', major: 'field_of_study', degree: 'degree', 'school location': 'location', city: 'location', description: 'description', from: 'start_date', to: 'end_date', 'i currently attend': 'current' };
  // Its fields, with any picker drawn without an input (a listbox of degrees as role=combobox).
  const editorFields = dom.all(owner, 'input,textarea,select,[role=combobox]').filter((element) =>
    !/^(?:hidden|file)$/i.test(String(element.type || '')) && !dom.closest(element, '[hidden],[inert],[aria-hidden=true]'));
  // The caption a group of controls carries as its first child ("From *" over a month and a year).
  const groupCaption = (field, skipped = []) => {
    let node = dom.parent(field);
    for (let level = 0; node && level < 4 && node !== owner; level += 1) {
      const first = node.firstElementChild;
      if (first && !dom.contains(first, field) && first.matches('label,span,legend,div')
        && !dom.all(first, 'input,select,textarea,button').length && norm(first.textContent)
        && !skipped.includes(norm(first.textContent))) return norm(first.textContent);
      node = dom.parent(node);
    }
    return '';
  };
  const keyed = [];
  for (const field of editorFields) {
    // A list drawn as an ARIA combobox (a month or a year picker, a degree list, whose options open
    // in a popup) is named by the label it is labelled by first, which the choice it shows does not
    // change: a date's part by its side and part, any other detail as the editor's fields are.
    if (ariaList(field)) {
      const [own] = String(field.getAttribute('aria-labelledby') || '').split(/\s+/).filter(Boolean)
        .map((id) => document.getElementById(id)).filter(Boolean);
      const ownName = own ? norm(String(own.textContent || '').replace(/\*/g, '')) : '';
      const key = ownName ? dom.historyDatePartKey(ownName) || keyTable[ownName] || dom.historyFieldKey({
        work: kind === 'work', asked: ownName, description: `${ownName} ${field.id || ''}`.toLowerCase(), control: field,
      }) : null;
      if (key) keyed.push({ field, key });
      continue;
    }
    const names = [];
    let current = field;
    for (let level = 0; current && level < 4 && current !== owner; level += 1) {
      names.push(...fieldNames(current).map(norm));
      current = dom.parent(current);
    }
    // A box with no label of its own goes by its group's caption or its placeholder ("City").
    if (!names.length) names.push(groupCaption(field), norm(field.getAttribute('placeholder')));
    let key = null;
    // A date asked as a month list and a year list: each list is that part of its group's date.
    const part = field.tagName === 'SELECT' && names.find((name) => name === 'month' || name === 'year');
    if (part) {
      const caption = groupCaption(field, ['month', 'year']);
      const side = /^from\b/.test(caption) ? 'start' : /^(?:to|until)\b/.test(caption) ? 'end' : null;
      if (side) key = `${side}_${part}`;
    }
    // A list named with its side and its part ("From month", "To (or expected) year").
    if (!key && field.tagName === 'SELECT') key = names.map(dom.historyDatePartKey).find((value) => value) || null;
    if (!key) key = names.map((name) => keyTable[name]).find((value) => value) || null;
    // A field the family's own words do not name is known as every family's entry field is.
    if (!key) {
      const identities = [field.id, field.getAttribute('name')].filter(Boolean).join(' ');
      key = dom.historyFieldKey({
        work: kind === 'work', asked: fieldNames(field)[0] || names[0] || '', description: `${names.join(' ')} ${identities}`.toLowerCase(), control: field,
      });
    }
    const type = String(field.type || '').toLowerCase();
    if (!key && type === 'month') {
      if (names.some((name) => name.startsWith('from'))) key = 'start_date';
      else if (names.some((name) => name.startsWith('to'))) key = 'end_date';
    }
    if (!key && type === 'checkbox'
      && names.some((name) => name.startsWith('i currently work here') || name.startsWith('i currently attend'))) key = 'current';
    if (key) keyed.push({ field, key });
  }

  // An editor that already holds someone else's details is not filled over.
  if (!window.__tavixSmartHistoryPending) {
    const entryTexts = Object.values(entry).filter((value) => typeof value === 'string').map(norm);
    const foreign = keyed.some(({ field }) => String(field.type).toLowerCase() !== 'checkbox'
      && String(field.value || '') !== '' && !entryTexts.includes(norm(field.value)));
    if (foreign) return blockedResult('An existing unsaved résumé entry needs review before filling it.');
  }

  let changed = false;
  const mark = (element, name, value) => {
    if (!element) return;
    if (element.getAttribute(name) !== value) changed = true;
    element.setAttribute(name, value);
  };
  for (const { field, key } of keyed) {
    for (const element of [field, dom.closest(field, 'spl-autocomplete')]) {
      mark(element, 'data-tavix-history-section', kind);
      mark(element, 'data-tavix-history-index', String(index));
      mark(element, 'data-tavix-history-key', key);
    }
  }
  for (const { field, key } of keyed) {
    if ((key === 'start_date' || key === 'end_date') && dom.historyMonthWidget(field)
      && field.getAttribute('data-tavix-history-format') !== 'month-picker') {
      field.setAttribute('data-tavix-history-format', 'month-picker');
      changed = true;
    }
  }
  window.__tavixSmartHistoryPending = { kind, index };

  const invalid = (field) => !field.disabled
    && (field.getAttribute('aria-invalid') === 'true' || (field.willValidate && !field.checkValidity()));
  const structure = keyed.map(({ field, key }) => ({
    tag: field.tagName.toLowerCase(),
    type: String(field.type || ''),
    declaredType: field.getAttribute('type'),
    readOnly: field.readOnly === true,
    format: field.getAttribute('data-tavix-history-format'),
    key,
    visible: shown(field),
    invalid: invalid(field),
    label: fieldNames(field)[0] || '',
  }));

  if (historyOperation === 'inspect') return { recognized: true, editing: true, changed, kind, index, structure };

  // Saving: every mandatory source detail must be planned.
  const wanted = historyPlanned.filter((item) => item && item.historySection === kind
    && Number(item.historyIndex) === index && String(item.value ?? '').trim() !== '');
  const mandatory = kind === 'work' ? ['title', 'company'] : ['school', 'degree'];
  if (String(entry.description ?? '').trim()) mandatory.push('description');
  const dates = String(entry.dates ?? '');
  if (/\b(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?\s+\d{4}|\b\d{1,2}[/.-]\d{4}/i.test(dates)) mandatory.push('start_date');
  if (/\b(present|current|ongoing|now)\b/i.test(dates)) mandatory.push('current');
  else if ((dates.match(/\b(?:19|20)\d{2}\b/g) || []).length >= 2) mandatory.push('end_date');
  // A detail this editor has no field for (some editors ask no start date) is left to the user, named;
  // the entry's names are not.
  const detailNames = { description: 'description', start_date: 'start date', end_date: 'end date', current: 'current-position mark' };
  // A date this editor asks as a month list and a year list is due as those parts: its year
  // always, its month where the résumé names one.
  const namesMonth = (side) => {
    const pieces = dates.split(/\s+(?:-|–|—|to)\s+/i);
    const piece = side === 'start' ? pieces[0] : pieces[pieces.length - 1];
    return /\b(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?\s+\d{4}|\b\d{1,2}[/.-]\d{4}/i.test(piece || '');
  };
  for (const [date, side] of [['start_date', 'start'], ['end_date', 'end']]) {
    const at = mandatory.indexOf(date);
    if (at < 0 || keyed.some((item) => item.key === date) || !keyed.some((item) => item.key === `${side}_year`)) continue;
    mandatory.splice(at, 1, `${side}_year`);
    if (namesMonth(side) && keyed.some((item) => item.key === `${side}_month`)) mandatory.push(`${side}_month`);
  }
  const notTaken = mandatory.filter((key) => detailNames[key] && !keyed.some((item) => item.key === key));
  if (mandatory.some((key) => !notTaken.includes(key) && !wanted.some((item) => item.historyKey === key))) {
    return blockedResult(`Not all source résumé details could be mapped to this ${kind} editor. No incomplete entry was saved.`, { structure });
  }
  const invalidBlock = () => blockedResult(`The ${kind} editor has an unfilled or invalid field. No incomplete entry was saved.`, { structure });
  if (historyOperation === 'save' && keyed.some(({ field }) => invalid(field))) return invalidBlock();

  const pendingFields = [];
  for (const item of wanted) {
    const marked = keyed.filter(({ key }) => key === item.historyKey);
    if (!marked.length) return blockedResult('The résumé editor is missing an expected source field.');
    const field = marked[0].field;
    const value = String(item.value ?? '');
    let accepted;
    if (String(field.type).toLowerCase() === 'checkbox') {
      accepted = field.checked === /^(yes|true|1)$/i.test(value.trim());
    } else if (field.tagName === 'SELECT') {
      const chosen = dom.chosenOptions(field)[0];
      accepted = field.value !== '' && (field.value === value || (chosen && chosen.text.trim() === value.trim()));
    } else if (ariaList(field)) {
      // What the picker shows: the year itself, the month's name for its number, any other detail
      // in any of its wordings.
      const caption = dom.controlShows(field).value;
      const month = Number(String(value).slice(-2));
      accepted = caption !== '' && (caption === value.trim() || (!/_(?:month|year)$/.test(item.historyKey) && dom.answerShown(caption, value))
        || (/_month$/.test(item.historyKey) && month >= 1
        && norm(caption).slice(0, 3) === ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'][month - 1]));
    } else if (item.type === 'smart-history-month') {
      accepted = field.getAttribute('data-tavix-history-committed-month') === value
        && field.getAttribute('data-tavix-history-committed-display') === field.value;
    } else if (!/^(?:INPUT|TEXTAREA)$/.test(field.tagName)) {
      // A picker holds the answer when it shows it, in any of its wordings.
      accepted = dom.answerShown(dom.controlShows(field).value, value);
    } else if ((item.historyKey === 'start_date' || item.historyKey === 'end_date') && dom.historyMonthCanonical(value)) {
      // A date box that rewrites the month it was given in its own words ("Mar 2021") holds it.
      accepted = dom.historyMonthCanonical(field.value) === dom.historyMonthCanonical(value);
    } else {
      accepted = String(field.value ?? '').trim() === dom.smartHistoryText(item.historyKey, value).trim();
    }
    if (accepted && !invalid(field)) continue;
    if (historyOperation === 'save-when-ready' && !field.disabled) {
      pendingFields.push(item.id);
      continue;
    }
    const isoDate = (text) => (/^\d{4}-\d{2}-\d{2}$/.test(text) ? text : null);
    const isoMonth = (text) => (/^\d{4}-\d{2}$/.test(text) ? text : (dom.historyMonthCanonical(text) || null));
    const actual = String(field.value ?? '');
    return blockedResult(`The ${kind} editor did not accept ${item.label}.`, {
      structure,
      comparison: {
        fieldType: String(field.type || ''),
        plannedType: item.type ?? null,
        key: item.historyKey,
        actualISODate: isoDate(actual),
        expectedISODate: isoDate(value),
        actualISOMonth: isoMonth(actual),
        expectedISOMonth: isoMonth(value),
        sameMonth: actual.slice(0, 7) === value.slice(0, 7),
        matchingFields: marked.length,
        monthCommitted: field.getAttribute('data-tavix-history-committed-month') === value,
        displayCommitted: field.getAttribute('data-tavix-history-committed-display') === field.value,
      },
    });
  }
  if (pendingFields.length) return { recognized: true, editing: true, pendingFields, kind, index };
  if (keyed.some(({ field }) => invalid(field))) return invalidBlock();
  if (!press(action.button)) return blockedResult('The résumé editor Save control is disabled.');
  window.__tavixSmartHistorySavedPending = { kind, index, at: Date.now(), noted: notTaken.length > 0 };
  window.__tavixSmartHistoryPending = null;
  const saved = { recognized: true, changed: true, saved: true, kind, index };
  if (notTaken.length) {
    const names = [entry.title || entry.school, entry.company].filter((name) => String(name ?? '').trim()).join(' at ');
    saved.left = `${names || `This ${kind} entry`} was saved without its ${notTaken.map((key) => detailNames[key]).join(', ')}: `
      + `this ${kind} editor has no field for ${notTaken.length === 1 ? 'it' : 'them'}. Check the entry in Review.`;
  }
  return saved;
}

// 9. Saving with no editor open.
if (historyOperation !== 'inspect') return { recognized: true };

// 10. Open the editor for the first entry not yet on the page.
for (const kind of kinds) {
  const index = entryList(kind).findIndex((_, i) => !covered[kind].has(i));
  if (index < 0) continue;
  const adds = actions('add', kind);
  if (adds.length !== 1) return blockedResult(`Could not identify the unique Add ${kind} control.`);
  if (!cardsOf[kind].length) {
    const word = kindWord(kind);
    const others = ['experience', 'education', 'personal information', 'your profiles', 'resume'].filter((name) => name !== word);
    let panel = null;
    let node = dom.parent(adds[0].element);
    for (let level = 0; node && level < 10 && node !== document.body; level += 1) {
      const headings = dom.all(node, TITLE_SELECTOR).filter(shown).map(titleText);
      if (headings.includes(word) && !headings.some((text) => others.includes(text))) panel = node;
      node = dom.parent(node);
    }
    if (!panel) return blockedResult(`Could not isolate the empty ${kind} section. No entry was added.`);
    // Empty: nothing but its title and its Add control's words ("+ Add experience").
    const copy = norm(visibleCopy(panel));
    if (![word, `${word} add`, `${word} ${buttonText(adds[0].button)}`].includes(copy)) {
      return blockedResult(`The ${kind} section contains unrecognized existing information. Review it before adding another entry.`);
    }
  }
  window.__tavixSmartHistoryPending = { kind, index };
  if (!press(adds[0].button)) return blockedResult(`The Add ${kind} control is disabled.`);
  // The Add is pressed once: the editor it opens (or an entry block in the section) is waited for on
  // the page, and an Add that opens nothing this step can fill stops the section instead of being
  // pressed again on every look.
  const opened = () => kinds.some((other) => actions('save', other).length
    || sectionsOf(other).some((section) => dom.all(section, 'input,select,textarea').some(entryField)));
  if (!(await dom.untilPage(opened, (open) => open, historyOpenLimit))) {
    window.__tavixSmartHistoryPending = null;
    return blockedResult(`Your résumé history was not entered: the Add control of the ${kindWord(kind)} section `
      + 'opened no editor that could be filled. Add the entries yourself before submitting.');
  }
  return { recognized: true, changed: true, opened: true, kind, index };
}

// 11. Every entry is on the page.
return {
  recognized: true,
  complete: true,
  coverage: {
    work: { expected: entryList('work').length, saved: covered.work.size },
    education: { expected: entryList('education').length, saved: covered.education.size },
  },
};
