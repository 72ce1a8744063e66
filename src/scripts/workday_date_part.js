__DOM__
// The date keyboard's probe: one month, day or year spin-button of a Workday date section, an
// input or an element of that role, and the number it shows. Arguments: domID, focus. Answers {}
// unless the element is a usable date part.
/* global domID */
const tenant = /\.(?:myworkdayjobs\.com|myworkdaysite\.com)$/.test(location.hostname);
if (!tenant) return {};
const element = dom.byId(domID, document);
if (!element || !element.isConnected || !dom.visible(element)) return {};
if (element.disabled || element.readOnly || element.getAttribute('aria-disabled') === 'true') return {};
if (element.getAttribute('role') !== 'spinbutton') return {};
// An input takes the keys as text; a spinbutton drawn without one takes them once it has focus.
if (element.tagName === 'INPUT') {
  const type = (element.getAttribute('type') || '').toLowerCase();
  if (type && type !== 'number' && type !== 'text') return {};
} else if (element.tabIndex < 0) {
  return {};
}
const names = [element.id, element.getAttribute('data-automation-id'), element.getAttribute('aria-label')]
  .map((part) => part || '')
  .join(' ');
if (!/dateSection(?:Month|Day|Year)|month|day|year/i.test(names)) return {};
if (focus) element.focus({ preventScroll: true });
return {
  valid: true,
  focused: document.activeElement === element,
  value: dom.controlShows(element).value,
  invalid: element.getAttribute('aria-invalid') === 'true',
};
