// Marks the external Apply control of the LinkedIn job pane (data-tavix-external-apply) and
// answers {found, url}. No arguments.
for (const marked of document.querySelectorAll('[data-tavix-external-apply]')) marked.removeAttribute('data-tavix-external-apply');
const pane = document.querySelector('.jobs-search__job-details--container, .jobs-details, .job-view-layout') || document;
const labelOf = (element) => String(element.innerText || element.getAttribute('aria-label') || '').trim();
const candidates = Array.from(pane.querySelectorAll('a, button')).filter((element) => {
  const box = element.getBoundingClientRect();
  if (box.width === 0 || box.height === 0 || element.disabled) return false;
  const label = labelOf(element);
  if (!/^apply(?:\s+now|\s+to\b.*)?(?:\s*[↗→])?$/i.test(label)) return false;
  return !/easy apply|submit/i.test(`${label} ${element.getAttribute('aria-label') || ''}`);
});
const chosen = candidates.find((element) => element.classList.contains('jobs-apply-button')
  || String(element.getAttribute('data-control-name') || '').includes('apply')) || candidates[0];
if (!chosen) return { found: false };
chosen.setAttribute('data-tavix-external-apply', 'true');
return { found: true, url: chosen.href || '' };
