// Puts the prepared résumé into the page's résumé input (or opens the page's file chooser), proves
// byte for byte that the page holds exactly that file, and keeps the receipt
// window.__vornApplyUploadedResume = {name, hash}. Runs after the DOM library.
// Arguments, all optional: resumeBase64, resumeFilename, verifiedResumeReceipt, chosenUploadID,
// chosenUploadLabel. Returns true when the résumé is in place.
/* global resumeBase64, resumeFilename, verifiedResumeReceipt, chosenUploadID, chosenUploadLabel */
const uploadBase64 = typeof resumeBase64 === 'string' && resumeBase64 ? resumeBase64 : null;
const uploadName = typeof resumeFilename === 'string' && resumeFilename ? resumeFilename : null;
const lastingReceipt = typeof verifiedResumeReceipt !== 'undefined' && verifiedResumeReceipt
  && typeof verifiedResumeReceipt === 'object' ? verifiedResumeReceipt : null;
const choiceID = typeof chosenUploadID === 'string' && chosenUploadID ? chosenUploadID : null;
const choiceLabel = typeof chosenUploadLabel === 'string' && chosenUploadLabel ? chosenUploadLabel : null;

window.__vornApplyLastUploadReused = false;
window.__vornApplyUploadBlockedReason = '';

const workdayHost = /(?:^|\.)(?:myworkdayjobs\.com|myworkdaysite\.com)$/i.test(location.hostname);
const hasSubtle = typeof crypto !== 'undefined' && !!crypto.subtle;
const { sleep } = dom;
const { hex, sha256 } = dom;
const deleteReceipt = () => { delete window.__vornApplyUploadedResume; };
const setReceipt = (name, hash) => { window.__vornApplyUploadedResume = { name, hash }; };

const candidateText = (input) => {
  let context = '';
  let node = dom.parent(input);
  for (let level = 0; node && level < 4; level += 1) {
    if (node === document.body || node.tagName === 'FORM') break;
    const fileInputs = dom.all(node, 'input[type="file"]');
    if (fileInputs.length > 1) break;
    if (fileInputs.length === 1) context = String(node.textContent || '').slice(0, 1000);
    node = dom.parent(node);
  }
  const parts = [
    Array.from(input.labels || []).map((label) => label.textContent || '').join(' '),
    input.getAttribute('aria-label') || '',
    input.getAttribute('name') || '',
    input.id || '',
    context,
  ].filter((part) => part);
  return parts.join(' ').slice(0, 1200);
};

// 2–3. The target input.
const inputs = dom.all(document, 'input[type="file"]').filter((input) => dom.uploadControlActive(input));
let target = dom.resumeUploadTarget(inputs);
if (choiceID) {
  const chosen = dom.all(document, 'input[type="file"]').filter((input) =>
    input.getAttribute('data-vorn-apply-upload-choice') === choiceID);
  target = chosen.length === 1 ? chosen[0] : null;
  if (target && dom.excludedResumeUploadLabel(dom.uploadLabel(target))) target = null;
  if (target && choiceLabel && candidateText(target) !== choiceLabel) target = null;
}
if (!target) return false;

// 4. Whether the uploader around an input shows the file as taken.
const ownTextShows = (element, name) => Array.from(element.childNodes).some((node) =>
  node.nodeType === Node.TEXT_NODE && node.textContent.includes(name)
  && !/successfully deleted|removed/i.test(node.textContent) && dom.visibleText(node));
const scopeShowsName = (scope, name) => [scope, ...dom.all(scope, '*')].some((element) =>
  dom.visible(element) && ownTextShows(element, name));
const feedbackShows = (input, name) => {
  let scope = dom.parent(input);
  for (let level = 0; scope && level < 8; level += 1) {
    if (scope === document.body || scope.tagName === 'FORM') break;
    if (dom.all(scope, 'input[type="file"]').length > 1) break;
    const failed = dom.all(scope, '[aria-invalid="true"],[role="alert"]').some((element) => dom.visible(element)
      && (element.getAttribute('aria-invalid') === 'true' || /error|failed|rejected|not allowed/i.test(dom.text(element))));
    if (failed) return false;
    if (workdayHost) {
      // The file's own removal control, named after it or beside its name ("Delete" in the
      // uploader's item that shows the name).
      const removal = dom.all(scope, 'button,[role="button"]').some((button) => {
        const text = button.getAttribute('aria-label') || dom.text(button);
        return dom.visible(button) && /delete|remove/i.test(text) && (text.includes(name) || scopeShowsName(scope, name));
      });
      if (removal && /successfully uploaded/i.test(dom.text(scope))) return true;
    } else if (scopeShowsName(scope, name)) {
      return true;
    }
    scope = dom.parent(scope);
  }
  return false;
};

const decode = (base64) => {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
};
const bytes = uploadBase64 ? decode(uploadBase64) : null;

// 5. Reuse within this document: only a receipt whose hash and name match, backed by the file itself
//    or the uploader's own feedback, counts. A bare file name left by an earlier run is no proof.
let desiredHash = null;
if (bytes && uploadName && hasSubtle) desiredHash = hex(await crypto.subtle.digest('SHA-256', bytes));
const receipt = window.__vornApplyUploadedResume;
if (desiredHash && receipt && receipt.hash === desiredHash && receipt.name === uploadName) {
  const files = Array.from(target.files || []);
  let held = false;
  if (files.length === 1 && files[0].name === uploadName) {
    try { held = await sha256(files[0]) === desiredHash; } catch (_) { held = false; }
  }
  if (held || feedbackShows(target, uploadName)) {
    // A page that drew its uploader anew still shows the file on the new input: that input is the
    // target now.
    target.setAttribute('data-vorn-apply-upload-target', 'true');
    window.__vornApplyLastUploadReused = true;
    return true;
  }
}

// 6. Workday keeps attachments across sessions: an existing attachment is reused only with a lasting
//    receipt for it, and never causes another upload.
if (workdayHost) {
  const state = dom.resumeAttachmentState(target, uploadName || '');
  if (desiredHash && lastingReceipt && lastingReceipt.hash === desiredHash && lastingReceipt.name === uploadName
    && lastingReceipt.origin === location.origin && state.matching && state.success && state.count === 1
    && state.identity !== null && state.identity === lastingReceipt.identity) {
    target.setAttribute('data-vorn-apply-upload-target', 'true');
    setReceipt(uploadName, desiredHash);
    window.__vornApplyLastUploadReused = true;
    return true;
  }
  if (state.existing) {
    window.__vornApplyUploadBlockedReason = 'existing-attachment';
    return false;
  }
}

// 7. From here on nothing is verified yet.
deleteReceipt();

// 8. An input that accepts no PDF.
if (bytes) {
  const accepted = String(target.getAttribute('accept') || '').toLowerCase().split(',')
    .map((item) => item.trim()).filter((item) => item);
  const pdf = ['.pdf', 'application/pdf', 'application/*', '*/*'];
  if (accepted.length && !accepted.some((item) => pdf.includes(item))) return false;
}

// 9. Mark the target and record the receipt also when the user picks the file in the page's chooser.
target.setAttribute('data-vorn-apply-upload-target', 'true');
target.addEventListener('change', async () => {
  const file = target.files && target.files[0];
  if (!file || typeof crypto === 'undefined' || !crypto.subtle) {
    deleteReceipt();
    return;
  }
  try {
    const digest = await sha256(file);
    if (target.files && target.files[0] === file) setReceipt(file.name, digest);
  } catch (_) {
    deleteReceipt();
  }
}, { once: true });

// 11. Without bytes: open the page's file chooser, which the browser answers.
if (!bytes || !uploadName) {
  await dom.click(target);
  return true;
}

// 10.1. Stage the file.
const made = new File([bytes], uploadName, { type: 'application/pdf' });
const transfer = new DataTransfer();
transfer.items.add(made);
target.files = transfer.files;

// 10.2. Verify what was staged.
if (!hasSubtle || !target.files || target.files.length !== 1) return false;
const staged = target.files[0];
const madeHash = await sha256(made);
const stagedHash = await sha256(staged);
if (!target.files || target.files[0] !== staged || madeHash !== stagedHash) return false;

// 10.3. Tell the page.
target.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
target.dispatchEvent(new Event('change', { bubbles: true, composed: true }));
await sleep(80);

// 10.4. Uploaders that consume the input show the file name instead.
if (!target.files || target.files.length === 0) {
  const scopeStart = dom.parent(target);
  const scope = (scopeStart && dom.closest(scopeStart, 'spl-dropzone,[class*="upload"],[data-test*="resume-upload"]')) || scopeStart;
  const scopeFailed = () => !!scope && dom.all(scope, '[role="alert"],[aria-invalid="true"],[class*="error"]').some((element) =>
    dom.visible(element) && (element.getAttribute('aria-invalid') === 'true' || dom.text(element) !== ''));
  const feedback = () => feedbackShows(target, uploadName) || (!workdayHost && !!scope && scopeShowsName(scope, uploadName));
  const deadline = performance.now() + 15000;
  let shown = feedback();
  while (!shown && !scopeFailed() && performance.now() < deadline) {
    await sleep(150);
    shown = feedback();
  }
  if (shown) {
    setReceipt(uploadName, desiredHash || madeHash);
    return true;
  }
}

// 10.5. The input must still hold the very file.
const files = Array.from(target.files || []);
if (files.length !== 1 || files[0].name !== made.name || files[0].size !== made.size) {
  deleteReceipt();
  return false;
}
const held = files[0];
let heldHash = null;
try { heldHash = await sha256(held); } catch (_) { heldHash = null; }
if (!target.files || target.files[0] !== held || heldHash !== madeHash) {
  deleteReceipt();
  return false;
}

// 10.6. Verified.
setReceipt(uploadName, madeHash);
return true;
