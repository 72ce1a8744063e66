// On Workday, finds the delete control of a saved draft's résumé so that the application can click
// it natively, and later confirms that the old attachment is gone.
// Runs after the DOM library. Arguments: operation ("prepare" or "removed"), resumeFilename, expectedOrigin.
/* global operation, resumeFilename, expectedOrigin */
const replaceOperation = typeof operation === 'string' ? operation : '';
const fileName = typeof resumeFilename === 'string' ? resumeFilename : '';
const origin = typeof expectedOrigin === 'string' ? expectedOrigin : '';
if (!/(?:^|\.)(?:myworkdayjobs\.com|myworkdaysite\.com)$/i.test(location.hostname)) return {};
if (!/\/apply(?:\/|$)/.test(location.pathname) || location.origin !== origin) return {};
const target = dom.resumeUploadTarget();
if (!target) return {};
const state = dom.resumeAttachmentState(target, fileName);

if (replaceOperation === 'removed') {
  const recorded = window.__tavixDraftResumeReplacement;
  return {
    removed: !!recorded && recorded.origin === location.origin && recorded.name === fileName
      && !state.existing && state.count === 0,
  };
}
if (replaceOperation !== 'prepare' || !state.existing || !state.matching || !state.success || state.count !== 1) return {};

const { enabled, sleep } = dom;
let scope = dom.parent(target);
for (let level = 0; scope && level < 8; level += 1) {
  if (scope === document.body || scope.tagName === 'FORM') break;
  if (dom.all(scope, 'input[type="file"]').length > 1) break;
  const grown = dom.all(scope, 'input:not([type=file]):not([type=hidden]),select,textarea').some((element) => dom.visible(element));
  if (grown) break;
  const controls = dom.all(scope, 'button,[role=button]').filter((element) => {
    if (!dom.visible(element) || !enabled(element)) return false;
    const text = element.getAttribute('aria-label') || dom.text(element);
    return /^\s*(?:delete|remove)\b/i.test(text) && text.includes(fileName);
  });
  if (controls.length === 1) {
    const control = controls[0];
    control.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
    await sleep(80);
    const rect = control.getBoundingClientRect();
    const x = rect.left + rect.width / 2;
    const y = rect.top + rect.height / 2;
    if (x < 0 || y < 0 || x > innerWidth || y > innerHeight) return {};
    const hit = document.elementFromPoint(x, y);
    if (!hit || !(hit === control || dom.contains(control, hit))) return {};
    window.__tavixDraftResumeReplacement = { origin: location.origin, name: fileName };
    return { point: { x, y } };
  }
  scope = dom.parent(scope);
}
return {};
