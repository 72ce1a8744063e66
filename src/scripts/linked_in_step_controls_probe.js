// Whether the LinkedIn step (its Easy Apply modal, else the page) shows a control to answer; the
// modal's review step shows none, and a scan there would find no field to fill. No arguments.
const roots = Array.from(document.querySelectorAll('[data-testid="dialog-content"], .jobs-easy-apply-modal__content, '
  + '.artdeco-modal__content, [role="dialog"]')).filter((root) => root.getBoundingClientRect().width > 0);
const root = roots[0] || document;
return Array.from(root.querySelectorAll('input:not([type="hidden"]):not([type="file"]), select, textarea, '
  + '[role="combobox"], [role="radio"], [role="checkbox"]')).some((control) => {
  const box = control.getBoundingClientRect();
  return box.width > 0 && box.height > 0 && !control.disabled;
});
