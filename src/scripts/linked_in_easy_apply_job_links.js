// Collects the job links of a LinkedIn Easy Apply search, scrolling the results list for more.
// Argument: limit.
/* global limit */
const wanted = typeof limit !== 'undefined' && Number.isFinite(Number(limit)) ? Number(limit) : 0;
const links = [];
const seen = new Set();
const add = (id) => {
  if (links.length >= wanted || !/^\d+$/.test(id) || seen.has(id)) return;
  seen.add(id);
  links.push(`https://www.linkedin.com/jobs/view/${id}/`);
};
const collect = () => {
  for (const link of document.querySelectorAll('a[href*="/jobs/view/"]')) {
    if (links.length >= wanted) return;
    const match = String(link.getAttribute('href')).match(/\/jobs\/view\/(\d+)/);
    if (match) add(match[1]);
  }
  for (const link of document.querySelectorAll('a[href*="currentJobId="]')) {
    if (links.length >= wanted) return;
    try {
      add(new URL(link.getAttribute('href'), location.href).searchParams.get('currentJobId') || '');
    } catch (_) {
      // An address that does not parse is skipped.
    }
  }
  for (const element of document.querySelectorAll('[data-job-id], [data-occludable-job-id]')) {
    if (links.length >= wanted) return;
    add(element.getAttribute('data-job-id') ?? element.getAttribute('data-occludable-job-id') ?? '');
  }
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
for (let pass = 0; pass < 8 && links.length < wanted; pass += 1) {
  collect();
  if (links.length >= wanted) break;
  const list = document.querySelector('.scaffold-layout__list, .jobs-search-results-list, [class*="jobs-search-results-list"], main');
  if (!list) break;
  list.scrollTop = list.scrollHeight;
  await sleep(350);
}
collect();
return links;
