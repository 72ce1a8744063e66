// On a page that shows no application form: the posting's own way to its application on the same
// site, as a person finds it (a link or a tab named Apply or Application), followed with a click.
// Every such entry must lead to one place (a posting's Application tab and its Apply link do); a
// link to the page itself (an anchor on it), to another site, or a tab already selected is none.
// Answers true when it clicked one. Runs after the DOM library.
// "Apply", "Apply now", "Apply for this job", "Apply for this job online", "Apply online for the position".
const ENTRY = /^(?:apply(?: now| online| here)?(?: (?:for|to) (?:this|the) (?:job|position|role|opening))?(?: now| online| here)?|application|start (?:your |an )?application|i'?m interested)$/i;
// A control the page's own markup names its Apply button or link (an id, class or test id such as
// "apply", "apply-button", "btn-apply", "jobApplyLink" or "ApplyOnlineButton") is an entry in the
// site's own words, when those words start as an entry does ("Apply for this job online"); a name
// of a search or filter control ("apply-filters-btn") is none.
const ENTRY_START = /^(?:apply|application|start)\b/i;
const MARKUP_NAMES = ['id', 'class', 'data-automation-id', 'data-testid', 'data-test', 'data-qa', 'data-ui'];
const namedApplyControl = (element) => MARKUP_NAMES.some((attribute) => String(element.getAttribute(attribute) || '')
  .split(/\s+/).some((name) => {
    const word = name.toLowerCase().replace(/[^a-z]/g, '');
    if (!word.includes('apply') || /filter|search|sort|coupon|promo|code/.test(word)) return false;
    return word === 'apply' || /button|btn|link|cta/.test(word);
  }));
const isEntry = (element) => {
  const label = entryLabel(element);
  return ENTRY.test(label) || (ENTRY_START.test(label) && namedApplyControl(element));
};
const here = new URL(location.href);
const samePage = (url) => url.origin === here.origin && url.pathname.replace(/\/$/, '') === here.pathname.replace(/\/$/, '')
  && url.search === here.search;
const entryLabel = (element) => dom.clean(dom.text(element) || element.getAttribute('aria-label') || '');
const entries = dom.all(document, 'a[href],[role=tab]').filter((element) => {
  if (!dom.visible(element) || element.disabled || element.getAttribute('aria-disabled') === 'true') return false;
  if (!isEntry(element)) return false;
  if (element.getAttribute('aria-selected') === 'true' || element.getAttribute('aria-current') === 'page') return false;
  const href = element.getAttribute('href');
  if (href === null) return element.getAttribute('role') === 'tab';
  let url;
  try { url = new URL(href, location.href); } catch (error) { return false; }
  return /^https?:$/.test(url.protocol) && url.origin === here.origin && !samePage(url);
});
if (entries.length === 0) return false;
const place = (element) => {
  const href = element.getAttribute('href');
  return href === null ? `tab:${entryLabel(element).toLowerCase()}` : new URL(href, location.href).href.replace(/#.*$/, '');
};
if (new Set(entries.map(place)).size !== 1) return false;
entries[0].click();
return true;
