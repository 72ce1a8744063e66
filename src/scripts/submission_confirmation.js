// Whether the page's visible text says that the application arrived. No arguments → boolean.
const text = document.body ? String(document.body.innerText || '').toLowerCase() : '';
return [
  'thank you for applying',
  'application submitted',
  'successfully submitted',
  'we received your application',
  'we have received your application',
  'your application has been received',
].some((phrase) => text.includes(phrase));
