// The names of the files the page's file inputs hold, input by input, after the page's chooser was
// answered; also takes the upload-target marks off the inputs and clears the outline around each.
// Runs after the DOM library; no arguments.
const names = [];
for (const input of dom.all(document, 'input[type="file"]')) {
  for (const file of Array.from(input.files || [])) names.push(file.name);
}
for (const marked of dom.all(document, '[data-vorn-apply-upload-target="true"]')) {
  const around = (marked.parentElement && marked.parentElement.closest('label, fieldset, div')) || marked;
  around.style.outline = '';
  around.style.outlineOffset = '';
  delete marked.dataset.vornApplyUploadTarget;
}
return names;
