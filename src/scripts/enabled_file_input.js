// Whether the page has an enabled file input. No arguments → boolean.
return Array.from(document.querySelectorAll('input[type="file"]')).some((input) => !input.disabled);
