__DOM__
/* global widget, fieldID, value, operation */
__WIDGET_HELPERS__
// The screening question's page side on the SmartRecruiters job host: finds the combobox a scan tag
// names, its one list box and the option that answers, and reports the option's point for a native
// click. Arguments: operation ("focus", "blur", "verify", "choice", "read"), fieldID, value.
if (!widget.smartRecruitersHost) return {};
const fields = dom
  .all(document, "input[role=combobox][data-vorn-apply-field]")
  .filter((element) => element.dataset.vornApplyField === fieldID);
if (fields.length !== 1) return {};
const field = fields[0];
const owner = dom.closest(field, "spl-autocomplete,spl-select");
// The control is still the one the scan reported: the site may replace it while it handles focus.
const current = () => {
  if (!field.isConnected || field.dataset.vornApplyField !== fieldID) return false;
  const registry = window.__tavixScannedFieldIdentities;
  if (!registry) return true;
  const entry = registry.get(fieldID);
  return !!entry && entry.element === field && entry.valid() === true;
};
if (!current()) return {};
const sensitive = [
  field.name,
  field.id,
  field.getAttribute("aria-label"),
  ...dom.labels(field).map((label) => dom.text(label)),
].join(" ");
if (
  !owner ||
  field.disabled ||
  field.readOnly ||
  field.dataset.tavixHistorySection !== undefined ||
  !dom.visible(field) ||
  dom.closest(field, "[hidden],[inert],[aria-hidden=true]") ||
  /password|captcha|verification|security.code|one.time.code|\botp\b/i.test(sensitive)
) {
  return {};
}
const menus = [];
for (const name of ["aria-controls", "aria-owns"]) {
  for (const id of (field.getAttribute(name) ?? "").split(/\s+/).filter(Boolean)) {
    const menu = dom.byId(id, field);
    if (menu && menu.matches("[role=listbox]") && dom.contains(owner, menu) && !menus.includes(menu)) menus.push(menu);
  }
}
if (menus.length !== 1) return {};
const menu = menus[0];
const wanted = widget.normalized(value);
const open = () => dom.visible(menu);
// The answer or the option that is the answer in the list's words ("$120,000 - $139,999" for
// "$120,000"), by the answer fitting's table.
const committed = () =>
  wanted !== "" &&
  (widget.normalized(field.value) === wanted || dom.answerShown(field.value, value)) &&
  !open() &&
  !widget.invalid(field);

if (operation === "focus") {
  field.scrollIntoView({ block: "center", behavior: "instant" });
  if (!current()) return {};
  field.focus({ preventScroll: true });
}
if (operation === "blur") field.blur();
if (!current()) return {};

let point = null;
if (operation === "choice") {
  const candidates = dom
    .all(menu, "[role=option],spl-select-option")
    .filter((option) => dom.visible(option) && !dom.closest(option, "[disabled],[aria-disabled=true]"));
  const matching = candidates.filter((option) =>
    [option.textContent, dom.choiceText(option), option.getAttribute("value"), option.getAttribute("data-value")].some(
      (text) => widget.normalized(text) === wanted,
    ),
  );
  let leaves = matching.filter((option) => !matching.some((other) => other !== option && dom.contains(option, other)));
  if (!leaves.length) {
    const rows = candidates.filter((option) => !candidates.some((other) => other !== option && dom.contains(option, other)));
    const at = dom.fitChoice(value, rows.map((option) => ({ label: dom.choiceText(option), value: option.getAttribute("value") })));
    leaves = at >= 0 ? [rows[at]] : [];
  }
  if (leaves.length === 1) {
    const option = leaves[0];
    // Centred: a row at the view's edge may lie under the application's own status line.
    option.scrollIntoView({ block: "center", behavior: "instant" });
    if (!current() || !option.isConnected || !dom.contains(menu, option)) return {};
    point = widget.centre(option, true);
  }
}
if (!current()) return {};
if (operation === "verify" && committed()) field.dataset.vornApplyCommittedChoice = field.value;
return { valid: true, focused: widget.deepActive() === field, open: open(), committed: committed(), point };
