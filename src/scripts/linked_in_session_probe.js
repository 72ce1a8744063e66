// Tells whether the browser's LinkedIn session is signed in, signed out or held at a verification.
const probeHost = location.hostname.toLowerCase().replace(/^www\./, '');
if (probeHost !== 'linkedin.com' && !probeHost.endsWith('.linkedin.com')) {
  return { state: 'unknown', message: 'Open LinkedIn to check its session.' };
}
const probeVisible = (element) => {
  if (!element) return false;
  const style = getComputedStyle(element);
  const rect = element.getBoundingClientRect();
  return style.display !== 'none' && style.visibility !== 'hidden' && rect.width > 0 && rect.height > 0;
};
const pathAndQuery = (location.pathname + location.search).toLowerCase();
const pageText = String(document.body ? document.body.innerText : '').toLowerCase();
if (/checkpoint|challenge|verification|authwall/.test(pathAndQuery)
  || /security verification|verify your identity|let's do a quick security check/.test(pageText)) {
  return { state: 'verification', message: 'Complete LinkedIn verification in the browser, then check the session again.' };
}
const markers = [
  ...document.querySelectorAll('nav.global-nav, [data-test-global-nav-link="jobs"], button[aria-label*="Me"]'),
  ...Array.from(document.querySelectorAll('a[href]')).filter((link) => {
    const href = link.getAttribute('href') || '';
    return ['/feed/', '/mynetwork/', '/messaging/'].some((part) => href.includes(part))
      || ['linkedin.com/feed', 'linkedin.com/mynetwork', 'linkedin.com/messaging'].some((part) => href.includes(part));
  }),
];
if (markers.some(probeVisible)) return { state: 'signed-in', message: null };
const loginName = document.querySelector('#session_key, input[name="session_key"], input[autocomplete="username"], input[type="email"]');
const loginPassword = document.querySelector('#session_password, input[name="session_password"], input[autocomplete="current-password"], input[type="password"]');
if ((probeVisible(loginName) && probeVisible(loginPassword)) || /\/login|\/uas\/login/.test(pathAndQuery)) {
  return { state: 'signed-out', message: null };
}
const signInControl = Array.from(document.querySelectorAll('a, button')).some((element) =>
  probeVisible(element) && /^sign in$/i.test(String(element.innerText || element.getAttribute('aria-label') || '').trim()));
if (signInControl && markers.length === 0) return { state: 'signed-out', message: null };
return { state: 'unknown', message: 'LinkedIn is still loading or the session could not be identified.' };
