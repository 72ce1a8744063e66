// Where to click a prepared Workday continuation button natively, or null when the click can no
// longer be placed safely. Runs after the DOM library. Arguments: snapshotURL, and waitLimit (ms)
// after the application pressed the focused button's key: then it answers once the page has taken
// that key, by the button's click (null) or by the key's release without one (the point), or at
// the limit as the page is then.
/* global snapshotURL, waitLimit */
const record = window.__tavixNativeNavigation;
const look = () => {
  if (location.href !== snapshotURL || !record || record.url !== snapshotURL) return null;
  const element = record.element;
  if (!element || !element.isConnected || record.clicked) return null;
  // The button's point when a press there reaches it (the button, or its own layer over it).
  const press = dom.pressPoint(element);
  return press ? { x: press.x, y: press.y } : null;
};
const limit = typeof waitLimit === 'number' ? waitLimit : 0;
if (limit <= 0) return look();
return await dom.untilPage(look, (point) => point === null || typeof record.keyReleasedAt === 'number', limit);
