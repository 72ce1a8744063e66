// A cheap probe after an agent action: whether the page is ready for the next observation, and a
// signature of its visible controls that changes whenever their state does. Runs after the DOM library.
const readinessForward = /^(?:next|continue|save (?:and|&) continue)$/i;
const readinessTextual = 'button,a,[role=button],[role=option],[role=heading],h1,h2,h3,[role=alert]';
const readinessElements = dom.all(document,
  'button,a[href],input,textarea,select,[role=button],[role=combobox],[role=checkbox],[role=radio],[role=option],[role=dialog],[role=heading],h1,h2,h3,[role=alert],[aria-busy=true]')
  .filter((element) => dom.visible(element));
const readinessBusy = readinessElements.some((element) => {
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
return {
  ready: document.readyState !== 'loading' && !!document.body && !readinessBusy,
  signature: JSON.stringify([location.href, Math.round(window.scrollX), Math.round(window.scrollY), dialogScroll, readinessRows]),
};
