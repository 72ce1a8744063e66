__DOM__
// The history text input's probe of one Workday textarea: a work entry's role description, or the
// sponsorship details. Arguments: operation ("prepare", "replace", "inspect", "verify"), fieldID,
// value (the text being typed), sponsorshipDetails. Answers {} when the textarea is not usable.
/* global fieldID, sponsorshipDetails, operation, value */
const tenant = /\.(?:myworkdayjobs\.com|myworkdaysite\.com)$/.test(location.hostname);
if (!tenant) return {};
const tagged = dom.all(document, 'textarea').filter((element) => element.getAttribute('data-vorn-apply-field') === fieldID);
if (tagged.length !== 1) return {};
const area = tagged[0];
const label = (dom.labelledBy(area) || area.getAttribute('aria-label') || dom.labels(area).map((element) => dom.text(element)).join(' ')).trim();
if (!dom.visible(area) || area.closest('[hidden],[inert],[aria-hidden="true"]') || area.disabled || area.readOnly) return {};
if (sponsorshipDetails === true) {
  const identities = window.__tavixScannedFieldIdentities;
  const receipt = identities && typeof identities.get === 'function' ? identities.get(fieldID) : null;
  if (!receipt || receipt.element !== area || typeof receipt.valid !== 'function' || !receipt.valid()) return {};
  const owner = area.closest('[data-automation-id^="formField"]');
  const ownerLabelElement = owner
    ? owner.querySelector('label,legend,[data-automation-id="fieldLabel"],[data-automation-id="questionLabel"]')
    : null;
  const ownerLabel = ownerLabelElement ? dom.text(ownerLabelElement) : '';
  if (!dom.workdaySponsorshipDetails(label) && !dom.workdaySponsorshipDetails(ownerLabel)) return {};
} else if (!/^role description\s*\**$/i.test(label)) {
  return {};
}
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
const typed = lineFeeds(area.value) === lineFeeds(value);
const record = pointers.get(area);
return {
  valid: true,
  focused: document.activeElement === area,
  pointerReady: !!(record && record.ready),
  empty: area.value === '',
  typed,
  matches: typed && area.getAttribute('aria-invalid') !== 'true',
};
