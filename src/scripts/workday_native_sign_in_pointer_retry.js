// Offers one more point for a native click on the Workday sign-in button when the first native
// click did nothing. At most one retry per diagnostics record.
// Arguments: origin, expectedURL, observationID, username.
/* global expectedURL, observationID, username */
const retryClean = (value) => String(value ?? '').trim();
if (location.origin !== origin || location.href !== expectedURL) return null;
const record = window.__tavixWorkdayLogin;
if (!record || record.id !== observationID || record.url !== location.href || record.creating) return null;
const diagnostics = window.__tavixAuthDiagnostics;
if (diagnostics && diagnostics.pointerRetried) return null;
const { button, secret, name } = record;
if (!button || !secret || !name || !button.isConnected || !secret.isConnected || !name.isConnected) return null;
if (name.value !== username || !secret.value) return null;
if (button.disabled || button.getAttribute('aria-disabled') === 'true') return null;
const text = retryClean(button.textContent) || retryClean(button.value) || retryClean(button.getAttribute('aria-label'));
const onePassword = Array.isArray(record.passwords) && record.passwords.length === 1;
if (!/^(?:sign in|log in)$/i.test(text) && !(onePassword && /^submit$/i.test(text))) return null;
button.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
const rect = button.getBoundingClientRect();
const x = rect.left + rect.width / 2;
const y = rect.top + rect.height / 2;
if (x < 0 || y < 0 || x > innerWidth || y > innerHeight) return null;
const hit = document.elementFromPoint(x, y);
if (!hit || !(hit === button || button.contains(hit))) return null;
if (diagnostics) diagnostics.pointerRetried = true;
return { x, y };
