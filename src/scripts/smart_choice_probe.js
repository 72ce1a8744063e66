// What a SmartRecruiters screening question looked like when reading its choices found none: the
// document's focus, the field and its widget, and the first option and list elements of the
// document, each described by its role, computed style, rendered size and visibility. Runs after
// the DOM library. Argument: fieldID, the scan's tag of the field. An empty object when no element
// carries the tag any more.
/* global fieldID */
const probedField = dom.all(document, '[data-vorn-apply-field]')
  .find((element) => element.getAttribute('data-vorn-apply-field') === fieldID);
if (!probedField) return {};
const describe = (element) => {
  const style = getComputedStyle(element);
  const box = element.getBoundingClientRect();
  return {
    tag: element.tagName,
    role: element.getAttribute('role'),
    display: style.display,
    visibility: style.visibility,
    opacity: style.opacity,
    width: Math.round(box.width),
    height: Math.round(box.height),
    visible: dom.visible(element),
    hidden: !!dom.closest(element, '[hidden],[inert],[aria-hidden=true]'),
  };
};
const widget = dom.closest(probedField, 'spl-autocomplete,spl-select') || probedField.parentElement;
return {
  focus: document.hasFocus(),
  expanded: probedField.getAttribute('aria-expanded'),
  source: describe(probedField),
  owner: widget ? describe(widget) : null,
  controls: String(probedField.getAttribute('aria-controls') || '') !== '',
  owns: String(probedField.getAttribute('aria-owns') || '') !== '',
  options: dom.all(document, '[role=option],spl-select-option').slice(0, 12).map(describe),
  lists: dom.all(document, '[role=listbox]').slice(0, 8).map(describe),
};
