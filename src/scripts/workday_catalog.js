__DOM__
// The page side of the field-of-study catalog search. Arguments: operation, snapshotID, attemptID,
// target, domID, value, query, searchID, items. "configure" chooses the inputs the agent may search
// and with which queries; "begin" … "complete", "finish" carry one search while the native side
// types; "preferred" answers the query after which exactly one option matched. Memory lives in
// window.__tavixCatalogQueryMemos, __tavixCatalogSearchObservation and __tavixCatalogActiveSearch.
// Given a change to wait for (until: "opened", the search input focused in its popup or with its
// own list; "emptied", the input empty; "echoed", the input showing the query; "settled", the
// option content changed for the query and no longer busy) and waitLimit in ms, "prepare" and
// "inspect" answer once the page shows it, or at the limit with the page as it is then.
/* global searchID, attemptID, operation, snapshotID, target, domID, value, items, query, until,
   waitLimit */
const { clean } = dom;
const norm = (text) => clean(text).toLowerCase().replace(/,?\s*press delete to clear value\.?$/i, '').trim();
const canonical = (text) => {
  const key = norm(text);
  return key === 'computer and information science' ? 'computer science' : key;
};
const queriesFor = (text) => {
  const key = norm(text);
  if (key === 'computer science') return ['Computer and Information Science', 'Computer'];
  if (key === 'computer and information science') return ['Computer Science', 'Computer'];
  return [];
};
const fail = (stage) => {
  window.__tavixCatalogLastFailure = { searchID, stage: stage || 'unknown' };
  throw new Error('The approved catalog control changed. Observe it again.');
};
const finish = () => {
  const lease = window.__tavixCatalogActiveSearch;
  if (!lease) return;
  for (const form of lease.forms || []) form.removeEventListener('submit', lease.block, true);
  delete window.__tavixCatalogActiveSearch;
};
const ownerFor = (input) =>
  dom.workdayPromptContainer(input) || dom.closest(input, '[data-automation-id^="formField"]');
const identityFor = (input) => {
  const identities = window.__tavixScannedFieldIdentities;
  const id = input && input.dataset ? input.dataset.vornApplyField : undefined;
  return identities && id && typeof identities.get === 'function' ? identities.get(id) : undefined;
};
const labelText = (input) => clean(dom.labels(input).map((label) => dom.text(label)).join(' '));
const validSource = (input, owner, identity) =>
  !!input &&
  !!owner &&
  input.isConnected &&
  owner.isConnected &&
  ownerFor(input) === owner &&
  !!identity &&
  identity.element === input &&
  typeof identity.descriptor === 'string' &&
  typeof identity.valid === 'function' &&
  identity.valid() &&
  input.matches('input[type=text],input:not([type]),input[type=search]') &&
  !input.disabled &&
  !input.readOnly &&
  /^field of study\s*\**$/i.test(labelText(input));
const activeToken = (element) => element.isConnected && !element.closest('[hidden],[inert],[aria-hidden="true"]') && dom.visible(element);
const tokenValues = (owner) => [
  ...new Set(
    dom
      .all(owner, '[data-automation-id="selectedItem"],[data-automation-id="selectedItemList"] [aria-label],[role=listitem],[aria-label*="press delete to clear value"]')
      .filter(activeToken)
      .map((token) => norm(token.getAttribute('aria-label') || dom.text(token)))
      .filter((text) => text),
  ),
].sort();
const memoFor = (input, owner, identity, forValue) => {
  window.__tavixCatalogQueryMemos = window.__tavixCatalogQueryMemos || new WeakMap();
  let memo = window.__tavixCatalogQueryMemos.get(input);
  if (
    !memo ||
    memo.owner !== owner ||
    memo.descriptor !== identity.descriptor ||
    memo.value !== forValue ||
    memo.attemptID !== attemptID ||
    memo.url !== location.href
  ) {
    memo = { owner, descriptor: identity.descriptor, value: forValue, attemptID, url: location.href, queries: new Set(), preferred: null };
    window.__tavixCatalogQueryMemos.set(input, memo);
  }
  return memo;
};

if (operation === 'finish') {
  const lease = window.__tavixCatalogActiveSearch;
  if (lease && lease.searchID === searchID && lease.attemptID === attemptID && lease.snapshotID === snapshotID && lease.target === target) {
    finish();
  }
  return {};
}
if (location.protocol !== 'https:' || !/\.(?:myworkdayjobs\.com|myworkdaysite\.com)$/.test(location.hostname) || !attemptID) {
  return {};
}
if (operation === 'preferred') {
  const input = dom.byId(domID, document);
  const owner = input ? ownerFor(input) : null;
  const identity = input ? identityFor(input) : undefined;
  if (!validSource(input, owner, identity)) return {};
  const memo = window.__tavixCatalogQueryMemos ? window.__tavixCatalogQueryMemos.get(input) : null;
  const current =
    memo &&
    memo.owner === owner &&
    memo.descriptor === identity.descriptor &&
    memo.value === value &&
    memo.attemptID === attemptID &&
    memo.url === location.href;
  return current && memo.preferred && queriesFor(value).includes(memo.preferred) ? { query: memo.preferred } : {};
}
const observation = window.__tavixEmbeddedObservation;
if (!observation || observation.id !== snapshotID || observation.url !== location.href) fail('snapshot');

if (operation === 'configure') {
  const controls = new Map();
  const answer = [];
  for (const item of Array.isArray(items) ? items : []) {
    const index = Number(item.target);
    if (!Number.isInteger(index)) continue;
    const input = observation.elements[index];
    const owner = input ? ownerFor(input) : null;
    const identity = input ? identityFor(input) : undefined;
    if (!validSource(input, owner, identity)) continue;
    if (!dom.visible(input) || input.closest('[hidden],[inert],[aria-hidden="true"]')) continue;
    if (input.dataset.vornApplyField !== item.fieldID || (observation.fieldIDs || [])[index] !== item.fieldID) continue;
    if (tokenValues(owner).some((token) => canonical(token) === canonical(item.value))) continue;
    const memo = memoFor(input, owner, identity, item.value);
    const offered = Array.isArray(item.queries) ? item.queries : [];
    const allowed = queriesFor(item.value).filter((candidate) => offered.includes(candidate) && !memo.queries.has(candidate));
    if (memo.queries.size >= 2 || !allowed.length) continue;
    controls.set(String(item.target), {
      source: input,
      owner,
      identity,
      identities: window.__tavixScannedFieldIdentities,
      fieldID: item.fieldID,
      value: item.value,
      queries: allowed,
      memo,
    });
    answer.push({ target: String(item.target), queries: allowed });
  }
  window.__tavixCatalogSearchObservation = { snapshotID, url: location.href, attemptID, controls };
  return { controls: answer };
}

const advertisement = window.__tavixCatalogSearchObservation;
const entry = advertisement && advertisement.controls ? advertisement.controls.get(target) : undefined;
if (
  !entry ||
  advertisement.snapshotID !== snapshotID ||
  advertisement.url !== location.href ||
  advertisement.attemptID !== attemptID ||
  entry.value !== value ||
  !entry.queries.includes(query) ||
  !queriesFor(value).includes(query)
) {
  fail('advertisement');
}
const current = () =>
  validSource(entry.source, entry.owner, entry.identity) &&
  entry.identity.descriptor === entry.memo.descriptor &&
  window.__tavixScannedFieldIdentities === entry.identities &&
  identityFor(entry.source) === entry.identity &&
  entry.source.dataset.vornApplyField === entry.fieldID &&
  observation.elements[Number(target)] === entry.source;
if (!current()) fail('identity');

const idsOf = (element) =>
  [element.getAttribute('aria-controls'), element.getAttribute('aria-owns')].join(' ').split(/\s+/).filter((id) => id);
const popupFor = () => {
  const boxes = dom
    .all(document, '[data-automation-id="responsiveMonikerPrompt"] input[data-automation-id="searchBox"]')
    .filter((box) => dom.visible(box));
  if (!boxes.length) return null;
  if (boxes.length > 1) fail('unknown');
  const box = boxes[0];
  let node = box.closest('[data-automation-id="responsiveMonikerPrompt"]');
  for (let depth = 0; node && depth < 6 && node !== document.body && node.tagName !== 'FORM'; depth += 1, node = dom.parent(node)) {
    if (!/field of study/i.test(node.textContent || '')) continue;
    const linked = [...idsOf(box), ...idsOf(entry.owner)].map((id) => dom.byId(id, box)).filter((element) => element);
    if (linked.length) {
      if (!linked.some((element) => element.contains(node) || node.contains(element))) fail('unknown');
    } else {
      const outside = dom
        .all(document, 'input')
        .filter((input) => !node.contains(input) && /^field of study\s*\**$/i.test(labelText(input)));
      if (outside.length !== 1 || outside[0] !== entry.source) fail('unknown');
    }
    return { node, box };
  }
  fail('unknown');
};
const inputAndRoots = () => {
  const popup = popupFor();
  const input = popup ? popup.box : entry.source;
  const roots = [];
  for (const element of [input, entry.source, entry.owner]) {
    for (const id of idsOf(element)) {
      const root = dom.byId(id, element);
      if (!root || root.matches('body,html,form') || root.contains(entry.source) || root.closest('[data-automation-id="selectedItemList"]')) continue;
      if (!roots.includes(root)) roots.push(root);
    }
  }
  if (popup && !roots.includes(popup.node)) roots.push(popup.node);
  return { popup, input, roots };
};
const block = (event) => {
  event.preventDefault();
  event.stopImmediatePropagation();
};

if (operation === 'begin') {
  if (window.__tavixCatalogActiveSearch) throw new Error('The previous catalog search is still finishing.');
  if (entry.memo.queries.has(query) || entry.memo.queries.size >= 2) {
    throw new Error('This catalog query was already exhausted in the current preparation attempt.');
  }
  entry.memo.queries.add(query);
  const lease = {
    entry,
    query,
    target,
    snapshotID,
    attemptID,
    searchID,
    url: location.href,
    tokens: JSON.stringify(tokenValues(entry.owner)),
    forms: [],
    block,
  };
  const form = entry.source.form;
  if (form) {
    form.addEventListener('submit', lease.block, true);
    lease.forms.push(form);
  }
  window.__tavixCatalogActiveSearch = lease;
  entry.source.focus();
  if (!current()) fail('focus');
  return {};
}

// The search as the page shows it now (its operation's focus and guard done again at each reading).
const probe = () => {
  const lease = window.__tavixCatalogActiveSearch;
  if (
    !lease ||
    lease.searchID !== searchID ||
    lease.entry !== entry ||
    lease.query !== query ||
    lease.url !== location.href ||
    JSON.stringify(tokenValues(entry.owner)) !== lease.tokens
  ) {
    fail('lease-or-token');
  }
  const { popup, input, roots } = inputAndRoots();
  if (
    !input.isConnected ||
    !dom.visible(input) ||
    input.disabled ||
    input.readOnly ||
    !input.matches('input[type=text],input:not([type]),input[type=search]')
  ) {
    fail('input');
  }
  const binding = JSON.stringify([input, entry.source, entry.owner].map((element) => [element.getAttribute('aria-controls'), element.getAttribute('aria-owns')]));
  if (lease.queryInput && (lease.queryInput !== input || lease.queryReferences !== binding)) fail('input-binding');
  const guardedForm = input.form || entry.source.form;
  if (guardedForm && !lease.forms.includes(guardedForm)) {
    guardedForm.addEventListener('submit', lease.block, true);
    lease.forms.push(guardedForm);
  }
  if (operation === 'prepare') {
    input.focus();
    if (!current()) fail('input-focus');
    const inlineRoots = roots.some((root) => !root.matches('[data-automation-id="responsiveMonikerPrompt"]'));
    if ((popup || inlineRoots) && !lease.queryInput) {
      lease.queryInput = input;
      lease.queryReferences = binding;
    }
  }
  if (operation === 'clear') {
    input.focus({ preventScroll: true });
    input.select();
    if (!current()) fail('clear');
  }

  const readable = (element) => {
    if (!element.isConnected || element.closest('[hidden],[inert],[aria-hidden="true"],[aria-disabled="true"]')) return false;
    for (let node = element; node && node.nodeType === 1; node = dom.parent(node)) {
      const style = getComputedStyle(node);
      if (style.display === 'none' || style.visibility !== 'visible' || style.contentVisibility === 'hidden') return false;
    }
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  };
  const rowSelector = '[role=option],[data-automation-id=promptOption],[data-automation-id=promptLeafNode]';
  const candidates = [];
  for (const root of roots) {
    for (const element of dom.all(root, rowSelector)) if (readable(element) && !candidates.includes(element)) candidates.push(element);
  }
  const rows = candidates.filter(
    (element) => !candidates.some((other) => other !== element && element.contains(other) && clean(dom.text(other)) === clean(dom.text(element))),
  );
  const busy = roots.some(
    (root) => root.getAttribute('aria-busy') === 'true' || dom.all(root, '[aria-busy=true],[role=progressbar]').some((element) => dom.visible(element)),
  );
  const caption = (row) =>
    clean(row.getAttribute('data-automation-label') || dom.choiceText(row)).replace(/\s+(?:not checked|checked|not selected|selected)$/i, '');
  const captions = rows.map(caption);
  const content = JSON.stringify(
    [...new Set(captions.filter((text) => text && !/^(?:loading|searching|no (?:results|items|matches)(?: found)?)[.…\s]*$/i.test(text)))].sort(),
  );
  if (operation === 'arm') lease.baselineContent = content;
  const contentChanged = typeof lease.baselineContent === 'string' && input.value === query && content !== lease.baselineContent;
  const echoes = [];
  for (const root of roots) {
    for (const element of [root, ...dom.all(root, '[role=status],[aria-live]').filter(activeToken)]) {
      const said = clean(element.getAttribute('aria-label') || dom.text(element));
      const echo = said.match(/^(?:search\s+)?results\s+(?:for|matching)\s+["“]?(.+?)["”]?[:.]?$/i);
      if (echo) echoes.push(norm(echo[1]));
    }
  }
  const queryMismatch = echoes.some((echo) => echo !== norm(query));
  const matchingCount = captions.filter((text) => canonical(text) === canonical(value)).length;
  const focused = document.activeElement === input;
  const selectionActive =
    !!(document.activeElement && document.activeElement.getAttribute('aria-activedescendant')) ||
    roots.some((root) => !!root.getAttribute('aria-activedescendant')) ||
    rows.some((row) => row.getAttribute('aria-selected') === 'true');
  if (operation === 'typed' && !(input.value === query && focused)) fail('typed-query');
  if (operation === 'complete') {
    if (!(input.value === query && contentChanged && !busy && !queryMismatch)) fail('option-content');
    if (matchingCount === 1) entry.memo.preferred = query;
  }
  return {
    focused,
    value: String(input.value ?? ''),
    popupOpen: input !== entry.source,
    inlineOwnedRoots: input === entry.source && roots.some((root) => !root.matches('[data-automation-id="responsiveMonikerPrompt"]')),
    enterSafe: focused && !selectionActive,
    responseObserved: false,
    contentChanged,
    queryMismatch,
    busy,
    optionCount: rows.length,
    matchingCount,
  };
};

const changes = {
  opened: (state) => state.focused === true && (state.popupOpen === true || state.inlineOwnedRoots === true),
  emptied: (state) => state.value === '',
  echoed: (state) => state.value === query,
  settled: (state) => state.contentChanged === true && state.busy !== true && state.queryMismatch !== true,
};
const change = Object.prototype.hasOwnProperty.call(changes, until) ? changes[until] : null;
if (!change || !(waitLimit > 0)) return probe();
return await dom.untilPage(probe, change, waitLimit);
