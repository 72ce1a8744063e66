// The Easy Apply modal: open (a visible dialog holding a form control), or opened now from the
// job's Easy Apply button (its visible text begins with "Easy Apply"; an Apply whose label only
// says so is not one). Argument: click. Answers "open", "clicked" or "missing"; with `click`
// false it never clicks.
/* global click */
const shown = (element) => {
  const box = element.getBoundingClientRect();
  const style = getComputedStyle(element);
  return box.width > 0 && box.height > 0 && style.visibility !== 'hidden' && style.display !== 'none';
};
const dialogs = Array.from(document.querySelectorAll('.jobs-easy-apply-modal, [role="dialog"]'));
if (dialogs.some((dialog) => shown(dialog) && dialog.querySelector('input, select, textarea, button'))) return 'open';
if (!click) return 'missing';
const button = Array.from(document.querySelectorAll('button, [role="button"]')).find((element) =>
  shown(element) && !element.disabled && element.getAttribute('aria-disabled') !== 'true'
  && /^easy apply\b/i.test(String(element.innerText || '').replace(/\s+/g, ' ').trim()));
if (!button) return 'missing';
button.click();
return 'clicked';
