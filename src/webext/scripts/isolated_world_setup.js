// The extension world's setup of a document (page_setup.cpp says what it does): one function
// expression, called with the native report function.
(function (report) {
  let teachingArmed = false;
  const TEACHABLE = 'button, input, select, textarea, [role="button"], [role="option"], a';
  const teachingLabel = control => {
    const candidates = [control.getAttribute('aria-label'), control.innerText, control.textContent, control.value,
                        control.getAttribute('name'), control.id, control.tagName];
    for (const candidate of candidates) {
      const cleaned = String(candidate ?? '').replace(/\s+/g, ' ').trim();
      if (cleaned) return cleaned.slice(0, 180);
    }
    return '';
  };
  const per1000 = (centre, extent) => extent > 0 ? Math.round(Math.min(1000, Math.max(0, (centre * 1000) / extent))) : 0;
  addEventListener('click', event => {
    const target = event.composedPath()[0];
    if (target instanceof HTMLInputElement && target.type === 'file') {
      report('file', JSON.stringify({ id: target.id, name: target.name,
                                      multiple: target.multiple, accept: target.accept }));
    }
    if (!teachingArmed || !event.isTrusted) return;
    // One armed click is consumed by the user's next click, whatever it hits.
    teachingArmed = false;
    const origin = target instanceof Element ? target : target?.parentElement;
    const control = origin?.closest?.(TEACHABLE);
    if (!control) return;
    const box = control.getBoundingClientRect();
    report('teaching', JSON.stringify({
      label: teachingLabel(control),
      x: per1000(box.left + box.width / 2, innerWidth),
      y: per1000(box.top + box.height / 2, innerHeight),
    }));
  }, true);
  // A page kept in the back-forward cache: its frames leave and come back with their documents.
  addEventListener('pagehide', event => { if (event.persisted) report('hidden', location.href); });
  addEventListener('pageshow', event => { if (event.persisted) report('shown', location.href); });
  const loaded = () => report('loaded', location.href);
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', loaded);
  else loaded();
  return [location.href, () => { teachingArmed = true; }];
})
