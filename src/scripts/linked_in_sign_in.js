// Fills and submits LinkedIn's login form. Arguments: email, password.
/* global email, password */
const signInHost = location.hostname.toLowerCase().replace(/^www\./, '');
if (signInHost !== 'linkedin.com' && !signInHost.endsWith('.linkedin.com')) {
  return { state: 'error', message: 'The active page is not LinkedIn.' };
}
const signInVisible = (element) => {
  if (!element) return false;
  const style = getComputedStyle(element);
  const rect = element.getBoundingClientRect();
  return style.display !== 'none' && style.visibility !== 'hidden' && rect.width > 0 && rect.height > 0;
};
const firstVisible = (selectors) => selectors.map((selector) => document.querySelector(selector)).find(signInVisible) || null;
const emailField = firstVisible(['#session_key', 'input[name="session_key"]', 'input[autocomplete="username"]', 'input[type="email"]', 'input[name*="email" i]']);
const passwordField = firstVisible(['#session_password', 'input[name="session_password"]', 'input[autocomplete="current-password"]', 'input[type="password"]']);
if (!emailField || !passwordField) return { state: 'error', message: 'LinkedIn login fields are not visible.' };

const fill = (field, value) => {
  if (typeof window.__vornApplyPointAt === 'function') window.__vornApplyPointAt(field);
  const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value')?.set;
  if (setter) setter.call(field, value);
  else field.value = value;
  for (const type of ['input', 'change', 'blur']) field.dispatchEvent(new Event(type, { bubbles: true, composed: true }));
};
fill(emailField, String(typeof email === 'string' ? email : ''));
fill(passwordField, String(typeof password === 'string' ? password : ''));

const scope = passwordField.form || document;
const controlLabel = (element) => String(element.innerText || element.value || element.getAttribute('aria-label') || '')
  .replace(/\s+/g, ' ').trim();
const named = Array.from(scope.querySelectorAll('button, input[type="submit"]')).filter((element) =>
  signInVisible(element) && !element.disabled && /^sign in$/i.test(controlLabel(element)));
let submit = named.length === 1 ? named[0] : null;
if (!submit) {
  const submits = Array.from(scope.querySelectorAll('button[type="submit"], input[type="submit"]'));
  submit = submits.length === 1 ? submits[0] : null;
}
if (!submit || !signInVisible(submit)) return { state: 'error', message: 'A single LinkedIn Sign in button was not found.' };
if (typeof window.__vornApplyPointAndClick === 'function') await window.__vornApplyPointAndClick(submit);
else submit.click();
return { state: 'submitted', message: null };
