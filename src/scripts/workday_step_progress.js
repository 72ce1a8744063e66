// After a native Save and Continue on Workday: did the step move on, is it still saving, does it
// show a validation error. Runs after the portal search guard. Arguments: priorStep, priorURL, and
// waitLimit (ms) with sawBusy: then it answers once the step moved on or shows a validation error,
// or, for a caller that has not seen it saving yet, once it is seen saving; else at the limit as
// the page is then.
/* global priorURL, priorStep, waitLimit, sawBusy */
const progressForward = /^(?:next|continue|save (?:and|&) continue)$/i;
const progressLook = () => {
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
};
const progressLimit = typeof waitLimit === 'number' ? waitLimit : 0;
if (progressLimit <= 0) return progressLook();
const busySeen = typeof sawBusy !== 'undefined' && sawBusy === true;
return await dom.untilPage(progressLook,
  (state) => state.advanced || state.validation || (state.busy && !busySeen), progressLimit);
