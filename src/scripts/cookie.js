// Declines a cookie notice that covers the form: the one visible Decline / Reject / necessary-only
// button inside the page's cookie notices is clicked with its own click(). Answers true when the
// button then left the document or is hidden; false without clicking unless there is exactly one
// such button. Runs after the DOM library, as the body of an async function without arguments.
const { clean } = dom;
const labelOf = (element) =>
  clean(dom.labelledBy(element)) || clean(element.getAttribute("aria-label")) || clean(dom.text(element)) ||
  clean(element.value);
const notices = dom
  .all(document, '[aria-label], [role=dialog], [class*="cookie" i], [id*="cookie" i]')
  .filter((element) => {
    if (!dom.visible(element)) return false;
    if (/cookie (?:consent|preferences|notice|banner)/i.test(element.getAttribute("aria-label") || "")) return true;
    const text = clean(dom.text(element));
    return (
      /cookie/i.test(`${element.id || ""} ${typeof element.className === "string" ? element.className : ""}`) &&
      /cookies?|important notice.*before using this website/i.test(text) &&
      /privacy|preferences|consent/i.test(text)
    );
  });
const declines = new Set();
for (const notice of notices) {
  for (const button of dom.all(notice, 'button, [role=button], input[type=button]')) {
    if (!dom.visible(button) || button.disabled || button.getAttribute("aria-disabled") === "true") continue;
    if (/^(?:decline|reject(?: all)?|only (?:necessary|essential) cookies|(?:necessary|essential) cookies only)$/i.test(labelOf(button))) {
      declines.add(button);
    }
  }
}
if (declines.size !== 1) return false;
const [decline] = declines;
decline.click();
await new Promise((resolve) => setTimeout(resolve, 150));
return !decline.isConnected || !dom.visible(decline);
