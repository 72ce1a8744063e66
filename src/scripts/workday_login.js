// Reads an employer's Workday account page into one state (sign-in form, account creation,
// e-mail verification notice, challenge, error, application already open …) and, on a later call,
// fills and submits exactly the form it reported. Any change of page, element or consent text
// ends an acting call with an error, so a different form is never filled.
// Arguments: operation, allowedOrigin, expectedURL, observationID, username, password, approvedAgreements.
/* global operation, allowedOrigin, expectedURL, observationID, username, password,
   approvedAgreements */
__APPLICATION_DOM__
const loginOperation = typeof operation === 'string' ? operation : 'inspect';
const loginOrigin = typeof allowedOrigin === 'string' ? allowedOrigin : '';
const loginExpectedURL = typeof expectedURL === 'string' ? expectedURL : '';
const loginObservationID = typeof observationID === 'string' ? observationID : '';
const loginUsername = typeof username === 'string' ? username : '';
const loginPassword = typeof password === 'string' ? password : '';
const loginApproved = typeof approvedAgreements !== 'undefined' && Array.isArray(approvedAgreements) ? approvedAgreements : [];

const { clean, sleep } = dom;
const usable = (element) => dom.visible(element) && dom.enabled(element);
const controlText = (element) => clean(element.getAttribute('aria-label') || dom.text(element));
const shownText = (element) => clean(element ? element.innerText : '');
const result = (state, extra = {}) => ({
  state,
  id: '',
  url: location.href,
  username: '',
  canCreateAccount: false,
  canSignIn: false,
  agreements: [],
  passwordRequirements: '',
  applicationReady: false,
  ...extra,
});
const formChanged = () => new Error('The Workday account form changed.');
const sameList = (a, b) => Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((item, i) => item === b[i]);
const centre = (element) => {
  const rect = element.getBoundingClientRect();
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
};
// A control drawn under a transparent layer that takes its clicks (as Workday draws its buttons under
// a "click_filter") is one control with it; a person's click lands on the layer, so it is what is
// activated (the library's press rule).
const activated = (control) => dom.pressTaker(control);
const hitsElement = (element, point) => {
  if (point.x < 0 || point.y < 0 || point.x > innerWidth || point.y > innerHeight) return false;
  return dom.pressReaches(element, dom.elementAtPoint(point.x, point.y));
};

// 1. The site.
if (location.origin !== loginOrigin) throw new Error('The Workday account site changed.');

// 2. Dialog, passwords and page text.
const visiblePasswords = (scope) => dom.all(scope, 'input[type=password]').filter((input) => dom.visible(input));
const dialogs = dom.all(document, '[role=dialog],[aria-modal=true]').filter((element) =>
  dom.visible(element) && visiblePasswords(element).length > 0);
const activeDialog = dialogs.length ? dialogs[dialogs.length - 1] : null;
const passwords = visiblePasswords(activeDialog || document);
const pageText = shownText(activeDialog || document.body);
const scopeRoot = activeDialog || document;

// 3. Challenge. A posting's warning never to share one-time codes is no challenge.
const applyButton = dom.all(document, 'button,[role=button],a').some((element) =>
  usable(element) && /^apply(?: now| for (?:this )?job)?$/i.test(controlText(element)));
const accountText = applyButton && !activeDialog && passwords.length === 0 ? '' : pageText;
const fieldLabelText = (element) => dom.labels(element).map((item) => dom.text(item)).join(' ');
const challengeFrame = dom.all(document, 'iframe').some((frame) => dom.visible(frame)
  && /captcha|recaptcha|hcaptcha|turnstile/i.test(`${frame.getAttribute('title') || ''} ${frame.getAttribute('src') || ''}`));
const challengeInput = dom.all(document, 'input').some((input) => dom.visible(input)
  && (input.getAttribute('autocomplete') === 'one-time-code'
    || [input.getAttribute('aria-label'), input.getAttribute('name'), input.id, fieldLabelText(input)]
      .some((text) => /verification code|security code|one.time (?:code|password)/i.test(text || ''))));
if (challengeFrame || challengeInput || /verify (?:that )?you are human|cloudflare ray id/i.test(pageText)
  || /captcha|verification code|security code|one.time (?:code|password)|authenticator|multi.factor/i.test(accountText)) {
  return result('challenge');
}

// 4. The notice that the account's e-mail must be verified (the password form can stay under it).
const emailFields = dom.all(scopeRoot, 'input').filter((input) => {
  const type = String(input.type || '').toLowerCase();
  if (!dom.visible(input) || (type !== 'email' && type !== 'text')) return false;
  return [type, input.getAttribute('aria-label'), input.getAttribute('name'), input.id, fieldLabelText(input)]
    .some((text) => /email/i.test(text || ''));
});
const noticeUsername = emailFields.length === 1 ? String(emailFields[0].value || '').trim() : '';
// Read by its meaning in any wording: an e-mail (a message, a link) was sent and the account is to
// be verified (confirmed, activated) — in either order, within a notice's length — or the account
// is said not to be verified yet.
const sentWords = String.raw`(?<!\bbe\s)\b(?:sent|e-?mailed|delivered)\b`;  // not "will be sent"
const askedWords = String.raw`\b(?:verify|verification|confirm|confirmation|activate|activation)\b`;
const sentAndAsked = new RegExp(`${sentWords}[\\s\\S]{0,200}?${askedWords}|${askedWords}[\\s\\S]{0,200}?${sentWords}`, 'i');
const mailWords = /\b(?:e-?mails?|inbox|links?|messages?)\b/i;
// The account said not to be verified (active, confirmed) yet, in the notice's own words ("Your
// account for … has been created, but it is not active yet"), or a link in the message to follow to
// verify it ("Open the link in the message from … to activate it").
const notYetActive = /\baccount\b[\s\S]{0,120}?\b(?:has not been|is not|isn't|was not|not yet)\s+(?:yet\s+)?(?:verified|activated|confirmed|active)\b/i;
const linkToFollow = new RegExp(String.raw`\b(?:open|click|follow|select|use)\s+(?:on\s+)?the\s+link\s+(?:in|from)\s+(?:the|your|our|this)\s+(?:e-?mail|message)\b[\s\S]{0,100}?` + askedWords, 'i');
const verificationNotice = (text) => {
  if (notYetActive.test(text) || linkToFollow.test(text) || /verify your account before you sign in/i.test(text)) return true;
  const found = sentAndAsked.exec(text);
  if (!found) return false;
  return mailWords.test(text.slice(Math.max(0, found.index - 100), found.index + found[0].length + 100));
};
if (verificationNotice(accountText)) {
  if (loginOperation !== 'resend-verification') return result('verification', { username: noticeUsername });
  if (location.href !== loginExpectedURL || !loginUsername) throw new Error('The Workday verification page changed.');
  const named = dom.all(scopeRoot, 'button,[role=button]').filter((element) =>
    usable(element) && /^resend (?:account |email )?verification(?: email)?$/i.test(controlText(element)));
  const resend = named.filter((element) => !named.some((control) => dom.pressLayerOf(element, control)));
  if (emailFields.length !== 1 || noticeUsername.toLowerCase() !== loginUsername.toLowerCase() || resend.length !== 1) {
    return result('verification', { username: noticeUsername });
  }
  const button = activated(resend[0]);
  button.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
  await sleep(80);
  if (location.href !== loginExpectedURL || !button.isConnected) throw new Error('The Workday verification page changed.');
  const point = centre(button);
  if (!hitsElement(button, point)) return result('verification', { username: noticeUsername });
  return result('native-ready', { username: noticeUsername, x: point.x, y: point.y });
}

// A resend is asked only of the notice: a page that no longer shows it has nothing to resend.
if (loginOperation === 'resend-verification') return result('none');

// 5. No password on the page.
if (passwords.length === 0) {
  const emailChoices = dom.all(scopeRoot, 'button,[role=button],a').filter((element) =>
    usable(element) && /^sign in with email$/i.test(clean(dom.text(element) || element.getAttribute('aria-label'))));
  if (emailChoices.length === 1) {
    if (loginOperation !== 'open-email') return result('email-choice');
    if (location.href !== loginExpectedURL) throw new Error('The Workday account page changed.');
    emailChoices[0].click();
    return result('opening');
  }
  if (/something went wrong/i.test(pageText) && /error code:\s*VPS\|/i.test(pageText)) {
    const accountMenu = loginUsername && dom.all(document, '[aria-haspopup]').some((element) =>
      dom.visible(element) && controlText(element).toLowerCase() === loginUsername.toLowerCase());
    return result(accountMenu ? 'authenticated-error' : 'page-error');
  }
  if (/check (?:your )?(?:email|inbox)|(?:verify|confirm|activate) your (?:email|account)|verification (?:email|link)|activation link/i.test(accountText)) {
    return result('verification', { username: noticeUsername });
  }
  const chrome = 'header,nav,[role=banner],[role=navigation],[role=search]';
  const ordinaryField = dom.all(document, 'input,textarea,select').some((element) => {
    if (!dom.visible(element) || element.disabled) return false;
    // A question of a form, of a Workday field container, or one its own visible label names (a
    // tenant's newer rendering draws its fields in containers of its own, each label naming its control).
    if (!(element.form || dom.closest(element, 'form') || dom.closest(element, '[data-automation-id^=formField]')
      || dom.labels(element).some((label) => dom.visible(label)))) return false;
    if (/^(?:hidden|password|search|submit|button)$/i.test(String(element.type || ''))) return false;
    if (dom.closest(element, chrome)) return false;
    return ![element.getAttribute('aria-label'), element.getAttribute('name'), element.id, fieldLabelText(element)]
      .some((text) => /robots only|enter website/i.test(text || ''));
  });
  // A step can open with nothing to fill yet: only its sections' Add buttons and the résumé upload.
  const sectionControl = (element) => element.getAttribute('data-automation-id') === 'add-button'
    || element.getAttribute('data-automation-id') === 'select-files'
    || /^(?:add(?: another)?|select files?)$/i.test(controlText(element));
  const pickerStep = /(?:^|\/)apply(?:\/|$)/i.test(location.pathname)
    && dom.all(document, 'h1,h2,h3,[role=heading]').some((element) => dom.visible(element)
      && /^(?:my information|my experience|application questions(?:\s+\d+\s+of\s+\d+)?|voluntary disclosures|self identify)$/i.test(clean(dom.text(element))))
    && dom.all(document, 'button,[role=button]').filter((element) => usable(element)
      && /^(?:save (?:and|&) continue|next|continue)$/i.test(controlText(element))).length === 1
    && (dom.all(document, 'button,[role=combobox],[role=radio],[role=checkbox]').some((element) =>
      usable(element) && !!dom.closest(element, '[data-automation-id^=formField]'))
      || dom.all(document, 'button,[role=button]').some((element) => usable(element) && sectionControl(element)));
  const applicationReady = ordinaryField || pickerStep;
  const loading = pageText.length < 10 || dom.all(document, '[role=progressbar]').some((element) => dom.visible(element));
  return result(loading ? 'pending' : 'none', { applicationReady });
}

// 6. The password form.
const secret = passwords[0];
const root = secret.form || activeDialog || dom.closest(secret, '[role=dialog],[role=form],main,[role=main]') || document;
const signInFieldLabel = (element) => {
  for (const candidate of [dom.labelledBy(element), element.getAttribute('aria-label'), fieldLabelText(element),
    element.getAttribute('name'), element.id]) {
    const text = clean(candidate);
    if (text) return text;
  }
  return '';
};
// The controls of a name: a layer over one of them is that control, not another (the library's press layer).
const choices = (scope, pattern) => {
  const found = dom.all(scope, 'a,button,input[type=submit],[role=button]').filter((element) =>
    dom.visible(element) && element.getAttribute('aria-hidden') !== 'true' && !element.disabled
    && element.getAttribute('aria-disabled') !== 'true'
    && pattern.test(clean(dom.text(element) || element.value || element.getAttribute('aria-label'))));
  return found.filter((element) => !found.some((control) => dom.pressLayerOf(element, control)));
};
const createPattern = /^create\s*(?:an?\s*)?account$/i;
const signInPattern = /^sign\s*in$|^log\s*in$/i;
const createChoices = choices(root, createPattern);
let signInChoices = choices(root, signInPattern);
if (passwords.length === 1 && (signInChoices.length === 0 || !secret.form)) {
  const headings = dom.all(document, 'h1,h2,h3,h4,[role=heading]').filter((element) =>
    dom.visible(element) && /^(?:sign in|log in)$/i.test(clean(dom.text(element))));
  const submits = choices(root, /^submit$/i);
  if (headings.length === 1 && submits.length === 1) signInChoices = submits;
}
const creating = passwords.length === 2 && createChoices.length === 1;
const signingIn = passwords.length === 1 && signInChoices.length === 1;

// The control that switches between signing in and creating an account.
const choiceForm = (element) => element.form || dom.closest(element, 'form');
const eligible = (element) => {
  const form = choiceForm(element);
  const submitButton = (element.tagName === 'INPUT' && String(element.type).toLowerCase() === 'submit')
    || (element.tagName === 'BUTTON' && String(element.type).toLowerCase() === 'submit');
  if (submitButton && form) return false;
  return !(form && secret.form && form !== secret.form);
};
const outsideChrome = (element) => !dom.closest(element, 'header,nav,[role=banner],[role=navigation]');
const switchPattern = creating ? signInPattern : createPattern;
const wider = activeDialog || dom.closest(secret, '[role=dialog]') || (root !== document ? dom.parent(root) : null) || document;
let switchFound = choices(root, switchPattern).filter((element) => eligible(element) && outsideChrome(element));
if (!switchFound.length) switchFound = choices(wider, switchPattern).filter((element) => eligible(element) && outsideChrome(element));
if (!switchFound.length) switchFound = choices(wider, switchPattern).filter(eligible);
if (!switchFound.length && creating) switchFound = choices(document, switchPattern).filter(eligible);
const switchButton = switchFound.length === 1 ? switchFound[0] : null;

// The user-name field, the button and the consent boxes.
const usernameFields = dom.all(root, 'input').filter((input) => {
  const type = String(input.type || '').toLowerCase();
  return dom.visible(input) && !input.disabled && (type === 'email' || type === 'text')
    && (/email|user.?name/i.test(signInFieldLabel(input)) || /email|user.?name/i.test(input.getAttribute('autocomplete') || ''));
});
const usernameField = usernameFields.length === 1 ? usernameFields[0] : null;
const button = creating ? activated(createChoices[0]) : (signingIn ? activated(signInChoices[0]) : null);
const consentPattern = /terms|privacy|agree|consent|acknowledg|read|policy/i;
const contactPattern = /\b(?:may|can)\s+contact\s+me\s+about\s+(?:roles?|jobs?|positions?|applications?)\b/i;
const consentBoxes = creating ? dom.all(root, 'input[type=checkbox]').filter((box) => {
  if (box.disabled) return false;
  if (!dom.visible(box) && !dom.labels(box).some((item) => dom.visible(item))) return false;
  const text = signInFieldLabel(box);
  return consentPattern.test(text) || contactPattern.test(text);
}) : [];
const agreementLabels = consentBoxes.map(signInFieldLabel);

// The agreement context binds an approval to the notice, not only to a caption many employers share.
const noticeWords = /privacy|terms|conditions|policy|notice|ccpa|data protection/i;
const noticeLinks = dom.all(root, 'a').map((link) => [clean(dom.text(link)), link.getAttribute('href') || ''])
  .filter(([text, href]) => noticeWords.test(text) || noticeWords.test(href))
  .sort((a, b) => (JSON.stringify(a) < JSON.stringify(b) ? -1 : JSON.stringify(a) > JSON.stringify(b) ? 1 : 0));
const noticeTexts = [...new Set(dom.all(root, 'p,[data-automation-id*=legal],[data-automation-id*=privacy],[data-automation-id*=terms]')
  .filter((element) => dom.visible(element)).map((element) => clean(dom.text(element)))
  .filter((text) => noticeWords.test(text)))].sort();
const agreementContext = JSON.stringify([agreementLabels, noticeLinks, noticeTexts]);

const accounted = new Set([...passwords, ...usernameFields, ...consentBoxes]);
const unknownRequired = dom.all(root, 'input,select,textarea').some((element) =>
  !accounted.has(element) && dom.visible(element) && !element.disabled
  && (element.required === true || element.getAttribute('aria-required') === 'true')
  && !/robots only|do not enter if you.?re human/i.test(signInFieldLabel(element)));

// 7. Forms the script will not fill.
const readonlyField = passwords.some((input) => input.disabled || input.readOnly) || (!!usernameField && usernameField.readOnly);
const badAgreement = agreementLabels.some((text) => !text || text.length > 2000);
const otherInputs = dom.all(root, 'input[type=file],textarea').some((element) => dom.visible(element));
const unsupported = !(creating || signingIn) || usernameFields.length !== 1 || readonlyField || unknownRequired
  || badAgreement || otherInputs;

// 8–9. Errors and details. A refusal's words that were on the page when this page's latest
// credential went in are no answer to that credential: the site's answer writes its words anew,
// even when they are the same words.
const refusalPattern = /(?:incorrect|wrong) (?:email|password)|invalid (?:email|password|user.?name|credentials)|(?:email|password).{0,60}(?:incorrect|invalid)|account (?:(?:is|might be|may be) )?locked|sign.in failed|unable to sign in|account (?:already )?exists|email.{0,40}(?:already|in use)|password.{0,50}(?:must|required|match|characters)/i;
const refusalHolders = '[role=alert],[aria-live=assertive],[data-automation-id*=error],[data-automation-id*=Error]';
const textNodesOf = (scope) => {
  const walker = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  const nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  return nodes;
};
const answeredRefusals = window.__tavixWorkdayAnsweredRefusals instanceof WeakSet ? window.__tavixWorkdayAnsweredRefusals : null;
const refusalText = (scope) => {
  const element = scope === document ? document.body : scope;
  if (!answeredRefusals) return shownText(element);
  return clean(textNodesOf(element)
    .filter((node) => !answeredRefusals.has(node) && node.parentElement && dom.visible(node.parentElement))
    .map((node) => node.data)
    .join(' '));
};
// A form at work on its answer (a progress indicator, its own button switched off while it signs
// in, the button's caption then saying so: "Signing In…", "Creating Account…", "Please wait") is no
// form to judge yet.
const busyCaption = /^(?:(?:signing|logging)\s*in|creating\s*(?:an?\s*|your\s*)?account|please wait)\b/i;
const busy = dom.all(document, '[role=progressbar],[aria-busy=true]').some((element) => dom.visible(element))
  || (passwords.some((input) => input.value !== '') && dom.all(root, 'a,button,input[type=submit],[role=button]').some((element) => dom.visible(element)
    && (element.disabled || element.getAttribute('aria-disabled') === 'true')
    && [createPattern, signInPattern, busyCaption].some((pattern) => pattern.test(controlText(element)))));
let state;
let extra = {};
let extraRefusal = null;
if (unsupported && busy) {
  state = 'pending';
} else if (unsupported) {
  state = 'unsupported';
  extra.diagnostics = {
    onePassword: passwords.length === 1,
    hasTwoPasswords: passwords.length === 2,
    oneName: usernameFields.length === 1,
    oneSignIn: signInChoices.length === 1,
    noSignIn: signInChoices.length === 0,
    multipleSignIn: signInChoices.length > 1,
    oneCreate: createChoices.length === 1,
    noCreate: createChoices.length === 0,
    multipleCreate: createChoices.length > 1,
    hasSwitch: !!switchButton,
    unknownRequired,
    hasForm: !!secret.form,
    readonly: readonlyField,
  };
} else {
  const errorScope = activeDialog || (root !== document ? dom.parent(root) : null) || root;
  if (creating) {
    const failed = dom.all(errorScope, '[role=alert],[aria-invalid=true],[data-automation-id*=error],[data-automation-id*=Error]')
      .some((element) => dom.visible(element) && (clean(dom.text(element)) !== '' || element.getAttribute('aria-invalid') === 'true'));
    state = failed ? 'registration-error' : 'registration';
  } else {
    const text = refusalText(errorScope);
    const failed = refusalPattern.test(text);
    state = failed ? 'error' : 'credentials';
    // Only an error that says the e-mail or password is wrong refuses the credentials; any other
    // (a locked account, the site failing) says nothing about them.
    if (failed) {
      extraRefusal = /(?:incorrect|wrong) (?:email|password)|invalid (?:email|password|user.?name|credentials)|(?:email|password).{0,60}(?:incorrect|invalid)/i.test(text);
    }
  }
  extra = {
    canCreateAccount: !creating && !!switchButton,
    canSignIn: creating && !!switchButton,
    agreements: agreementLabels,
    agreementContext,
  };
  if (extraRefusal !== null) extra.credentialsRefused = extraRefusal;
  if (creating) {
    const requirements = dom.all(document, '[data-automation-id*=password],[data-automation-id*=Password]')
      .filter((element) => !element.matches('input,select,textarea') && dom.visible(element))
      .map((element) => clean(element.innerText));
    extra.passwordRequirements = clean(requirements.join(' ')).slice(0, 1500);
  }
}

// 10. Inspection: the same unchanged form keeps its observation identifier.
const previous = window.__tavixWorkdayLogin;
if (loginOperation === 'inspect') {
  const unchanged = !!previous && previous.url === location.href && previous.secret === secret
    && previous.name === usernameField && previous.button === button && sameList(previous.passwords, passwords)
    && previous.switchButton === switchButton && sameList(previous.agreements, consentBoxes)
    && JSON.stringify(previous.agreementLabels) === JSON.stringify(agreementLabels);
  const id = unchanged ? previous.id : `${Date.now()}-${Math.random()}`;
  window.__tavixWorkdayLogin = {
    id,
    url: location.href,
    secret,
    name: usernameField,
    button,
    form: secret.form || null,
    passwords,
    switchButton,
    agreements: consentBoxes,
    agreementLabels,
    creating,
  };
  return result(state, { ...extra, id, username: usernameField ? String(usernameField.value || '') : '' });
}

// 11. Every acting call names the observation it acts on.
const record = previous;
if (!record || location.href !== loginExpectedURL || record.url !== location.href || record.id !== loginObservationID
  || record.secret !== secret || record.name !== usernameField || record.button !== button || record.creating !== creating
  || !sameList(record.passwords, passwords) || !sameList(record.agreements, consentBoxes)
  || JSON.stringify(record.agreementLabels) !== JSON.stringify(agreementLabels)) {
  throw formChanged();
}

// 12. Switching between signing in and creating an account.
if (loginOperation === 'switch-mode') {
  if (!switchButton || record.switchButton !== switchButton || !switchButton.isConnected) {
    throw new Error('The Workday account option changed.');
  }
  delete window.__tavixWorkdayLogin;
  activated(switchButton).click();
  return result('opening');
}

// 13. The operation must fit the form, and the user must have approved exactly these agreements.
const fits = creating ? loginOperation === 'create-account'
  : (loginOperation === 'submit' || loginOperation === 'prepare-native-submit');
const present = (element) => !!element && element.isConnected && dom.visible(element);
const consentUsable = (box) => box.isConnected && !box.disabled
  && (dom.visible(box) || dom.labels(box).some((item) => dom.visible(item)));
if (unsupported || !fits || !loginUsername.trim() || !loginPassword || !passwords.every(present) || !present(usernameField)
  || !present(button) || !consentBoxes.every(consentUsable)
  || (creating && JSON.stringify(loginApproved) !== JSON.stringify(agreementLabels))) {
  throw formChanged();
}

// 14. Fill through the native value setter so that the page's framework sees a real change.
const setValue = (input, value) => {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
  if (setter) setter.call(input, value);
  else input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
  input.dispatchEvent(new Event('change', { bubbles: true, composed: true }));
};
const startURL = location.href;
setValue(usernameField, loginUsername);
for (const input of passwords) setValue(input, loginPassword);
secret.blur();
await sleep(80);
if (location.href !== startURL || !usernameField.isConnected || !button.isConnected || !passwords.every((input) => input.isConnected)
  || usernameField.value !== loginUsername || passwords.some((input) => input.value !== loginPassword)) {
  throw formChanged();
}

// 15. Consent: only the boxes the user approved are touched.
const unchecked = consentBoxes.filter((box) => !box.checked);
for (const box of unchecked) {
  const visibleLabel = dom.labels(box).find((item) => dom.visible(item));
  (visibleLabel || box).click();
}
if (unchecked.length) {
  await sleep(80);
  if (consentBoxes.some((box) => !box.isConnected || !box.checked)) {
    throw new Error('The Workday consent checkbox did not stay selected.');
  }
}

// The refusals on the page now are answered by this credential going in (see 8–9).
if (!creating) {
  const answered = new WeakSet();
  for (const holder of dom.all(document, refusalHolders)) textNodesOf(holder).forEach((node) => answered.add(node));
  for (const node of textNodesOf(document.body)) {
    if (refusalPattern.test(clean(node.data))) answered.add(node);
  }
  window.__tavixWorkdayAnsweredRefusals = answered;
}

// 16. A native click by the application.
if (loginOperation === 'prepare-native-submit') {
  const secretValue = secret.value;
  button.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
  await sleep(80);
  if (location.href !== startURL || !button.isConnected || usernameField.value !== loginUsername || secret.value !== secretValue) {
    throw formChanged();
  }
  const point = centre(button);
  if (!hitsElement(button, point)) throw new Error('The Workday sign-in button is covered or unavailable.');
  setTimeout(() => {
    if (window.__tavixWorkdayLogin === record) delete window.__tavixWorkdayLogin;
  }, 30000);
  const diagnostics = {
    enter: false, enterTrusted: false, enterPrevented: false, click: false, clickTrusted: false,
    submit: false, submitPrevented: false, hasForm: !!secret.form, focused: false, spaceHandled: false,
  };
  window.__tavixAuthDiagnostics = diagnostics;
  // The button's click from a Space press comes with the key's release, after the listeners here.
  const onKeyUp = (event) => {
    if (event.key !== ' ' && event.code !== 'Space') return;
    document.removeEventListener('keyup', onKeyUp, true);
    diagnostics.spaceHandled = true;
  };
  document.addEventListener('keyup', onKeyUp, true);
  const onKey = (event) => {
    if (event.key !== ' ' && event.code !== 'Space') return;
    button.removeEventListener('keydown', onKey);
    diagnostics.enter = true;
    diagnostics.enterTrusted = event.isTrusted === true;
    setTimeout(() => { diagnostics.enterPrevented = event.defaultPrevented; }, 0);
  };
  button.addEventListener('keydown', onKey);
  button.addEventListener('click', (event) => {
    diagnostics.click = true;
    diagnostics.clickTrusted = event.isTrusted === true;
  }, { once: true });
  if (secret.form) {
    secret.form.addEventListener('submit', (event) => {
      diagnostics.submit = true;
      setTimeout(() => { diagnostics.submitPrevented = event.defaultPrevented; }, 0);
    }, { once: true });
  }
  button.focus({ preventScroll: true });
  const focused = document.activeElement === button;
  diagnostics.focused = focused;
  const now = centre(button);
  return result('native-ready', { x: now.x, y: now.y, focused });
}

// 17. Activate the button by script.
const point = centre(button);
const base = { bubbles: true, cancelable: true, composed: true, button: 0, clientX: point.x, clientY: point.y };
if (typeof PointerEvent === 'function') {
  button.dispatchEvent(new PointerEvent('pointerdown', { ...base, pointerId: 1, pointerType: 'mouse', isPrimary: true, buttons: 1 }));
}
button.dispatchEvent(new MouseEvent('mousedown', { ...base, buttons: 1 }));
if (typeof PointerEvent === 'function') {
  button.dispatchEvent(new PointerEvent('pointerup', { ...base, pointerId: 1, pointerType: 'mouse', isPrimary: true, buttons: 0 }));
}
button.dispatchEvent(new MouseEvent('mouseup', { ...base, buttons: 0 }));
button.click();
setTimeout(() => {
  if (window.__tavixWorkdayLogin === record) delete window.__tavixWorkdayLogin;
}, 1500);
return result('attempted');
