// Tells whether the page shows the review step of LinkedIn's Easy Apply modal: a visible Easy Apply
// dialog without a control to answer, whose one enabled final control is "Submit application". Such
// a step has nothing to scan; the site reviews the application itself.
const reviewHost = location.hostname.toLowerCase().replace(/^www\./, '');
if (reviewHost !== 'linkedin.com' && !reviewHost.endsWith('.linkedin.com')) return false;
const reviewShown = (element) => {
  const box = element.getBoundingClientRect();
  const style = getComputedStyle(element);
  return box.width > 0 && box.height > 0 && style.visibility !== 'hidden' && style.display !== 'none';
};
const reviewEnabled = (element) => !element.disabled && element.getAttribute('aria-disabled') !== 'true';
const reviewLabel = (element) => String(element.innerText || element.value || element.getAttribute('aria-label') || '')
  .replace(/\s+/g, ' ').trim();
return Array.from(document.querySelectorAll('.jobs-easy-apply-modal, [role="dialog"]')).filter(reviewShown).some((dialog) => {
  const answerable = Array.from(dialog.querySelectorAll('input:not([type="hidden"]), select, textarea, '
    + '[role="combobox"], [role="radio"], [role="checkbox"], [role="radiogroup"]'))
    .some((control) => reviewShown(control) && reviewEnabled(control));
  if (answerable) return false;
  const submits = Array.from(dialog.querySelectorAll('button, input[type="submit"], [role="button"]'))
    .filter((control) => reviewShown(control) && reviewEnabled(control)
      && /^submit(?: (?:my )?application)?$/i.test(reviewLabel(control)));
  return submits.length === 1;
});
