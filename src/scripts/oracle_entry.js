// The identity step of Oracle Candidate Experience sites: "inspect" reports whether the page shows
// the e-mail entry, the one-time code entry or nothing to act on, and leaves a receipt of the very
// elements it found in window.__tavixOracleEntry; "email" enters the approved address (ticking the
// terms checkbox only when allowTerms) and "code" the code, each only for the latest inspection
// while the page still shows its address, then clicks the one Continue button. Refusals that need
// the user answer false; a changed page throws. A refusal still on the page when a code goes in is
// left out of the next inspections' error: it is not the site's answer to that code. Arguments: operation, observationID, expectedURL,
// email, allowTerms, code. Runs after the DOM library, as the body of an async function.
/* global operation, observationID, expectedURL, email, allowTerms, code */
const ORACLE_DOMAIN = "oraclecloud.com";
const APPLY_ROUTE = /\/CandidateExperience\/.+\/job\/[^/]+\/apply(?:\/|$)/;
const POSTING_ROUTE = /^\/hcmUI\/CandidateExperience\/[A-Za-z-]+\/sites\/[A-Za-z0-9_-]+\/job\/[0-9]+\/?$/;
const NEXT_CAPTION = /^(?:next|continue|send (?:me )?(?:(?:a|the|my) )?(?:(?:verification|security|one.time) )?code|get (?:a |the )?code)\s*[›»▶→]?$/i;
const CONTINUE_CAPTION = /^(?:next|continue|verify(?: (?:code|email))?|confirm(?: code)?|submit code)\s*[›»▶→]?$/i;
const ACTIONS = "button,input[type=button],input[type=submit],[role=button]";
const CHANGED = "The verification page changed. Please retry.";
const CONTROLS_CHANGED = "The email-entry controls changed. Please retry.";
const op = typeof operation === "undefined" ? "" : operation;

const { clean, sleep } = dom;
const path = location.pathname;
const onApplyRoute = APPLY_ROUTE.test(path);
const onPostingRoute = POSTING_ROUTE.test(path);
const supported =
  location.protocol === "https:" &&
  String(location.hostname || "").toLowerCase().endsWith(`.${ORACLE_DOMAIN}`) &&
  (onApplyRoute || onPostingRoute);
const hiddenOrDisabled = "[hidden],[inert],[aria-hidden=true],[aria-disabled=true],fieldset[disabled]";
const strictlyVisible = (element) =>
  !!element &&
  element.isConnected &&
  !dom.closest(element, hiddenOrDisabled) &&
  (dom.visible(element) || dom.labels(element).some((label) => dom.visible(label))) &&
  !element.disabled &&
  element.getAttribute("aria-disabled") !== "true";
const labelOf = (element) => {
  const candidates = [
    () => dom.labelledBy(element),
    () => element.getAttribute("aria-label"),
    () => dom.labels(element).map((label) => dom.text(label)).join(" "),
    () => element.getAttribute("placeholder"),
    () => dom.text(element),
    () => (element.localName === "input" && ["button", "submit"].includes(element.type) ? element.value : ""),
    () => element.getAttribute("name"),
  ];
  for (const candidate of candidates) {
    const text = clean(candidate());
    if (text) return text;
  }
  return "";
};
// The words the page shows (never the text of its scripts).
const bodyText = () => clean(document.body ? document.body.innerText : "");
const humanCheck = () => /verify (?:that )?you are human|security check|complete the captcha/i.test(bodyText());
const { formOf } = dom;
// A field for the e-mailed code: a box of a one-time code by the library's rule, or, where the page
// speaks of a code, one Oracle names only by its field name ("code", "pin").
const CODE_WORDS = /enter (?:the |your )?(?:(?:verification|security|one.time|confirmation) )?code|verification code|check your (?:email|inbox)|verify your email/i;
const isCodeField = (input, pageSpeaksOfCode) =>
  dom.oneTimeCodeBox(input, pageSpeaksOfCode) || (pageSpeaksOfCode && /^code$|^pin$/i.test(labelOf(input)));
// A field for the e-mail address (never a code's).
const isEmailField = (input) =>
  input.getAttribute("autocomplete") !== "one-time-code" &&
  (input.type === "email" || input.getAttribute("autocomplete") === "email" || /\be-?mail(?: address)?\b/i.test(labelOf(input))) &&
  !/\bcode\b/i.test(labelOf(input));
// Words by which a page says that it sent the code: only then is a code asked for on a page that also
// shows the address.
const CODE_SENT = /\bwe(?:'ve| have)? (?:just )?(?:sent|e-?mailed)\b|\b(?:has|have) been sent\b|\bwas sent\b|\bcheck your (?:email|inbox)\b|\benter the (?:\d-digit )?(?:(?:verification|security|one.time|confirmation) )?code (?:we|that)\b/i;

// The e-mail entry: {email, terms, button, form, owner, heading}, or null. The step may sit on any
// apply route or the posting, under any heading (the one that names the e-mail is kept, else none), and
// may draw the code's field before the code was asked for: that field is no other question.
const emailEntry = () => {
  if (!supported || !(onPostingRoute || onApplyRoute) || humanCheck()) return null;
  const inputs = dom.all(document, "input").filter(strictlyVisible);
  const speaksOfCode = CODE_WORDS.test(bodyText());
  const codeFields = inputs.filter((input) => !isEmailField(input) && isCodeField(input, speaksOfCode));
  const emails = inputs.filter((input) => isEmailField(input) && !codeFields.includes(input));
  const terms = inputs.filter((input) => input.type === "checkbox" &&
    /^i (?:have read and )?(?:agree|accept) (?:with|to)? ?(?:the )?terms (?:and|&) conditions\s*\*?$/i.test(labelOf(input)));
  const actions = dom.all(document, ACTIONS).filter(strictlyVisible);
  const buttons = actions.filter((action) => NEXT_CAPTION.test(labelOf(action)));
  if (emails.length !== 1 || emails[0].readOnly || terms.length > 1) return null;
  if (onPostingRoute && terms.length !== 1) return null;
  if (buttons.length !== 1 || inputs.some((input) => input.type === "password")) return null;
  if (actions.some((action) => /^(?:submit(?: (?:the |my )?application)?|finish(?: (?:and |& )submit| application)?)\s*[.!]*$/i.test(labelOf(action)))) {
    return null;
  }
  const headings = dom.all(document, "h1,h2,h3,[role=heading]").filter((element) => dom.visible(element));
  const heading = headings.find((element) => /\be-?mail\b/i.test(clean(dom.text(element)))) || null;
  const [email] = emails;
  const [button] = buttons;
  const checkbox = terms[0] || null;
  const parts = [heading, email, checkbox, button].filter(Boolean);
  const form = formOf(email);
  let owner = null;
  if (form) {
    if (formOf(button) !== form || (checkbox && formOf(checkbox) !== form)) return null;
    if (dom.all(document, "form").filter((element) => dom.visible(element)).length !== 1) return null;
    owner = form;
  } else {
    if (!checkbox || formOf(checkbox) || formOf(button)) return null;
    if (dom.all(document, "form").some((element) => dom.visible(element))) return null;
    for (let node = dom.parent(email); node && node !== document.body && node !== document.documentElement; node = dom.parent(node)) {
      if (parts.every((element) => dom.contains(node, element))) {
        owner = node;
        break;
      }
    }
    if (!owner || !dom.visible(owner) || dom.closest(owner, "[hidden],[inert],[aria-hidden=true],[aria-disabled=true]")) return null;
    const landmark = "header,nav,footer,aside,[role=banner],[role=navigation],[role=contentinfo],[role=search]";
    if (owner.matches(landmark)) return null;
    const between = `form,[role=form],[role=dialog],section,article,${landmark}`;
    for (const element of parts) {
      for (let node = dom.parent(element); node && node !== owner; node = dom.parent(node)) {
        if (node.nodeType === 1 && node.matches(between)) return null;
      }
    }
    const fields = dom.all(owner, "input,select,textarea,[role=combobox],[role=checkbox],[role=radio]").filter(strictlyVisible);
    if (fields.some((field) => field !== email && field !== checkbox && !codeFields.includes(field))) return null;
    const ownerActions = dom.all(owner, ACTIONS).filter(strictlyVisible);
    if (ownerActions.length !== 1 || ownerActions[0] !== button) return null;
  }
  const others = dom.all(document, "input,select,textarea,[aria-required=true]")
    .filter((element) => element !== email && element !== checkbox && !codeFields.includes(element) && strictlyVisible(element));
  if (others.some((element) => dom.required(element))) return null;
  // Away from its own route, the step is a page that asks for nothing else.
  if (onApplyRoute && !/\/apply\/email\/?$/.test(path) && others.some((element) => element.type !== "hidden")) return null;
  return { email, terms: checkbox, button, form, owner, heading };
};

const sameEntry = (receipt) => {
  if (location.href !== receipt.url || window.__tavixOracleEntry !== receipt) return false;
  const entry = emailEntry();
  if (!entry) return false;
  return ["email", "terms", "button", "form", "owner", "heading"].every((key) => (entry[key] || null) === (receipt[key] || null));
};

const setValue = (element, value) => {
  const prototype = Object.getPrototypeOf(element);
  const setter = Object.getOwnPropertyDescriptor(prototype, "value")?.set;
  if (setter) setter.call(element, value);
  else element.value = value;
  element.dispatchEvent(new Event("input", { bubbles: true }));
  element.dispatchEvent(new Event("change", { bubbles: true }));
};
// The page's visible refusals, and the text nodes that hold their words: a refusal the site shows
// again writes its words anew, even when they are the same words.
const errorElements = () => dom
  .all(document, "[role=alert],[aria-live=assertive],.error-message,.validation-error")
  .filter((element) => dom.visible(element) && /incorrect|invalid|expired|try again/i.test(clean(dom.text(element))));
const textNodes = (element) => {
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  return nodes;
};

if (op === "inspect") {
  if (!supported) {
    delete window.__tavixOracleEntry;
    return { id: "", url: location.href, stage: "none", error: "" };
  }
  const id = crypto.randomUUID ? crypto.randomUUID() : `${Date.now()}-${Math.random()}`;
  const text = bodyText();
  // An error the page still showed when the last code went in is no answer to that code.
  const stale = window.__tavixOracleStaleErrors;
  const error = errorElements()
    .filter((element) => !stale || textNodes(element).some((node) => !stale.has(node)))
    .map((element) => clean(dom.text(element)))
    .join(" ")
    .slice(0, 300);
  const receipt = { id, url: location.href, stage: "none", email: null, terms: null, button: null, codes: [],
                    form: null, owner: null, heading: null };
  if (!humanCheck()) {
    const inputs = dom.all(document, "input").filter(strictlyVisible);
    const speaksOfCode = CODE_WORDS.test(text);
    // A code asked in a modal dialog over the e-mail step is entered and confirmed there: the step's
    // own Next behind it is not the code's.
    const layer = dom.openModalDialog();
    const inLayer = (element) => !layer || dom.contains(layer, element);
    const codes = inputs.filter((input) => !isEmailField(input) && isCodeField(input, speaksOfCode) && inLayer(input));
    // A page that also shows the address asks for the code only once the address is in and the page
    // says the code was sent; before that, the address goes first.
    const addresses = inputs.filter((input) => isEmailField(input) && !codes.includes(input));
    const asksForCode = addresses.length === 0 || (addresses.every((input) => input.value.trim() !== "") && CODE_SENT.test(text));
    const candidates = dom.all(document, ACTIONS)
      .filter((action) => dom.visible(action) && inLayer(action) && CONTINUE_CAPTION.test(labelOf(action)));
    receipt.codes = codes;
    if (onApplyRoute && asksForCode && codes.length >= 1 && codes.length <= 10 && candidates.length === 1 &&
        !inputs.some((input) => input.type === "password")) {
      receipt.stage = "code";
      receipt.button = candidates[0];
    } else {
      const entry = emailEntry();
      if (entry) Object.assign(receipt, entry, { stage: "email" });
    }
  }
  window.__tavixOracleEntry = receipt;
  const terms = receipt.stage === "email" && receipt.terms && !receipt.terms.checked ? labelOf(receipt.terms).replace(/\s*\*$/, "") : "";
  return { id, url: receipt.url, stage: receipt.stage, error, terms };
}

const receipt = window.__tavixOracleEntry;
if (!supported || !receipt || receipt.id !== observationID || receipt.url !== expectedURL ||
    location.href !== expectedURL || !receipt.button || !receipt.button.isConnected) {
  throw new Error(CHANGED);
}
if (op === "email") {
  if (receipt.stage !== "email" || !sameEntry(receipt) || !email || !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) {
    throw new Error("An approved email is required.");
  }
  if (receipt.email.value !== email) setValue(receipt.email, email);
  if (!sameEntry(receipt)) throw new Error(CONTROLS_CHANGED);
  if (!receipt.email.checkValidity()) return false;
  if (receipt.terms && !receipt.terms.checked) {
    if (allowTerms !== true) return false;
    receipt.terms.click();
    if (!sameEntry(receipt)) throw new Error(CONTROLS_CHANGED);
    await sleep(100);
    if (!sameEntry(receipt)) throw new Error(CONTROLS_CHANGED);
    if (!receipt.terms.checked) return false;
  }
} else if (op === "code") {
  const value = String(code ?? "");
  if (receipt.stage !== "code" || !/^[0-9]{4,10}$/.test(value) || receipt.codes.some((field) => !field.isConnected)) {
    throw new Error("The verification code field changed.");
  }
  if (receipt.codes.length === 1) {
    setValue(receipt.codes[0], value);
  } else {
    if (receipt.codes.length !== value.length) throw new Error("The verification code length does not match.");
    receipt.codes.forEach((field, index) => setValue(field, value[index]));
  }
  await sleep(100);
} else {
  throw new Error("Unsupported email verification action.");
}
if (location.href !== expectedURL) return op === "code";
if (op === "email" && !sameEntry(receipt)) throw new Error(CONTROLS_CHANGED);
const button = receipt.button;
if (!button.isConnected || button.disabled || button.getAttribute("aria-disabled") === "true") return false;
if (!CONTINUE_CAPTION.test(labelOf(button))) throw new Error("This is not a verification Continue button.");
if (op === "code") {
  // The refusal of an earlier code stays on the page until the site answers this one.
  const stale = new WeakSet();
  for (const element of errorElements()) textNodes(element).forEach((node) => stale.add(node));
  window.__tavixOracleStaleErrors = stale;
}
button.click();
return true;
