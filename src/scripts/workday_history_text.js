__DOM__
// The history text input's probe of one Workday textarea: a work entry's role description, or the
// sponsorship details. Arguments: operation ("prepare", "replace", "inspect", "verify"), fieldID,
// value (the text being typed), sponsorshipDetails, and the wait: until ("pointerReady", "empty",
// "typed": that reading true; "blurred": the focus gone) and waitLimit in ms. Answers {} when the
// textarea is not usable. Given a wait, "inspect" and "verify" answer once the page shows it, the
// textarea is no longer usable or no longer focused, or at the limit with the page as it is then.
/* global fieldID, sponsorshipDetails, operation, value, until, waitLimit */
const tenant = /\.(?:myworkdayjobs\.com|myworkdaysite\.com)$/.test(location.hostname);
if (!tenant) return {};
// The field's textarea while it is usable, else null.
const usableArea = () => {
  const tagged = dom.all(document, 'textarea').filter((element) => element.getAttribute('data-vorn-apply-field') === fieldID);
  if (tagged.length !== 1) return null;
  const area = tagged[0];
  const label = (dom.labelledBy(area) || area.getAttribute('aria-label') || dom.labels(area).map((element) => dom.text(element)).join(' ')).trim();
  if (!dom.visible(area) || area.closest('[hidden],[inert],[aria-hidden="true"]') || area.disabled || area.readOnly) return null;
  if (sponsorshipDetails === true) {
    const identities = window.__tavixScannedFieldIdentities;
    const receipt = identities && typeof identities.get === 'function' ? identities.get(fieldID) : null;
    if (!receipt || receipt.element !== area || typeof receipt.valid !== 'function' || !receipt.valid()) return null;
    const owner = area.closest('[data-automation-id^="formField"]');
    const ownerLabelElement = owner
      ? owner.querySelector('label,legend,[data-automation-id="fieldLabel"],[data-automation-id="questionLabel"]')
      : null;
    const ownerLabel = ownerLabelElement ? dom.text(ownerLabelElement) : '';
    if (!dom.workdaySponsorshipDetails(label) && !dom.workdaySponsorshipDetails(ownerLabel)) return null;
  } else if (!/^role description\s*\**$/i.test(label)) {
    return null;
  }
  return area;
};
const area = usableArea();
if (!area) return {};
window.__tavixHistoryTextPointers = window.__tavixHistoryTextPointers || new WeakMap();
const pointers = window.__tavixHistoryTextPointers;
if (operation === 'prepare') {
  const earlier = pointers.get(area);
  if (earlier) area.removeEventListener('mouseup', earlier.listener, true);
  const record = { ready: false, listener: null };
  record.listener = (event) => {
    if (!event.isTrusted) return;
    record.ready = true;
    area.removeEventListener('mouseup', record.listener, true);
  };
  area.addEventListener('mouseup', record.listener, true);
  pointers.set(area, record);
  area.scrollIntoView({ block: 'center', inline: 'nearest', behavior: 'instant' });
  await new Promise((resolve) => setTimeout(resolve, 80));
  area.focus({ preventScroll: true });
  const box = area.getBoundingClientRect();
  const x = box.left + box.width / 2;
  const y = box.top + box.height / 2;
  const top = document.elementFromPoint(x, y);
  return { valid: true, point: top === area ? { x, y } : null };
}
if (operation === 'replace') {
  area.focus({ preventScroll: true });
  area.select();
}
const lineFeeds = (text) => String(text ?? '').replace(/\r\n/g, '\n');
const stateOf = (shown) => {
  const typed = lineFeeds(shown.value) === lineFeeds(value);
  const record = pointers.get(shown);
  return {
    valid: true,
    focused: document.activeElement === shown,
    pointerReady: !!(record && record.ready),
    empty: shown.value === '',
    typed,
    matches: typed && shown.getAttribute('aria-invalid') !== 'true',
  };
};
const changes = {
  pointerReady: (state) => state.pointerReady === true,
  empty: (state) => state.empty === true,
  typed: (state) => state.typed === true,
  blurred: (state) => state.focused !== true,
};
const change = Object.prototype.hasOwnProperty.call(changes, until) ? changes[until] : null;
if (!change || !(waitLimit > 0)) return stateOf(area);
const probe = () => {
  const shown = usableArea();
  return shown ? stateOf(shown) : {};
};
return await dom.untilPage(probe, (state) => state.valid !== true || state.focused !== true || change(state), waitLimit);
