// The code a site mailed, entered on any family's page: finds the page's one-time code entry by the
// library's rule (one box, or one box a digit), focuses one of its boxes for the driver's real keys,
// reads what the boxes hold, and presses the entry's own continuation. Where the page first asks for
// the address the code goes to (the library's code request), it focuses that box, reads it and
// presses the request's own action. It never types. Arguments:
// operation ("inspect", "focus", "read", "typed", "continue", "settled", "focus-address",
// "read-address", "request"), index (the box "focus"
// readies; for "typed", how many characters the entry must hold: it waits on the page until it holds
// them or the entry is gone, a few seconds at most, and for "read-address" how many the address box
// must hold; for "settled", the most milliseconds it waits on
// the page's answer to the code; for "request", on the page's answer to the request). Runs after
// the DOM library, as the body of an async function.
/* global operation, index */
const { clean } = dom;
const entry = dom.oneTimeCodeEntry(document);
const CONTINUE_CAPTION = /^(?:next|continue|verify(?: (?:code|email|my email))?|confirm(?: code)?|submit(?: code)?|sign in|log in)\s*[›»▶→]?$/i;
const ACTIONS = "button,input[type=button],input[type=submit],[role=button]";
const captionOf = (action) => clean(dom.text(action) || action.value || action.getAttribute("aria-label") || "");
// The page's visible refusal of a code, if it shows one.
const refusal = () => dom.all(document, "[role=alert],[aria-live=assertive],.error,.error-message")
  .filter((element) => dom.visible(element) && /incorrect|invalid|expired|try again|does not match|wrong/i.test(clean(dom.text(element))))
  .map((element) => clean(dom.text(element))).join(" ").slice(0, 300);
// The entry's continuation: the one continuing action of the nearest container of the entry that holds one.
const continuation = () => {
  if (!entry.length) return null;
  for (let near = dom.parent(entry[0]); near; near = dom.parent(near)) {
    const actions = dom.all(near, ACTIONS).filter((action) => dom.visible(action) && !action.disabled
      && action.getAttribute("aria-disabled") !== "true" && CONTINUE_CAPTION.test(captionOf(action)));
    if (actions.length === 1) return actions[0];
    if (actions.length > 1) return null;
    if (near === document.body) break;
  }
  return null;
};

// Whether `box` holds the focus, in the document or inside the shadow root that draws it.
const focused = (box) => box.getRootNode().activeElement === box;
// Readies `box` for the driver's keys: focused, its text selected so that typing replaces it.
const ready = (box) => {
  box.focus();
  if (typeof box.select === "function") box.select();
  return { focused: focused(box), empty: box.value === "" };
};

if (operation === "inspect") {
  return { boxes: entry.length, error: refusal(), value: entry.map((box) => box.value).join(""),
    request: !entry.length && dom.codeRequestEntry(document) !== null };
}
if (operation === "focus-address" || operation === "read-address" || operation === "request") {
  const request = dom.codeRequestEntry(document);
  if (!request) return { found: false };
  if (operation === "focus-address") return { found: true, ...ready(request.email) };
  if (operation === "read-address") {
    // The page takes the keys in its own time: waits, a few seconds at most, until the box holds
    // `index` characters.
    const box = request.email;
    const value = await dom.untilPage(() => box.value, (now) => now.length >= Number(index), 3000);
    return { found: true, value };
  }
  request.action.click();
  // The page's answer: the code's entry drawn, or a refusal; up to `index` milliseconds.
  const look = () => ({ boxes: dom.oneTimeCodeEntry(document).length, error: refusal() });
  const seen = await dom.untilPage(look, (now) => now.boxes > 0 || now.error !== "", Math.max(0, Number(index) || 0));
  return { found: true, pressed: true, ...seen };
}
if (operation === "read") return { value: entry.map((box) => box.value).join("") };
if (operation === "typed") {
  const look = () => {
    const now = dom.oneTimeCodeEntry(document);
    return { boxes: now.length, error: refusal(), value: now.map((box) => box.value).join("") };
  };
  return await dom.untilPage(look, (seen) => seen.boxes === 0 || seen.value.length >= Number(index), 3000);
}
if (operation === "settled") {
  // After a code went in: waits on the page, up to `index` milliseconds, until it answers it (the
  // entry gone, a refusal shown, another address), and says what it shows then.
  const start = location.href;
  const look = () => ({ boxes: dom.oneTimeCodeEntry(document).length, error: refusal(), moved: location.href !== start });
  return await dom.untilPage(look, (seen) => seen.boxes === 0 || seen.error !== "" || seen.moved, Math.max(0, Number(index) || 0));
}
if (operation === "focus") {
  const box = entry[Number(index) || 0];
  if (!box) return { focused: false };
  return ready(box);
}
if (operation === "continue") {
  const action = continuation();
  if (!action) return { pressed: false };
  action.click();
  return { pressed: true };
}
throw new Error("Unsupported code entry operation.");
