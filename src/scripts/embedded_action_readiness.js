// A cheap probe around an agent action: whether the page is ready for the next observation, a
// signature of its visible controls that changes whenever their state does, the step's identity (its
// address, headings and fields), the error it shows (its alerts' words, its fields marked invalid) and
// how long the document has been quiet, by a mutation observer the first probe installs, and how many
// controls it shows. Runs after the DOM library.
const readinessForward = /^(?:next|continue|save (?:and|&) continue)$/i;
const readinessTextual = 'button,a,[role=button],[role=option],[role=heading],h1,h2,h3,[role=alert]';
const readinessElements = dom.all(document,
  'button,a[href],input,textarea,select,[role=button],[role=combobox],[role=checkbox],[role=radio],[role=option],[role=dialog],[role=heading],h1,h2,h3,[role=alert],[aria-busy=true]')
  .filter((element) => dom.visible(element));
// A status the page shows while it works ("Saving…", "Loading…", "Please wait"), or a loading circle
// named so, in a document that offers no control to use meanwhile: the step is still on its way.
const readinessWorking = /^(?:saving|loading|submitting|processing|please wait|one moment)\b/i;
const readinessStatus = dom.all(document, '[role=status],[aria-live=polite],[role=progressbar]').some((element) =>
  dom.visible(element) && readinessWorking.test(dom.clean(dom.text(element) || element.getAttribute('aria-label') || '')))
  && !readinessElements.some((element) => element.matches('button,a[href],input,textarea,select,[role=button],[role=combobox]')
    && !element.disabled && element.getAttribute('aria-disabled') !== 'true');
const readinessBusy = readinessStatus || readinessElements.some((element) => {
  if (element.getAttribute('aria-busy') === 'true') return true;
  if (!element.matches('button,[role=button]')) return false;
  const disabled = element.disabled === true || element.getAttribute('aria-disabled') === 'true';
  const ariaLabel = element.getAttribute('aria-label');
  const text = ariaLabel !== null ? ariaLabel.trim() : String(element.textContent || '').trim();
  return disabled && readinessForward.test(text);
});
const readinessRows = readinessElements.map((element) => {
  const password = element.tagName === 'INPUT' && String(element.type).toLowerCase() === 'password';
  const value = password || element.value === undefined || element.value === null ? '' : String(element.value);
  return [
    element.tagName,
    element.id,
    element.getAttribute('role'),
    element.getAttribute('aria-label'),
    element.disabled === true,
    element.getAttribute('aria-disabled'),
    element.getAttribute('aria-expanded'),
    element.getAttribute('aria-invalid'),
    element.getAttribute('aria-checked'),
    element.checked === true,
    value,
    element.matches(readinessTextual) ? String(element.textContent || '').slice(0, 350) : '',
    element.tagName === 'SELECT' ? Array.from(element.options).map((option) => [option.value, option.text]) : [],
  ];
});
const dialogScroll = readinessElements.filter((element) => element.matches('[role=dialog]'))
  .map((element) => Math.round(element.scrollTop));
// The document's last change, as a mutation observer of this document records it.
const mutationWatch = (() => {
  if (window.__tavixMutationWatch && window.__tavixMutationWatch.document === document) return window.__tavixMutationWatch;
  const watch = { document, last: performance.now() };
  new MutationObserver(() => { watch.last = performance.now(); })
    .observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  window.__tavixMutationWatch = watch;
  return watch;
})();
const insideAlert = (element) => !!dom.closest(element, '[role=alert],[aria-live=assertive]');
const stepHeadings = dom.all(document, 'h1,h2,h3,[role=heading],[aria-current=step]')
  .filter((element) => dom.visible(element) && !insideAlert(element))
  .map((element) => dom.clean(dom.text(element)).slice(0, 120)).slice(0, 12);
const stepFields = dom.all(document, 'input,select,textarea,[role=combobox],[role=radiogroup],[role=listbox]')
  .filter((element) => dom.visible(element) && !/^(?:hidden|submit|button|reset|image)$/i.test(String(element.type || '')))
  .map((element) => [element.tagName, element.getAttribute('name') || element.id || element.getAttribute('aria-label') || ''])
  .slice(0, 120);
const alertText = dom.all(document, '[role=alert],[aria-live=assertive]')
  .filter((element) => dom.visible(element))
  .map((element) => dom.clean(dom.text(element))).filter(Boolean).join(' ').slice(0, 300);
const invalidCount = dom.all(document, '[aria-invalid=true]').filter((element) => dom.visible(element)).length;
// What a person can work with on the page: its visible fields, buttons and links (not its headings,
// alerts or a spinner's busy mark).
const controlCount = readinessElements.filter((element) => element.matches(
  'button,a[href],input,textarea,select,[role=button],[role=combobox],[role=checkbox],[role=radio],[role=option]')
  && !(element.tagName === 'INPUT' && String(element.type).toLowerCase() === 'hidden')).length;
return {
  step: JSON.stringify([location.href, stepHeadings, stepFields]),
  alert: alertText,
  invalid: invalidCount,
  quiet: Math.max(0, Math.round(performance.now() - mutationWatch.last)),
  controls: controlCount,
  ready: document.readyState !== 'loading' && !!document.body && !readinessBusy,
  signature: JSON.stringify([location.href, Math.round(window.scrollX), Math.round(window.scrollY), dialogScroll, readinessRows]),
};
