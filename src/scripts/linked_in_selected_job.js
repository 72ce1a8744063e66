// Follows the job the user selects in LinkedIn's job search and reports it to the application as a
// "linkedin-selected-job" message. Installed at document end in the main frame.
(() => {
  const host = location.hostname;
  const bare = host.replace(/^www\./, '');
  if (bare !== 'linkedin.com' && !bare.endsWith('.linkedin.com')) return;

  let lastPublished = null;
  let timer = null;
  const visibleText = (element) => (element ? String(element.innerText || '').trim() : '');
  const first = (pane, selector) => visibleText(pane.querySelector(selector));

  const jobIdentifier = (pane) => {
    const button = pane.querySelector('.jobs-apply-button[data-job-id]');
    if (button && button.getAttribute('data-job-id')) return button.getAttribute('data-job-id');
    const link = pane.querySelector('.job-details-jobs-unified-top-card__job-title a[href*="/jobs/view/"]');
    const fromLink = link ? String(link.getAttribute('href')).match(/\/jobs\/view\/(\d+)/) : null;
    if (fromLink) return fromLink[1];
    const query = new URLSearchParams(location.search).get('currentJobId');
    if (query) return query;
    const fromPath = location.pathname.match(/\/jobs\/view\/(\d+)/);
    return fromPath ? fromPath[1] : '';
  };

  const publish = () => {
    const pane = document.querySelector('.jobs-search__job-details--container, .jobs-details, .job-view-layout');
    if (!pane) return;
    const title = first(pane, '.job-details-jobs-unified-top-card__job-title h1, .job-details-jobs-unified-top-card__job-title, .jobs-unified-top-card__job-title, h1');
    const description = first(pane, '#job-details, .jobs-description__content, .jobs-description');
    const company = first(pane, '.job-details-jobs-unified-top-card__company-name, .jobs-unified-top-card__company-name');
    const place = first(pane, '.job-details-jobs-unified-top-card__primary-description-container .tvm__text, .jobs-unified-top-card__bullet');
    const id = jobIdentifier(pane);
    if (!/^\d+$/.test(id) || !title || description.length < 40) return;
    const job = { url: `https://www.linkedin.com/jobs/view/${id}/`, title, description, company, location: place };
    const text = JSON.stringify(job);
    if (text === lastPublished) return;
    lastPublished = text;
    try {
      window.webkit.messageHandlers.vornApply.postMessage({ type: 'linkedin-selected-job', job });
    } catch (_) {
      // No handler in this page: nothing to report to.
    }
  };

  const schedule = () => {
    clearTimeout(timer);
    timer = setTimeout(publish, 400);
  };

  publish();
  window.addEventListener('popstate', publish);
  if (document.body) {
    new MutationObserver(schedule).observe(document.body, { childList: true, subtree: true, characterData: true });
  }
})();
