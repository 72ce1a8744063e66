// Where to click a prepared Workday continuation button natively, or null when the click can no
// longer be placed safely. Argument: snapshotURL.
/* global snapshotURL */
const record = window.__tavixNativeNavigation;
if (location.href !== snapshotURL || !record || record.url !== snapshotURL) return null;
const element = record.element;
if (!element || !element.isConnected || record.clicked) return null;
const rect = element.getBoundingClientRect();
const x = rect.left + rect.width / 2;
const y = rect.top + rect.height / 2;
const hit = document.elementFromPoint(x, y);
return hit && (hit === element || element.contains(hit)) ? { x, y } : null;
