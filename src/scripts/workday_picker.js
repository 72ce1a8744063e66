// Closes a Workday picker left open over an otherwise empty step: with exactly one open list, one
// Done button and no ordinary input on the page, Done is clicked, at most twice per page address
// and list (the counts live in window.__tavixPickerRecoveryAttempts). Answers true when Done then
// left the document or is hidden. Runs after the DOM library, as the body of an async function.
const host = String(location.hostname || "").toLowerCase();
if (!["myworkdayjobs.com", "myworkdaysite.com"].some((domain) => host.endsWith(`.${domain}`))) return false;
if (!/\/apply(?:\/|$)/.test(location.pathname)) return false;
const active = (element) => {
  if (!dom.visible(element)) return false;
  for (let node = element; node; node = dom.parent(node)) {
    if (node.nodeType !== 1) continue;
    if (node.hasAttribute("hidden") || node.hasAttribute("inert") || node.getAttribute("aria-hidden") === "true") {
      return false;
    }
  }
  return true;
};
const { enabled } = dom;
const lists = dom.all(document, '[role=listbox], [role=tree]').filter(active);
const dones = dom
  .all(document, 'button, [role=button]')
  .filter((element) => active(element) && enabled(element) && dom.text(element).trim().toLowerCase() === "done");
const inputs = dom.all(document, 'input, textarea, select').filter((element) => {
  if (!active(element) || !enabled(element)) return false;
  if (["hidden", "search", "button", "submit"].includes(String(element.type || "").toLowerCase())) return false;
  const name =
    (element.getAttribute("aria-label") || "").trim() ||
    (element.getAttribute("placeholder") || "").trim() ||
    dom.labels(element).map((label) => dom.text(label)).join(" ").trim();
  return name.toLowerCase() !== "search";
});
if (lists.length !== 1 || dones.length !== 1 || inputs.length !== 0) return false;
const list = lists[0];
const key = `${location.href}|${list.getAttribute("aria-label") || list.id || "picker"}`;
const attempts = window.__tavixPickerRecoveryAttempts || (window.__tavixPickerRecoveryAttempts = {});
if ((attempts[key] || 0) >= 2) return false;
attempts[key] = (attempts[key] || 0) + 1;
const done = dones[0];
done.click();
await new Promise((resolve) => setTimeout(resolve, 150));
return !done.isConnected || !dom.visible(done);
