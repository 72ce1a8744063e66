// Checks a click that the visual model proposes for an Easy Apply step and carries it out only on a
// safe continuation control near the proposed point. Submit and apply controls are never safe.
// The application runs it in the web extension's own script world of the frame, where the page's
// replaced built-ins and window functions do not reach.
// Arguments: x, y (0–1000 of the viewport), execute (optional, true when missing).
/* global execute, x, y */
__PORTAL_SEARCH_GUARD__
const gateExecute = typeof execute === 'undefined' || execute === null || execute !== false;
const gateClean = (value) => String(value ?? '').replace(/\s+/g, ' ').trim();

// 1. A verification on the page.
if (/captcha|not a robot|human verification|verify your identity/i.test(String(document.body ? document.body.innerText : ''))) {
  return { clicked: false, reason: 'verification' };
}

// 2. A field the site marks invalid.
const gateVisible = (element) => {
  if (!dom.visible(element)) return false;
  const rect = element.getBoundingClientRect();
  return rect.width > 2 && rect.height > 2;
};
const invalidField = dom.all(document, 'input, select, textarea, [aria-required="true"]').some((element) =>
  gateVisible(element) && !element.disabled && !isPortalSearchControl(element)
  && (element.getAttribute('aria-invalid') === 'true' || dom.nativeInvalid(element)));
if (invalidField) return { clicked: false, reason: 'invalid-required-field' };

// 3. The safe continuation controls.
const safePattern = /^(next|save (and|&) continue|continue( to next step)?|review(?: (?:your|the) application)?)$/i;
const gateLabels = (element) => [element.getAttribute('aria-label'), element.value, dom.text(element), element.textContent]
  .map(gateClean);
const safe = dom.all(document, 'button, input[type="button"], [role="button"]').filter((element) =>
  gateVisible(element) && !element.disabled && element.getAttribute('aria-disabled') !== 'true'
  && !isPortalSearchControl(element) && gateLabels(element).some((text) => text && safePattern.test(text))
  && !gateLabels(element).some((text) => /\b(?:submit|apply)\b/i.test(text)));
if (!safe.length) return { clicked: false, reason: 'no-safe-control' };

// 4. The nearest safe control to the proposed point.
const px = (Number(x) * window.innerWidth) / 1000;
const py = (Number(y) * window.innerHeight) / 1000;
if (!Number.isFinite(px) || !Number.isFinite(py)) return { clicked: false, reason: 'coordinate-not-near-safe-control' };

// The point is on the screenshot of the whole page: a gate running inside an embedded frame cannot
// place it, and a point over an embedded frame belongs to that frame's document, not to this one.
if (window.top !== window) return { clicked: false, reason: 'coordinate-in-other-frame' };
const hit = document.elementFromPoint(px, py);
if (hit && hit.closest('iframe, frame, object, embed')) return { clicked: false, reason: 'coordinate-in-other-frame' };
const distance = (element) => {
  const rect = element.getBoundingClientRect();
  const dx = Math.max(rect.left - px, 0, px - rect.right);
  const dy = Math.max(rect.top - py, 0, py - rect.bottom);
  return Math.hypot(dx, dy);
};
let winner = null;
let best = Infinity;
for (const element of safe) {
  const d = distance(element);
  if (d < best) {
    best = d;
    winner = element;
  }
}

// 5. Too far from any safe control.
if (best > Math.max(120, 0.12 * window.innerWidth)) return { clicked: false, reason: 'coordinate-not-near-safe-control' };

// A point on another control (Back, Submit application, a link) is the model choosing that
// control: it is refused, never moved to the nearest safe one.
const hitControl = hit && hit.closest('button, a[href], input, select, textarea, summary, [role="button"], [role="link"], [role="checkbox"], [role="radio"], [role="option"], [role="tab"], [role="menuitem"]');
if (hitControl && !winner.contains(hitControl) && !hitControl.contains(winner)) {
  return { clicked: false, reason: 'coordinate-on-other-control' };
}

// 6–7. Click, or only accept it. The gate clicks itself: a helper found on window belongs to the
// page's world, which the page may have replaced.
const gateLabel = gateLabels(winner).find((text) => text) || 'Continue';
if (gateExecute) winner.click();
return { accepted: true, clicked: gateExecute, label: gateLabel, reason: null };
