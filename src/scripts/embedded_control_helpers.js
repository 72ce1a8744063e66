// Page-side rules shared by the page observation and the agent's action script: how a control's
// label reads, whether it still belongs to the last field scan, whether the page is a job posting,
// and which controls the agent must never operate. Runs after the portal search guard.
/* exported workdayJobSiteHost, scannedFieldID, forbidden */
const { clean } = dom;
const workdayJobSiteHost = /(?:^|\.)(?:myworkdayjobs\.com|myworkdaysite\.com)$/i.test(location.hostname);

function scannedChoice(element) {
  if (!element || typeof element.getAttribute !== 'function') return null;
  const id = element.getAttribute('data-vorn-apply-radio-group') || element.getAttribute('data-vorn-apply-group');
  if (!id) return null;
  const groups = window.__tavixScannedChoiceGroups;
  const group = groups ? (groups instanceof Map ? groups.get(id) : groups[id]) : null;
  if (!group || group.url !== location.href) return null;
  const controls = Array.from(group.controls || []);
  if (!controls.includes(element)) return null;
  try {
    return typeof group.valid === 'function' && group.valid() ? group : null;
  } catch (_) {
    return null;
  }
}

function scannedFieldID(element) {
  const group = scannedChoice(element);
  if (group) return group.id;
  const id = element.getAttribute('data-vorn-apply-field');
  if (!id) return null;
  const receipts = window.__tavixScannedFieldIdentities;
  const receipt = receipts ? (receipts instanceof Map ? receipts.get(id) : receipts[id]) : null;
  if (!receipt || receipt.element !== element) return null;
  try {
    return typeof receipt.valid === 'function' && receipt.valid() ? id : null;
  } catch (_) {
    return null;
  }
}

// An input drawn as a button shows its value as its caption (an image button its alternative
// text); a submit button without a value shows the browser's own "Submit".
function inputButtonCaption(element) {
  if (element.tagName !== 'INPUT') return '';
  const type = String(element.type || '').toLowerCase();
  if (type === 'image') return element.getAttribute('alt') || '';
  if (type === 'submit') return element.hasAttribute('value') ? element.value : 'Submit';
  return type === 'button' || type === 'reset' ? element.value : '';
}

// A button's caption as a person reads it: where the button draws its words in blocks (a title and
// a line saying what it does), the rendered text keeps them apart ("Apply Manually Enter your
// information yourself", not "Apply ManuallyEnter…"); it is taken only when it holds the very
// characters of the button's text.
function buttonCaption(element) {
  const flat = dom.text(element);
  const rendered = clean(typeof element.innerText === 'string' ? element.innerText : '');
  const letters = (text) => text.replace(/\s+/g, '');
  return rendered && letters(rendered) === letters(flat) ? rendered : flat;
}

function label(element) {
  const group = scannedChoice(element);
  const candidates = [
    () => (group ? group.label : ''),
    () => dom.labelledBy(element),
    () => dom.ariaQuestion(element),
    () => dom.labels(element).map((item) => dom.text(item)).join(' '),
    () => element.getAttribute('placeholder'),
    () => (element.matches('button,a,[role=button],[role=option],[role=menuitem]') ? buttonCaption(element) : ''),
    () => inputButtonCaption(element),
    () => element.getAttribute('name'),
    () => element.id,
  ];
  for (const candidate of candidates) {
    const text = clean(candidate()).replace(/[\u200B\u2060\uFEFF]/g, '').trim();
    if (text) return text;
  }
  return '';
}

// One employer's own careers site shows a marketing form and several links to the same application;
// only the listing's own apply link is the entry.
const employerListingDomain = 'northwind-careers.test';
const employerEntryLink = (() => {
  const host = location.hostname.toLowerCase().replace(/^www\./, '');
  if (host !== employerListingDomain) return null;
  const match = location.pathname.match(/^(.*\/careers)\/listing(\/[^/]+\/\d+)\/?$/);
  if (!match) return null;
  const wanted = `${match[1]}/apply${match[2]}`;
  return dom.all(document, 'a[href]').find((link) => {
    if (!dom.visible(link)) return false;
    let url;
    try { url = new URL(link.getAttribute('href'), location.href); } catch (_) { return false; }
    return url.origin === location.origin && url.pathname.replace(/\/$/, '') === wanted
      && /^apply(?: now| for this role)?$/i.test(label(link));
  }) || null;
})();

function postingEntry(element) {
  if (employerEntryLink) return element === employerEntryLink;
  return /^(?:apply(?: now| manually| for (?:this )?job)?|continue (?:application|to (?:the )?employer form)|start (?:your )?application)$/i
    .test(label(element));
}

// Posting pages carry job alerts and unrelated sign-up forms: their buttons are not an application.
const postingPage = (() => {
  if (employerEntryLink) return true;
  if (!/\/jobs?\//i.test(location.pathname) || /\/(?:apply|application)(?:\/|$)/i.test(location.pathname)) return false;
  if (!dom.all(document, 'button,a[href],[role=button]').some((element) => dom.visible(element) && postingEntry(element))) return false;
  if (dom.all(document, '[role=dialog],[aria-modal=true]').some((element) =>
    dom.visible(element) && /apply|application|resume|résumé/i.test(dom.text(element)))) return false;
  if (dom.all(document, 'h1,h2,h3,[role=heading]').some((element) =>
    dom.visible(element) && /^review (?:your )?application$/i.test(clean(dom.text(element))))) return false;
  const applicationField = dom.all(document, 'input,textarea,select').some((element) => {
    if (element.disabled) return false;
    const type = String(element.type || '').toLowerCase();
    if (element.tagName === 'INPUT' && type === 'file') return dom.uploadControlActive(element);
    if (element.tagName !== 'INPUT' || !dom.visible(element)) return false;
    return type === 'password' || /\b(?:first|last|full|legal)\s*name\b|resume|résumé/i.test(label(element));
  });
  return !applicationField;
})();

function final(element) {
  if (postingPage) return false;
  const text = label(element);
  if (/\b(submit|send application|finish application|complete application|complete and submit)\b/i.test(text)) return true;
  if (/^apply(?: now)?$/i.test(text)) {
    const form = element.form || dom.closest(element, 'form');
    return !!form && !!dom.one(form, 'input:not([type=hidden]),textarea,select');
  }
  return false;
}

function verification(element) {
  return /\b(captcha|security code|verification code|one.time code|if you are (?:an? )?(?:ai|human|large language model))\b/i
    .test(label(element));
}

function forbidden(element) {
  if (postingPage && !postingEntry(element)) return true;
  if (final(element)) return true;
  if (verification(element)) return true;
  // A reset button empties the whole form: never the run's to press.
  if (/password|hidden|file|reset/i.test(String(element.type || ''))) return true;
  if (dom.oracleCXHost) {
    if (element.matches('input.cx-select-input[role=combobox]')) return true;
    if (element.matches('button,[role=button]') && /^remove value for /i.test(label(element))) return true;
  }
  if (dom.closest(element, 'option,[role=option],spl-select-option,[data-automation-id="promptOption"],[data-automation-id="promptLeafNode"]')) return true;
  if (dom.closest(element, 'td,[role=gridcell],[role=cell]')) {
    const inResults = dom.all(document, '[role=combobox]').some((picker) =>
      dom.pickerGridCells(picker).some((cell) => dom.contains(cell, element)));
    if (inResults) return true;
  }
  return /\b(sign in|log in|create account|accept terms|i agree|consent|certify|attest|authorize)\b/i.test(label(element));
}
