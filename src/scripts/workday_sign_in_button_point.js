// The point of the Workday sign-in button for a native click after the login script prepared it:
// null when the page left the origin, the button went, or the button already received a click.
// Arguments: origin.
if (location.origin !== origin) return null;
const observed = window.__tavixWorkdayLogin;
const button = observed && observed.button;
if (!button || !button.isConnected) return null;
const activity = window.__tavixAuthDiagnostics;
if (activity && activity.click === true) return null;
button.scrollIntoView({ block: 'center', inline: 'nearest', behavior: 'instant' });
const rect = button.getBoundingClientRect();
const x = rect.left + rect.width / 2;
const y = rect.top + rect.height / 2;
const hit = document.elementFromPoint(x, y);
return hit && (hit === button || button.contains(hit)) ? { x, y } : null;
