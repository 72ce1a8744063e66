// After a native Save and Continue on Workday: did the step move on, is it still saving, does it
// show a validation error. Runs after the portal search guard. Arguments: priorStep, priorURL.
/* global priorURL, priorStep */
const progressForward = /^(?:next|continue|save (?:and|&) continue)$/i;
const progressStep = dom.applicationStep();
const progressButtons = dom.all(document, 'button,[role=button]').filter((element) => {
  if (!dom.visible(element)) return false;
  const text = String(element.textContent || '').trim() || String(element.getAttribute('aria-label') || '').trim();
  return progressForward.test(text);
});
const busy = progressButtons.some((element) => element.disabled === true || element.hasAttribute('disabled')
  || element.getAttribute('aria-disabled') === 'true' || element.getAttribute('aria-busy') === 'true');
const advanced = location.href !== priorURL || (progressStep !== '' && progressStep !== priorStep);
const validation = dom.all(document, '[aria-invalid="true"]').some((element) => dom.visible(element))
  || dom.all(document, '[role=alert]').some((element) => dom.visible(element)
    && /required|invalid|error|failed|please (?:enter|select|provide)/i.test(String(element.textContent || '')));
return { advanced, busy, validation };
