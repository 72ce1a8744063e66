__DOM__
// The career-source driver's script for Workday's "How did you hear about us?" picker. Arguments:
// operation ("prepare", "observe", "keyboard-ready"), fieldID, approvedChoiceLabel, employerName,
// allowExactApprovedSource, awaiting and settle. Each run reads the question, finds its prompt,
// picks one target (the field to open, a category, the employer's careers leaf, the approved leaf
// or the category that holds it, the Done button) and hands it to the driver as a key request or a
// point for a native click; the script clicks nothing itself. Every answer carries the signature of its
// decision; an "observe" given one (awaiting) first waits up to `settle` ms for a different decision,
// and when that decision is an action it answers "answered" without taking it: the driver, which may
// have been stopped during the wait, checks and looks again before anything acts on the page.
// Page state: window.__tavixCareerPicker.
/* global employerName, approvedChoiceLabel, allowExactApprovedSource, fieldID, operation, awaiting,
   settle */
const TENANT = /\.(?:myworkdayjobs\.com|myworkdaysite\.com)$/;
if (!TENANT.test(location.hostname)) return {};
let tenant = '';
if (/\.myworkdaysite\.com$/.test(location.hostname)) {
  const segments = location.pathname.split('/').filter((segment) => segment);
  const at = segments.indexOf('recruiting');
  tenant = at >= 0 && at + 1 < segments.length ? segments[at + 1] : '';
} else {
  tenant = location.hostname.split('.')[0];
}
if (!tenant && !String(employerName || '').trim()) return {};

const aliases = (name) => {
  const words = String(name || '').toLowerCase().replace(/[^a-z0-9]+/g, ' ').trim().split(' ').filter((word) => word);
  while (words.length && ['incorporated', 'inc', 'llc', 'ltd', 'corporation', 'corp', 'co', 'limited'].includes(words[words.length - 1])) words.pop();
  if (words[0] === 'the') words.shift();
  const forms = [words.join(' ')];
  if (words.length > 1 && ['group', 'holdings'].includes(words[words.length - 1])) forms.push(words.slice(0, -1).join(' '));
  return forms.filter((form) => form);
};
const employerForms = aliases(String(employerName || '').trim() || tenant);
const namesEmployer = (text) => aliases(text).some((form) => employerForms.includes(form));

const normalize = (text) =>
  String(text ?? '').replace(/\s+/g, ' ').trim().replace(/\s+(?:not checked|checked|not selected|selected)$/i, '').trim();
const labelsOf = (element) =>
  [element.getAttribute('data-automation-label'), element.getAttribute('aria-label'), dom.choiceText(element), dom.text(element)]
    .filter((text) => text)
    .map(normalize)
    .filter((text) => text);
const compact = (text) => normalize(text).replace(/[^A-Za-z0-9]/g, '').toLowerCase();
const sourceLeaf = (text) => {
  const normalized = normalize(text);
  const prefixed = normalized.match(/^(?:(?:company|corporate|employer|our)(?:'s)?\s+)?website\s*[-–—>/:»›]\s*(.+)$/i);
  return prefixed ? normalize(prefixed[1]) : normalized;
};
const website = (text) => /^(?:(?:company|corporate|employer|our)(?:'s)?\s+)?website$/i.test(normalize(text));
const careers = (text) => {
  const leaf = sourceLeaf(text);
  const named = leaf.match(/^(.+?)\s+careers?\s*(?:page|website|site)?$/i);
  if (named) {
    const before = named[1];
    return namesEmployer(before) || namesEmployer(before.replace(/\s+(?:corporate|company|employer|jobs)$/i, ''));
  }
  if (/^(?:(?:company|corporate|employer|our)\s+)?careers?\s*(?:page|website|site)?$/i.test(leaf)) return true;
  if (/^(?:https?:\/\/)?(?:www\.)?[a-z0-9-]+(?:\.[a-z0-9-]+)+(?:\/[^\s]*)?$/i.test(leaf)) {
    try {
      const host = new URL(/^https?:\/\//i.test(leaf) ? leaf : `https://${leaf}`).hostname.replace(/^www\./, '');
      const label = compact(host.split('.')[0]);
      return employerForms.some((form) => compact(form) === label);
    } catch (_) {
      return false;
    }
  }
  return false;
};

// An approved answer may name a category's row as "Category > Row" (the questions popup offers a
// prompt's second level so): the category is opened first, then its row is the approved leaf.
const approvedPath = normalize(approvedChoiceLabel || '').split(/\s+>\s+/);
const approvedCategory = approvedPath.length === 2 && !website(approvedPath[0]) ? approvedPath[0] : '';
const approved = sourceLeaf(approvedCategory ? approvedPath[1] : approvedChoiceLabel || '');
const explicit =
  allowExactApprovedSource === true &&
  !!approved &&
  !/\bcareers?\b/i.test(approved) &&
  !/^(?:select|choose)(?:\s+(?:one|an?\s+option))?(?:[.\s…*]*(?:required)?)?$/i.test(approved);
const exactOnly = explicit && !careers(approved) && !website(approved);
if (approved && !careers(approved) && !website(approved) && !explicit) {
  return { committed: false, unavailable: true, kind: 'unapproved-source' };
}
const matchesApproved = (text) => !!approved && sourceLeaf(text).toLowerCase() === approved.toLowerCase();

const QUESTION = /(?:how|where).{0,50}(?:hear|learn|find|found|discover)|(?:application|referral|recruiting)\s+source/i;
const tagged = () => dom.all(document, '[data-vorn-apply-field]').filter((element) => element.getAttribute('data-vorn-apply-field') === fieldID);
const questionLabel = (element) =>
  (dom.labelledBy(element) || element.getAttribute('aria-label') || dom.labels(element).map((label) => dom.text(label)).join(' ')).trim();
if (operation === 'prepare') {
  const found = tagged();
  if (found.length !== 1) return {};
  const field = found[0];
  if (!QUESTION.test(questionLabel(field)) || field.disabled) return {};
  window.__tavixCareerPicker = { field, domID: field.id, fieldID, url: location.href };
}
const state = window.__tavixCareerPicker;
if (!state || state.fieldID !== fieldID || state.url !== location.href) return {};
let control = null;
const identityHolds = () => {
  const identities = window.__tavixScannedFieldIdentities;
  if (!identities || typeof identities.get !== 'function') return true;
  const receipt = identities.get(fieldID);
  return !!receipt && receipt.element === control && typeof receipt.valid === 'function' && receipt.valid();
};

// The page as it is now and what to do about it: {answer} when there is nothing to click, else
// {target}; `shown` is whether a prompt is open and the chosen pills' labels. Every run reads the
// page anew, so the driver's wait for a page's answer can look again at each change.
const look = () => {
  control = state.field && state.field.isConnected ? state.field : null;
  if (!control) {
    const found = tagged();
    control = found.length === 1 ? found[0] : state.domID ? dom.byId(state.domID, document) : null;
  }
  if (!identityHolds()) return { answer: { committed: false, unavailable: true, kind: 'changed-question' } };

  const hiddenAround = (element) => !!element.closest('[hidden],[inert],[aria-hidden="true"]');
  const blockedAround = (element) => !!element.closest('[hidden],[inert],[aria-hidden="true"],[disabled],[aria-disabled="true"]');
  const owner = control
    ? dom.workdayPromptContainer(control) || dom.closest(control, '[data-automation-id^="formField"]') || dom.parent(control)
    : null;
  const boxed = (element) => {
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  };
  const painted =
    !!control &&
    dom.workdayMonikerInput(control) &&
    !!owner &&
    dom.visible(owner) &&
    !blockedAround(control) &&
    getComputedStyle(control).visibility === 'visible' &&
    getComputedStyle(control).display !== 'none' &&
    boxed(control);
  // A token is named by its aria-label, else the label or title the site gives its pick, else its
  // text (which may hold its delete control's, "×").
  const tokenLabel = (token) => {
    const labelled = token.matches('[data-automation-label]') ? token : token.querySelector('[data-automation-label]');
    const name = token.getAttribute('aria-label') || (labelled && labelled.getAttribute('data-automation-label'))
      || token.getAttribute('title') || dom.text(token);
    return name.replace(/,?\s*press delete to clear value\.?$/i, '').trim();
  };
  const tokens = owner
    ? dom
        .all(owner, '[data-automation-id="selectedItem"],[data-automation-id="selectedItemList"],[role="listitem"]')
        .filter((token) => dom.visible(token) && !hiddenAround(token))
    : [];
  const tokenLabels = tokens.map(tokenLabel);
  const approvedToken = tokenLabels.some((label) => matchesApproved(label) && !website(sourceLeaf(label)));
  const careersToken = tokenLabels.some(careers);
  const websiteToken = tokenLabels.some(website);
  const sourceValid =
    !!control &&
    !!owner &&
    dom.visible(owner) &&
    control.getAttribute('aria-invalid') !== 'true' &&
    owner.getAttribute('aria-invalid') !== 'true' &&
    (!dom.nativeInvalid(control) || (tokens.length > 0 && !control.value && control.validity && control.validity.valueMissing)) &&
    !dom
      .all(owner, '[role="alert"],[data-automation-id="errorMessage"]')
      .some((alert) => dom.visible(alert) && dom.text(alert).trim());

  const mayServe = (element) =>
    !element.closest(
      '[data-automation-id="selectedItemList"],header,[role="banner"],nav,[role="navigation"],[role="search"],footer,[role="contentinfo"],[hidden],[inert],[aria-hidden="true"]',
    );
  const searchBoxes = dom
    .all(document, '[data-automation-id="responsiveMonikerPrompt"] input[data-automation-id="searchBox"]')
    .filter((box) => dom.visible(box));
  let prompt = null;
  if (searchBoxes.length === 1) {
    const around = searchBoxes[0].closest('[data-automation-id="responsiveMonikerPrompt"]');
    if (around && mayServe(around)) prompt = around;
  } else if (control) {
    if (state.opened) prompt = dom.workdayFocusedChoiceRoot(control);
    if (!prompt) {
      const ids = [control, owner]
        .filter((element) => element)
        .flatMap((element) => [element.getAttribute('aria-controls'), element.getAttribute('aria-owns')].join(' ').split(/\s+/))
        .filter((id) => id);
      const named = ids.map((id) => dom.byId(id, control)).filter((element) => element && dom.visible(element) && mayServe(element));
      if (named.length === 1) prompt = named[0];
    }
    if (!prompt && state.opened) {
      const optionSelector = '[role="option"],[data-automation-id="promptOption"],[data-automation-id="promptLeafNode"]';
      // A list that another control of the page names as its own (a State picker's list still open
      // while the source is asked) is that control's, never this prompt's.
      const claimed = dom
        .all(document, '[aria-controls],[aria-owns]')
        .filter((other) => other !== control && !(owner && owner.contains(other)))
        .flatMap((other) =>
          [other.getAttribute('aria-controls'), other.getAttribute('aria-owns')]
            .join(' ')
            .split(/\s+/)
            .filter((id) => id)
            .map((id) => dom.byId(id, other)),
        )
        .filter((element) => element);
      const othersList = (list) => claimed.some((element) => element === list || element.contains(list) || list.contains(element));
      let lists = dom
        .all(document, '[role="listbox"],ul[role="list"],ol[role="list"]')
        .filter((list) => dom.visible(list) && mayServe(list) && !othersList(list))
        .filter((list) => list.getAttribute('role') === 'listbox' || dom.all(list, optionSelector).some((option) => dom.visible(option)));
      lists = lists.filter((list) => !lists.some((other) => other !== list && list.contains(other)));
      if (lists.length === 1) prompt = lists[0];
    }
  }
  const doneButtons = (root) =>
    dom.all(root, 'button').filter((button) => dom.visible(button) && !button.disabled && /^done$/i.test(dom.text(button).trim()));
  if (prompt) {
    let level = prompt;
    for (let depth = 0; level && depth < 6 && level !== document.body && level.tagName !== 'FORM'; depth += 1, level = dom.parent(level)) {
      if (doneButtons(level).length) {
        prompt = level;
        break;
      }
    }
  }
  const ownPrompt =
    !!prompt && dom.all(prompt, 'label,h1,h2,h3,[role="heading"]').some((heading) => QUESTION.test(dom.text(heading)));
  const keyboardEligible =
    !!control &&
    ((control.tagName === 'INPUT' && ['', 'text', 'search'].includes((control.getAttribute('type') || '').toLowerCase())) ||
      (control.tagName === 'BUTTON' && (control.getAttribute('type') || '').toLowerCase() === 'button') ||
      (control.tagName !== 'BUTTON' && control.getAttribute('role') === 'button'));

  if (operation === 'keyboard-ready') {
    return { answer: { keyboardReady: keyboardEligible && identityHolds() && document.activeElement === control && !prompt } };
  }

  const pendingRequirement =
    !!prompt &&
    dom
      .all(prompt, 'input,select,textarea,[aria-invalid="true"]')
      .some((element) => element.getAttribute('aria-invalid') === 'true' || dom.nativeInvalid(element));
  const caption = control ? normalize(dom.visibleText(control)) : '';
  const expanded = !!control && control.getAttribute('aria-expanded') === 'true';
  const buttonReceipt =
    !!control &&
    control.matches(dom.workdayPickerSelector) &&
    dom.visible(control) &&
    !blockedAround(control) &&
    !expanded &&
    !prompt &&
    (approved ? matchesApproved(caption) : careers(caption) || website(caption));
  // A website row the prompt draws as a leaf, shown chosen (its box ticked) while the prompt stays
  // open for more picks, is the pick the website pill records: nothing more opens under it.
  const rowChosen = (row) => {
    const own = dom.closest(row, '[role="option"],li') || row;
    const box = own.matches('input[type="checkbox"],[role="checkbox"],[aria-checked]')
      ? own
      : dom.one(own, 'input[type="checkbox"],[role="checkbox"],[aria-checked]');
    if (box) return box.checked === true || box.getAttribute('aria-checked') === 'true';
    return own.getAttribute('aria-selected') === 'true';
  };
  const websiteLeafChosen =
    !!prompt &&
    websiteToken &&
    dom
      .all(prompt, '[role="option"],[data-automation-id="promptOption"],[data-automation-id="promptLeafNode"]')
      .some((row) => dom.visible(row) && labelsOf(row).some(website) && dom.promptRowMarkedLeaf(row, prompt) && rowChosen(row));
  const committed =
    sourceValid &&
    ((exactOnly
      ? approvedToken && !prompt && !expanded
      : approvedToken || careersToken || (websiteToken && (!prompt || websiteLeafChosen))) ||
      buttonReceipt);

  const decided = (answer, target = null) => ({ answer, target, keyboardEligible, shown: [!!prompt, tokenLabels] });
  let target = null;
  if (committed) {
    const done = prompt ? doneButtons(prompt) : [];
    // A prompt left open without a Done button is closed as a person closes it: Escape in its box.
    if (done.length !== 1) return decided(prompt && keyboardEligible ? { committed: true, close: 'escape' } : { committed: true });
    target = { element: done[0], kind: 'done' };
  } else if (exactOnly && approvedToken && prompt) {
    // The approved source is chosen and its prompt still lists it: close the prompt, as choosing it
    // again would take it back.
    const done = doneButtons(prompt);
    if (done.length !== 1) return decided({ committed: false, unavailable: true, kind: 'approved-source-chosen' });
    target = { element: done[0], kind: 'done' };
  } else if (operation === 'prepare' && prompt && !ownPrompt && searchBoxes.length) {
    const done = doneButtons(prompt);
    if (done.length !== 1) return decided({ committed: false, unavailable: true });
    target = { element: done[0], kind: 'dismiss' };
  } else {
    const actionable = (element) => {
      if (dom.visible(element)) return !element.closest('[disabled],[aria-disabled="true"]');
      if (!prompt || !prompt.contains(element) || blockedAround(element)) return false;
      for (let node = element; node && node.nodeType === 1; node = dom.parent(node)) {
        const style = getComputedStyle(node);
        if (style.display === 'none' || style.visibility !== 'visible' || style.contentVisibility === 'hidden') return false;
      }
      return boxed(element) && getComputedStyle(element).pointerEvents !== 'none';
    };
    let options = prompt
      ? dom.all(prompt, '[role="option"],[data-automation-id="promptOption"],[data-automation-id="promptLeafNode"],li').filter(actionable)
      : [];
    options = options.filter((option) => !options.some((other) => other !== option && option.contains(other)));
    const leaves = options.filter((option) => labelsOf(option).some(careers));
    const exact = options.filter((option) => labelsOf(option).some(matchesApproved));
    const approvedCategoryRows = approvedCategory
      ? options.filter((option) => labelsOf(option).some((label) => label.toLowerCase() === approvedCategory.toLowerCase()))
      : [];
    const signature = options.map((option) => compact(labelsOf(option)[0] || '')).sort().join('\u001f');
    if (signature !== state.catalogSignature) {
      state.catalogSignature = signature;
      state.catalogSeenAt = Date.now();
    }
    const pending = !!prompt && Date.now() - (state.catalogSeenAt || 0) < 1500;
    const catalog = () => options.map((option) => (labelsOf(option)[0] || '').slice(0, 200)).slice(0, 120);
    // A prompt of several levels may keep the source a level down, under a category of its own
    // ("Online" > "Company Website"): a level that offers no match is left by its back control when
    // it has one, else its categories not yet looked into are opened one at a time, those named for
    // the web first. Looking into a category chooses nothing.
    const backControl = () => {
      let scope = prompt;
      for (let depth = 0; scope && depth < 3 && scope !== document.body; depth += 1, scope = dom.parent(scope)) {
        const backs = dom
          .all(scope, '[data-automation-id="promptBackButton"]')
          .filter((back) => dom.visible(back) && !back.closest('[disabled],[aria-disabled="true"]'));
        if (backs.length) return backs.length === 1 ? backs[0] : null;
      }
      return null;
    };
    // A category is looked into once the prompt shows another level with its back control (a prompt
    // that closed instead leaves it to be opened again).
    if (state.exploring && signature !== state.exploringFrom && backControl()) {
      state.explored = [...(state.explored || []), state.exploring];
      state.exploring = '';
    }
    const opensLevel = (option) => {
      for (let node = option; node && node !== document.body; node = dom.parent(node)) {
        if (node.getAttribute('data-automation-id') === 'promptBackButton') return false;
        if (node.getAttribute('aria-haspopup') === 'true' || node.hasAttribute('data-uxi-multiselectlistitem-type')) return true;
        if (node === prompt) break;
      }
      return dom.promptRowOpensLevel(option, options, prompt);
    };
    const explore = () => {
      if (pending) return null;
      const back = backControl();
      if (back) return { element: back, kind: 'back' };
      const explored = state.explored || [];
      const unseen = options.filter((option) => opensLevel(option) && !explored.includes(compact(labelsOf(option)[0] || '')));
      const online = unseen.filter((option) => labelsOf(option).some((label) => /\b(?:online|internet|web|websites?|digital)\b/i.test(label)));
      const next = online[0] || unseen[0];
      return next ? { element: next, kind: 'explore' } : null;
    };
    // A row named for the website is a category that holds the employer's entry, unless the prompt
    // draws it as a leaf of its own (its checkbox beside the categories'): then it is the choice.
    const websiteRows = options.filter((option) => labelsOf(option).some(website));
    const websiteLeaves = websiteRows.filter((option) => dom.promptRowMarkedLeaf(option, prompt) && !opensLevel(option));
    const categories = websiteRows.filter((option) => !websiteLeaves.includes(option));
    let step = null;
    if (exact.length === 1) {
      target = { element: exact[0], kind: labelsOf(exact[0]).some(website) ? 'category' : 'leaf' };
    } else if (exact.length > 1) {
      return decided({ committed: false, unavailable: true });
    } else if (approvedCategoryRows.length === 1) {
      target = { element: approvedCategoryRows[0], kind: 'category' };
    } else if (exactOnly && options.length && (step = explore())) {
      target = step;
    } else if (exactOnly && options.length) {
      return decided(
        pending
          ? { committed: false, kind: 'catalog-pending' }
          : { committed: false, unavailable: true, kind: 'approved-source-unavailable' },
      );
    } else if (leaves.length === 1) {
      target = { element: leaves[0], kind: 'leaf' };
    } else if (!leaves.length && !websiteToken && websiteLeaves.length === 1) {
      target = { element: websiteLeaves[0], kind: 'leaf' };
    } else if (!leaves.length && websiteToken && sourceValid && !pendingRequirement && prompt && doneButtons(prompt).length === 1) {
      target = { element: doneButtons(prompt)[0], kind: 'done' };
    } else if (!leaves.length && categories.length === 1) {
      target = { element: categories[0], kind: 'category' };
    } else if (!options.length && !prompt && control && (dom.visible(control) || painted)) {
      target = { element: control, kind: 'open' };
    } else if (options.length && !leaves.length && !categories.length && (step = explore())) {
      target = step;
    } else if (options.length) {
      return decided(
        !leaves.length && pending
          ? { committed: false, kind: 'catalog-pending' }
          : { committed: false, unavailable: true, kind: 'catalog-unmatched', catalog: catalog() },
      );
    }
  }
  return decided(target ? null : { committed: false }, target);
};

// A decision as the driver compares it: the answer or the target, and what the page shows.
const signatureOf = (view) =>
  JSON.stringify([
    view.answer,
    view.target ? [view.target.kind, [...new Set(labelsOf(view.target.element).map(compact))].sort()] : null,
    view.shown || null,
  ]);
// After a native click or key the driver names the decision that led to it (awaiting) and how long
// the page may take to answer (settle, in ms): the page has answered once it leads to a different
// decision, looked for at each of the page's own changes (dom.untilPage); at the limit the page as
// it is then is the answer.
const answered = () => dom.untilPage(look, (view) => signatureOf(view) !== awaiting, settle);

let view = look();
let waited = false;
if (operation === 'observe' && awaiting && settle > 0 && signatureOf(view) === awaiting) {
  view = await answered();
  waited = true;
}
const signature = signatureOf(view);
const reply = (answer) => ({ ...answer, signature });
if (view.answer && view.answer.close && control) control.focus({ preventScroll: true });
if (view.answer) return reply(view.answer);
if (waited) return reply({ committed: false, kind: 'answered' });
const { target, keyboardEligible } = view;

// Nothing here clicks: the prompt ignores a click no person made, so every target goes to the
// driver, the field to open first as a key press and then as a point, the others as a point.
if (target.kind === 'open') state.opened = true;
if (target.kind === 'open' && keyboardEligible && !state.keyboardAttempted) {
  state.keyboardAttempted = true;
  control.focus({ preventScroll: true });
  if (!identityHolds()) return reply({ committed: false, unavailable: true, kind: 'changed-question' });
  return reply({ committed: false, kind: 'keyboard-open', key: control.tagName === 'INPUT' ? 'ArrowDown' : 'Space' });
}
target.element.scrollIntoView({ block: 'center', inline: 'nearest', behavior: 'instant' });
await new Promise((resolve) => setTimeout(resolve, 80));
if (!identityHolds() || !target.element.isConnected) return reply({ committed: false, unavailable: true });
const box = target.element.getBoundingClientRect();
const x = box.left + box.width / 2;
const y = box.top + box.height / 2;
if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return reply({ committed: false });
const top = document.elementFromPoint(x, y);
if (!top || !(top === target.element || target.element.contains(top))) return reply({ committed: false });
if (target.kind === 'explore') {
  // Looked into once the prompt shows another level; until then the category is still the decision.
  state.exploring = compact(labelsOf(target.element)[0] || '');
  state.exploringFrom = state.catalogSignature;
}
return reply({ committed: false, kind: target.kind, point: { x, y } });
