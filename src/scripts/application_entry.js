// Finds the single "Apply" entry of a job posting, or says that the application is already open.
__PORTAL_SEARCH_GUARD__
const { clean } = dom;
const entryHostPattern = /(?:^|\.)(?:greenhouse\.io|ashbyhq\.com|lever\.co|myworkdayjobs\.com|myworkdaysite\.com)$/i;

const available = (element) => dom.visible(element) && !isPortalSearchControl(element)
  && !element.disabled && element.getAttribute('aria-disabled') !== 'true';

// An application is already open when it shows an applicant input or embeds a hosted form.
const applicantInput = dom.all(document, 'input, textarea').some((element) => {
  if (!available(element)) return false;
  const type = String(element.type || '').toLowerCase();
  if (element.tagName === 'TEXTAREA' || type === 'file' || type === 'tel') return true;
  const names = [element.getAttribute('name'), element.id, element.getAttribute('aria-label')].join(' ');
  return /first.?name|last.?name|full.?name|resume|résumé|phone/i.test(names);
});
const hostedFrame = dom.all(document, 'iframe').some((frame) => {
  try {
    return entryHostPattern.test(new URL(frame.getAttribute('src') || '', location.href).hostname);
  } catch (_) {
    return false;
  }
});
if (applicantInput || hostedFrame) return { kind: 'ready' };

const entryPattern = /^(application|easy apply( to .+)?|apply( now| for this job| for this role| to this job)?|start application|apply manually)$/i;
const candidates = dom.all(document, 'a,button,[role="button"]').filter((element) => {
  if (!available(element)) return false;
  const isSubmit = (element.tagName === 'BUTTON' && String(element.type).toLowerCase() === 'submit' && (element.form || dom.closest(element, 'form')));
  if (isSubmit) return false;
  return entryPattern.test(clean(dom.text(element) || element.getAttribute('aria-label')));
});
const destinations = [];
const seenLinks = new Set();
for (const element of candidates) {
  const href = element.tagName === 'A' ? element.href : '';
  if (href) {
    if (seenLinks.has(href)) continue;
    seenLinks.add(href);
  }
  destinations.push(element);
}
if (destinations.length !== 1) return { kind: 'needs-user' };
const entry = destinations[0];
if (entry.tagName === 'A' && entry.getAttribute('href') && /^https?:$/i.test(new URL(entry.href, location.href).protocol)) {
  return { kind: 'navigate', url: entry.href };
}
window.__vornApplyApplicationEntry = entry;
try {
  await dom.click(entry);
} finally {
  window.__vornApplyApplicationEntry = null;
}
return { kind: 'opened' };
