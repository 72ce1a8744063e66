__DOM__
// The skill keyboard's probe of one Workday Skills or Field of Study prompt. Arguments: domID,
// operation, value, fieldLabel, pickerLease, attemptID, fieldID, actualQuery,
// expectedSourceIdentity, expectedOwnerIdentity, expectedURL, and the wait: until, waitLimit,
// keyUpsAtLeast, mouseUpsAtLeast, expectedRowIdentity. It never clicks or types: it reads the
// prompt, focuses, selects, measures click points and guards the forms against submission while
// the driver's keys go in. Given a change to wait for (until) and a limit in ms, it answers once
// the page shows that change, or at the limit with the page as it is then and waitedOut.
/* global pickerLease, operation, domID, fieldID, fieldLabel, value, attemptID, actualQuery,
   expectedSourceIdentity, expectedOwnerIdentity, expectedURL, until, waitLimit, keyUpsAtLeast,
   mouseUpsAtLeast, expectedRowIdentity */
if (!/\.(?:myworkdayjobs\.com|myworkdaysite\.com)$/.test(location.hostname)) return {};
const removeGuard = () => {
  const guard = window.__tavixSkillSubmitGuard;
  if (guard && guard.lease === pickerLease) {
    for (const form of guard.forms || (guard.form ? [guard.form] : [])) form.removeEventListener('submit', guard.block, true);
    delete window.__tavixSkillSubmitGuard;
  }
  if (window.__tavixFieldStudyOpening && window.__tavixFieldStudyOpening.lease === pickerLease) {
    delete window.__tavixFieldStudyOpening;
  }
};
if (operation === 'finish') {
  removeGuard();
  return {};
}
// The page's own count of the key presses (their key-ups, modifiers aside) and clicks (their
// mouse-ups) it took: the driver waits on them, as a key or a click reaches the page after the
// native sender returned.
if (!window.__tavixSkillKeyCounter) {
  const counter = { keyUps: 0, mouseUps: 0 };
  window.__tavixSkillKeyCounter = counter;
  window.addEventListener('keyup', (event) => {
    if (event.isTrusted && !['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) counter.keyUps += 1;
  }, true);
  window.addEventListener('mouseup', (event) => {
    if (event.isTrusted) counter.mouseUps += 1;
  }, true);
}
// The prompt as it is now (its operation's focus and guards done again at each reading).
const probe = () => {
  if (window.__tavixSkillSubmitGuard && window.__tavixSkillSubmitGuard.lease !== pickerLease) {
    return { valid: false, guardConflict: true };
  }
  const source = dom.handedControl(domID, fieldID);
  if (fieldID) {
    const identities = window.__tavixScannedFieldIdentities;
    const receipt = identities && typeof identities.get === 'function' ? identities.get(fieldID) : null;
    if (!receipt || receipt.element !== source || typeof receipt.valid !== 'function' || !receipt.valid()) return {};
  }
  const skills = fieldLabel === 'Skills';
  if (!skills && fieldLabel !== 'Field of Study') return {};
  const labelPattern = skills ? /^(?:type to add )?skills\s*\**$/i : /^field of study\s*\**$/i;
  const labelOf = (input) => dom.labels(input).map((label) => dom.text(label)).join(' ').replace(/\s+/g, ' ').trim();
  const textInput = (input) =>
    !!input && input.tagName === 'INPUT' && (!input.getAttribute('type') || input.getAttribute('type').toLowerCase() === 'text');
  if (!source || !source.isConnected || source.disabled || source.readOnly || !textInput(source)) return {};
  if (!labelPattern.test(labelOf(source))) return {};

  const aliases = {
    golang: 'go',
    'go programming language': 'go',
    'amazon web services (aws)': 'aws',
    'amazon web services': 'aws',
    'react.js': 'react',
    reactjs: 'react',
    nodejs: 'node.js',
    'rest apis': 'restful apis',
  };
  const bareName = (text) =>
    String(text ?? '')
      .replace(/,?\s*press delete to clear value\.?$/i, '')
      .replace(/\s+(?:not checked|checked|not selected|selected)$/i, '')
      .replace(/\s*\((?:programming language|software|software framework|framework)\)\s*$/i, '')
      .trim();
  const literalKey = (text) => {
    const key = bareName(text).toLowerCase();
    return Object.prototype.hasOwnProperty.call(aliases, key) ? aliases[key] : key;
  };
  const matchKey = (text) => {
    const key = literalKey(text);
    return !skills && key === 'computer and information science' ? 'computer science' : key;
  };
  const wanted = matchKey(value);
  // A skill is the catalogue's entry of its name, or the entry writing it another way by the
  // answer-fitting table ("Go (Golang)" for "Go").
  const isWanted = (text) => matchKey(text) === wanted || (skills && dom.answerIsShown(bareName(text), value));

  let owner = dom.workdayPromptContainer(source);
  if (!owner && !skills) owner = dom.closest(source, '[data-automation-id^="formField"]');
  if (!owner) return {};
  window.__tavixSkillSourceIDs = window.__tavixSkillSourceIDs || new WeakMap();
  const identityOf = (element) => {
    if (!window.__tavixSkillSourceIDs.has(element)) {
      window.__tavixSkillSourceCounter = (window.__tavixSkillSourceCounter || 0) + 1;
      window.__tavixSkillSourceIDs.set(element, String(window.__tavixSkillSourceCounter));
    }
    return window.__tavixSkillSourceIDs.get(element);
  };
  const sourceIdentity = identityOf(source);
  const ownerIdentity = identityOf(owner);
  let memo = null;
  if (skills) {
    window.__tavixSkillExhaustedQueries = window.__tavixSkillExhaustedQueries || new WeakMap();
    memo = window.__tavixSkillExhaustedQueries.get(source);
    if (!memo || memo.owner !== owner || memo.url !== location.href || memo.attemptID !== attemptID) {
      memo = { owner, url: location.href, attemptID, queries: new Set() };
      window.__tavixSkillExhaustedQueries.set(source, memo);
    }
  }
  const queryKey = JSON.stringify([value, actualQuery]);
  const hiddenAround = (element) => !!element.closest('[hidden],[inert],[aria-hidden="true"]');
  // A token's own name: its aria-label, the label or title the site gives its pick, else its text
  // (which may hold its delete control's, "×").
  const tokenName = (token) => {
    if (token.getAttribute('aria-label')) return token.getAttribute('aria-label');
    const labelled = token.matches('[data-automation-label]') ? token : token.querySelector('[data-automation-label]');
    if (labelled) return labelled.getAttribute('data-automation-label');
    return token.getAttribute('title') || dom.text(token);
  };
  const committed = dom
    .all(owner, '[data-automation-id="selectedItem"],[data-automation-id="selectedItemList"] [aria-label],[role="listitem"],[aria-label*="press delete to clear value"]')
    .filter((token) => token.isConnected && !hiddenAround(token) && dom.visible(token))
    .some((token) => isWanted(tokenName(token)));
  if (operation === 'prepare') {
    if (committed) return { valid: true, committed: true };
    if (memo && memo.queries.has(queryKey)) return { valid: true, exhausted: true };
  }
  if (operation === 'remember-timeout') {
    const same = sourceIdentity === expectedSourceIdentity && ownerIdentity === expectedOwnerIdentity && location.href === expectedURL;
    if (same && memo) memo.queries.add(queryKey);
    return { remembered: !!(same && memo) };
  }

  const guardForm = (form) => {
    if (!form) return;
    let guard = window.__tavixSkillSubmitGuard;
    if (guard && guard.lease !== pickerLease) throw new Error('The previous résumé picker is still finishing.');
    if (!guard) {
      guard = {
        lease: pickerLease,
        form,
        forms: [],
        block: (event) => {
          event.preventDefault();
          event.stopImmediatePropagation();
        },
      };
      window.__tavixSkillSubmitGuard = guard;
    }
    if (!guard.forms.includes(form)) {
      form.addEventListener('submit', guard.block, true);
      guard.forms.push(form);
    }
  };
  const splitIDs = (element) =>
    [element.getAttribute('aria-controls'), element.getAttribute('aria-owns')].join(' ').split(/\s+/).filter((id) => id);
  const findPopup = () => {
    const boxes = dom
      .all(document, '[data-automation-id="responsiveMonikerPrompt"] input[data-automation-id="searchBox"]')
      .filter((box) => dom.visible(box));
    if (boxes.length !== 1) return { popup: null };
    const searchBox = boxes[0];
    let level = searchBox.closest('[data-automation-id="responsiveMonikerPrompt"]');
    for (let depth = 0; level && depth < 6 && level !== document.body && level.tagName !== 'FORM'; depth += 1, level = dom.parent(level)) {
      const done = dom
        .all(level, 'button')
        .filter((button) => dom.visible(button) && !button.disabled && /^done$/i.test(dom.text(button).trim()))
        .filter((button) => (button.getAttribute('type') || '').toLowerCase() === 'button' || !button.form);
      const mentions = skills ? /type to add skills/i : /field of study/i;
      if (done.length !== 1 || !mentions.test(level.textContent || '')) continue;
      if (!skills) {
        const linked = [...splitIDs(source), ...splitIDs(owner)]
          .map((id) => dom.byId(id, source))
          .filter((element) => element && !element.closest('[data-automation-id="selectedItemList"]'));
        if (linked.length && !linked.some((element) => level.contains(element) || element.contains(level))) return { conflict: true };
        const opening = window.__tavixFieldStudyOpening;
        if (opening && opening.lease === pickerLease && (opening.source !== source || (opening.root && opening.root !== level))) {
          return { conflict: true };
        }
        if (!linked.length) {
          const others = dom
            .all(document, 'input')
            .filter((input) => textInput(input) && !level.contains(input) && /^field of study\s*\**$/i.test(labelOf(input)));
          const marked = opening && opening.lease === pickerLease && opening.source === source;
          if (others.length > 1 && !marked) return { conflict: true };
        }
        window.__tavixFieldStudyOpening = { lease: pickerLease, source, root: level };
      }
      return { popup: { root: level, searchBox, done: done[0] } };
    }
    return { popup: null };
  };

  let found = findPopup();
  if (found.conflict) return { valid: false };
  if (operation === 'prepare' && !found.popup) {
    if (!skills) window.__tavixFieldStudyOpening = { lease: pickerLease, source, root: null };
    guardForm(source.form);
    source.focus();
    found = findPopup();
    if (found.conflict) return { valid: false };
  }
  const popup = found.popup;
  const working = popup ? popup.searchBox : source;
  if (!dom.visible(working) || working.disabled || working.readOnly || !textInput(working)) return {};
  if (['prepare', 'clear', 'guard', 'guard-source', 'confirm'].includes(operation)) {
    guardForm(source.form);
    guardForm(working.form);
  }
  if (operation === 'guard-source') return { valid: true };
  if (operation === 'prepare') working.focus();
  if (operation === 'clear') {
    working.focus({ preventScroll: true });
    working.select();
  }

  const interactive = (element) => {
    if (!element.isConnected) return false;
    if (element.closest('[hidden],[inert],[aria-hidden="true"],[disabled],[aria-disabled="true"]')) return false;
    for (let node = element; node && node.nodeType === 1; node = dom.parent(node)) {
      const style = getComputedStyle(node);
      if (style.display === 'none' || style.visibility !== 'visible' || style.contentVisibility === 'hidden') return false;
    }
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  };
  const excluded = '[data-automation-id="selectedItemList"],header,[role="banner"],nav,[role="navigation"],[role="search"],footer,[role="contentinfo"]';
  const allRoots = dom.all(document, '[role="listbox"]').filter((root) => interactive(root) && !root.closest(excluded));
  const named = splitIDs(working);
  let roots;
  if (popup) {
    roots = allRoots.filter((root) => popup.root.contains(root) || named.includes(root.id));
    roots.push(popup.root);
  } else {
    const active = document.activeElement;
    roots = allRoots.filter((root) => named.includes(root.id) || (active && root.contains(active)) || owner.contains(root));
    if (!roots.length && active === working && allRoots.length === 1) roots = allRoots;
  }
  const optionSelector = '[role="option"],[data-automation-id="promptOption"],[data-automation-id="promptLeafNode"]';
  let options = [];
  for (const root of roots) {
    for (const candidate of dom.all(root, optionSelector)) {
      if (!interactive(candidate)) continue;
      const text = candidate.getAttribute('data-automation-label') || candidate.getAttribute('aria-label') || dom.text(candidate);
      if (!isWanted(text)) continue;
      const option = candidate.closest('[role="option"]') || candidate.closest('[data-automation-id="promptOption"]') || candidate;
      if (!options.some((entry) => entry.option === option)) options.push({ option, text });
    }
  }
  if (!skills) {
    const literal = options.filter((entry) => literalKey(entry.text) === literalKey(value));
    if (literal.length) options = literal;
  }
  const catalog = options.filter((entry) => (entry.option.id || '').startsWith('menuItem-REMOTE_SKILL-'));
  if (catalog.length) options = catalog;
  const single = options.length === 1 ? options[0].option : null;

  const pointOf = (element) => {
    element.scrollIntoView({ block: 'center', inline: 'nearest' });
    const box = element.getBoundingClientRect();
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return null;
    const top = document.elementFromPoint(x, y);
    return top && (top === element || element.contains(top)) ? { x, y } : null;
  };
  let point = null;
  if (operation === 'target' && single) point = pointOf(single);

  const focusedElement = document.activeElement;
  const references = [];
  const referenceFor = (element) => {
    const id = element && element.getAttribute('aria-activedescendant');
    const target = id ? dom.byId(id, element) : null;
    if (target) references.push(target);
  };
  referenceFor(focusedElement);
  roots.forEach(referenceFor);
  const selectedRows = roots.flatMap((root) => dom.all(root, '[role="option"][aria-selected="true"]'));
  if (selectedRows.length === 1 && roots.some((root) => focusedElement && root.contains(focusedElement))) references.push(selectedRows[0]);
  const choiceFocused =
    !!single && [focusedElement, ...references].some((element) => element && (element === single || single.contains(element)));
  const activeElement = references[0] || (focusedElement ? focusedElement.closest('[role="option"]') : null);
  const activeChoice = activeElement ? activeElement.id || matchKey(dom.text(activeElement)) : '';
  const optionChecked =
    !!single &&
    (single.getAttribute('aria-checked') === 'true' ||
      !!single.querySelector('input[type=checkbox]:checked,[role="checkbox"][aria-checked="true"]') ||
      (/checked\s*$/i.test(single.getAttribute('aria-label') || '') && !/not checked\s*$/i.test(single.getAttribute('aria-label') || '')));

  if (operation === 'confirm' && popup) {
    guardForm(popup.done.form);
    popup.done.focus({ preventScroll: true });
  }
  let donePoint = null;
  if (operation === 'done-target' && popup) donePoint = pointOf(popup.done);

  return {
    valid: true,
    sourceIdentity,
    ownerIdentity,
    pageURL: location.href,
    focused: document.activeElement === working,
    keyUps: window.__tavixSkillKeyCounter.keyUps,
    mouseUps: window.__tavixSkillKeyCounter.mouseUps,
    rowIdentity: single ? identityOf(single) : '',
    value: String(working.value ?? ''),
    committed,
    matches: options.length,
    choiceFocused,
    optionChecked,
    doneFocused: !!popup && document.activeElement === popup.done,
    popupOpen: !!popup,
    activeChoice,
    point,
    donePoint,
    debug: {
      activeTag: focusedElement ? focusedElement.tagName : '',
      activeID: focusedElement ? focusedElement.id : '',
      activeDescendant: focusedElement ? focusedElement.getAttribute('aria-activedescendant') || '' : '',
      roots: roots.map((root) => ({ id: root.id, role: root.getAttribute('role') || '', active: root.getAttribute('aria-activedescendant') || '' })),
      matching: options.map((entry) => ({ id: entry.option.id, label: entry.text, role: entry.option.getAttribute('role') || '' })),
    },
  };
};

// The changes a probe can wait for. "taken": the page shows the clicked row as taken (its token or
// its check), or it took the click (mouseUpsAtLeast) and the one matching row is another element
// than the one clicked (expectedRowIdentity): the row was drawn anew under the click. "popup": the
// Field of Study prompt opened, or the probe no longer reads the same source. "matches": the list
// holds an option of the value. "keys": the page counted keyUpsAtLeast key-ups. "closed": the
// prompt's popup is gone.
const changes = {
  taken: (state) =>
    state.optionChecked === true ||
    state.committed === true ||
    (state.mouseUps >= mouseUpsAtLeast && !!state.rowIdentity && state.rowIdentity !== expectedRowIdentity),
  popup: (state) => state.valid !== true || (state.sourceIdentity ?? '') !== expectedSourceIdentity || state.popupOpen === true,
  matches: (state) => state.matches > 0,
  keys: (state) => typeof state.keyUps !== 'number' || state.keyUps >= keyUpsAtLeast,
  closed: (state) => state.popupOpen !== true,
};
const change = Object.prototype.hasOwnProperty.call(changes, until) ? changes[until] : null;
if (!change || !(waitLimit > 0)) return probe();
const seen = await dom.untilPage(probe, change, waitLimit);
return change(seen) ? seen : { ...seen, waitedOut: true };
