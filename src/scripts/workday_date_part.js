__DOM__
// The date keyboard's probe: one month, day or year spin-button of a Workday date section, an
// input or an element of that role, and the number it shows. Arguments: domID, focus, and the
// wait: until ("emptied": the part shows no number; "keys": the page counted keyUpsAtLeast key-ups;
// "blurred": the part lost the focus), waitLimit in ms, keyUpsAtLeast. Answers {} unless the
// element is a usable date part; given a wait, once the page shows it or the part is no longer
// usable, or at the limit with the page as it is then.
/* global domID, until, waitLimit, keyUpsAtLeast */
const tenant = /\.(?:myworkdayjobs\.com|myworkdaysite\.com)$/.test(location.hostname);
if (!tenant) return {};
// The page's own count of the key presses it took (their key-ups, modifiers aside): a key reaches
// the page after the native sender returned.
if (!window.__tavixDateKeyCounter) {
  const counter = { keyUps: 0 };
  window.__tavixDateKeyCounter = counter;
  window.addEventListener('keyup', (event) => {
    if (event.isTrusted && !['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) counter.keyUps += 1;
  }, true);
}
// The part as it is now.
const probe = () => {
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
    keyUps: window.__tavixDateKeyCounter.keyUps,
  };
};

const changes = {
  emptied: (state) => state.value === '',
  keys: (state) => state.keyUps >= keyUpsAtLeast,
  blurred: (state) => state.focused !== true,
};
const change = Object.prototype.hasOwnProperty.call(changes, until) ? changes[until] : null;
if (!change || !(waitLimit > 0)) return probe();
return await dom.untilPage(probe, (state) => state.valid !== true || change(state), waitLimit);
