// Waits on a Workday account page for a change that may be the answer to a sign-in: its address,
// its shown text, its controls' kind, state and fill, its progress indicators, or a refusal's words
// written anew. Runs after the DOM library. Arguments: since (the signature of a former answer, or
// ""), waitLimit (ms) → {signature, changed}: at once when the page no longer shows `since`, else
// once it changes, else at the limit as it is then.
/* global since, waitLimit */
const refusalHolders = '[role=alert],[aria-live=assertive],[data-automation-id*=error],[data-automation-id*=Error]';
const answeredRefusals = window.__tavixWorkdayAnsweredRefusals instanceof WeakSet ? window.__tavixWorkdayAnsweredRefusals : null;
const freshWords = (element) => {
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  let count = 0;
  while (walker.nextNode()) if (!answeredRefusals || !answeredRefusals.has(walker.currentNode)) count += 1;
  return count;
};
const hash = (text) => {
  let value = 2166136261;
  for (let index = 0; index < text.length; index += 1) {
    value ^= text.charCodeAt(index);
    value = Math.imul(value, 16777619);
  }
  return `${(value >>> 0).toString(36)}:${text.length}`;
};
const signatureOf = () => {
  const controls = dom.all(document, 'input,select,textarea,button,[role=button],a').map((element) => [
    element.tagName, element.type || '', element.disabled ? 1 : 0, element.getAttribute('aria-disabled') || '',
    element.getAttribute('aria-busy') || '', element.checked ? 1 : 0, element.value ? 1 : 0, dom.visible(element) ? 1 : 0,
  ].join(':'));
  const busy = dom.all(document, '[role=progressbar],[aria-busy=true]').filter((element) => dom.visible(element)).length;
  const refusals = dom.all(document, refusalHolders).filter((element) => dom.visible(element)).map(freshWords);
  const text = document.body ? document.body.innerText : '';
  return hash([location.href, text, controls.join('|'), busy, refusals.join(',')].join('\u0000'));
};
const now = signatureOf();
const prior = typeof since === 'string' && since !== '' ? since : now;
if (now !== prior) return { signature: now, changed: true };
const limit = typeof waitLimit === 'number' ? waitLimit : 0;
const seen = limit > 0 ? await dom.untilPage(signatureOf, (signature) => signature !== prior, limit) : now;
return { signature: seen, changed: seen !== prior };
