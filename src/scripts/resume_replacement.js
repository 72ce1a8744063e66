// Removes a résumé file left from an earlier draft so that the prepared one can be attached: on the
// expected page, the one "Remove résumé" button whose small container names exactly one file is
// clicked, unless the confirmed receipt of the prepared résumé (window.__tavixApplicationResume)
// already names that file. Answers true once the button went away (within 3 s), and then drops
// both résumé receipts. Arguments: expectedURL, resumeName, resumeHash. Runs after the DOM library.
/* global expectedURL, resumeName, resumeHash */
if (location.href !== expectedURL) return false;
const { clean } = dom;
const labelOf = (element) =>
  clean(element.getAttribute("aria-label")) || clean(dom.text(element)) || clean(element.value);
const removals = dom.all(document, 'button, [role=button]').filter(
  (element) =>
    dom.visible(element) &&
    !element.disabled &&
    element.getAttribute("aria-disabled") !== "true" &&
    /^remove (?:resume|résumé|cv)$/i.test(labelOf(element)),
);
if (removals.length !== 1) return false;
const removal = removals[0];
let attached = null;
let level = dom.parent(removal);
for (let depth = 0; level && depth < 8 && level !== document.body && level.localName !== "form"; depth += 1) {
  const fields = dom
    .all(level, 'input, textarea, select')
    .filter((field) => dom.visible(field) && !(field.localName === "input" && ["file", "hidden"].includes(field.type)));
  if (fields.length) break;
  const names = dom
    .all(level, 'a, button, [role=button]')
    .filter((element) => dom.visible(element) && /\.(?:pdf|docx?)$/i.test(labelOf(element)));
  if (names.length > 1) break;
  if (names.length === 1) {
    attached = labelOf(names[0]);
    break;
  }
  level = dom.parent(level);
}
if (!attached) return false;
const receipt = window.__tavixApplicationResume;
if (receipt && receipt.name === resumeName && receipt.hash === resumeHash && attached === resumeName) return false;
removal.click();
const started = Date.now();
while (removal.isConnected && dom.visible(removal) && Date.now() - started < 3000) {
  await new Promise((resolve) => setTimeout(resolve, 100));
}
if (removal.isConnected && dom.visible(removal)) return false;
delete window.__vornApplyUploadedResume;
delete window.__tavixApplicationResume;
return true;
