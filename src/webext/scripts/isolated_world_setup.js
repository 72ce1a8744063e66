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
  // A file input's activation is reported only while the user's gesture lets it open a chooser
  // (a click of the user's, or a call the application makes as one), and once for each run of the
  // page's script: a page's script may click a file input thousands of times in one run. The hold
  // ends once that script has returned (the page's own timers and messages may wait for seconds
  // behind a hidden page's or the application's calls).
  let fileReportHeld = false;
  const fileActivationToReport = event => {
    if (fileReportHeld) return false;
    if (!event.isTrusted && !(navigator.userActivation && navigator.userActivation.isActive)) return false;
    fileReportHeld = true;
    queueMicrotask(() => { fileReportHeld = false; });
    return true;
  };
  const per1000 = (centre, extent) => extent > 0 ? Math.round(Math.min(1000, Math.max(0, (centre * 1000) / extent))) : 0;
  addEventListener('click', event => {
    const target = event.composedPath()[0];
    if (target instanceof HTMLInputElement && target.type === 'file' && fileActivationToReport(event)) {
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
