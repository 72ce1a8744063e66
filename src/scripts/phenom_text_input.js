__DOM__
/* global careersHost, widget, fieldID, value, operation */
__WIDGET_HELPERS__
// The Phenom text input's page side on a Phenom careers site: finds the name, city, e-mail or phone
// input a scan tag names on an apply page, reports its state and the point to click, and marks a
// verified value. Arguments: fieldID, value, operation ("prepare", "replace", "inspect", "verify"),
// careersHost (the employer's careers site of the setting, served on any path; empty: only the
// pages whose markup is Phenom's are). It never types.
const host = String(careersHost ?? "").toLowerCase();
if (!(host !== "" && location.hostname === host) && !dom.phenomSite()) return {};
const found = widget.tagged(fieldID);
if (found.length !== 1) return {};
const input = found[0];
const label = (
  dom.labelledBy(input) ||
  input.getAttribute("aria-label") ||
  dom
    .labels(input)
    .map((element) => dom.text(element))
    .join(" ") ||
  input.getAttribute("name") ||
  ""
).trim();
const allowedLabel =
  /^(?:(?:legal\s+)?(?:first|last)\s+name|city|email(?:\s+address)?|phone(?:\s+number)?)[\s*]*$/i.test(label);
const countryContact = ["cntryFields.firstName", "cntryFields.lastName", "cntryFields.city"].includes(input.id);
const type = String(input.type ?? "").toLowerCase();
if (
  input.tagName !== "INPUT" ||
  !dom.visible(input) ||
  input.disabled ||
  input.readOnly ||
  !["text", "email", "tel"].includes(type) ||
  !(allowedLabel || countryContact)
) {
  return { valid: false, allowedLabel, countryContact };
}

// Only trimmed and lower-cased: an inner double space is a different value.
const plain = (text) => String(text ?? "").trim().toLowerCase();
const digits = (text) => String(text ?? "").replace(/\D/g, "");
const matches = () => (type === "tel" ? digits(input.value) === digits(value) : plain(input.value) === plain(value));
const committed = () => matches() && input.dataset.tavixNativeText === plain(value) && !widget.invalid(input);
const POINTERS = "__tavixNativeTextPointers";

let point = null;
if (operation === "prepare" && !committed()) {
  widget.armPointer(POINTERS, input);
  input.scrollIntoView({ block: "center", behavior: "instant" });
  await new Promise((resolve) => setTimeout(resolve, 80));
  input.focus({ preventScroll: true });
  point = widget.centre(input, false);
}
if (operation === "replace") widget.focusAndSelect(input);
if (operation === "verify" && matches() && !widget.invalid(input)) input.dataset.tavixNativeText = plain(value);
return {
  valid: true,
  focused: widget.deepActive() === input,
  pointerReady: widget.pointerReady(POINTERS, input),
  empty: input.value === "",
  matches: matches(),
  committed: committed(),
  point,
  allowedLabel,
  countryContact,
};
