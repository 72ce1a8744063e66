// Lists the page's file inputs (at most 16) with a label text each, so that the application can
// choose the input that takes the résumé. Runs after the DOM library.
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
const randomUUID = () => {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = dom.hex(bytes.buffer);
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
};
return dom.all(document, 'input[type="file"]').filter((input) => !input.disabled).slice(0, 16).map((input) => {
  const id = `upload-${randomUUID()}`;
  const label = candidateText(input);
  input.setAttribute('data-vorn-apply-upload-choice', id);
  input.setAttribute('data-vorn-apply-upload-choice-label', label);
  return { id, label, accept: input.getAttribute('accept') || '' };
});
