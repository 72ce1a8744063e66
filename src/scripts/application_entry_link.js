// On a page that shows no application form: the posting's own way to its application on the same
// site, as a person finds it (a link, a tab or a button named Apply or Application), followed with a
// click. Every such entry must lead to one place (a posting's Application tab and its Apply link do;
// an Apply button, which draws the application on the page, is taken only where no link or tab is an
// entry, and leads where its words say, so the same button at the top and the foot of a posting is
// one); a link to the page itself (an anchor on it), to another site, a tab already selected, or a
// button of a search or filter form is none.
// Answers true when it clicked one. Runs after the DOM library, whose `applicationEntryCaption` says
// which captions are an entry.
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
// An open modal dialog ("How would you like to apply?") holds the page: what lies behind it is not
// pressed while its own choices are entries. A choice there is often a card, its title beside an icon
// and a line describing it; each of its texts is a name it goes by.
const openDialog = dom.openModalDialog();
const textParts = (element) => {
  const parts = [];
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const part = dom.clean(node.nodeValue || '');
    if (part) parts.push(part);
  }
  return parts;
};
// In an entry's own words: its label, or one of its texts when it is a choice of the open dialog.
const inEntryWords = (element) => dom.applicationEntryCaption(entryLabel(element))
  || (!!openDialog && openDialog.contains(element) && textParts(element).some((part) => dom.applicationEntryCaption(part)));
const isEntry = (element) => {
  const label = entryLabel(element);
  return inEntryWords(element) || (ENTRY_START.test(label) && namedApplyControl(element));
};
const here = new URL(location.href);
const samePage = (url) => url.origin === here.origin && url.pathname.replace(/\/$/, '') === here.pathname.replace(/\/$/, '')
  && url.search === here.search;
const entryLabel = (element) => dom.clean(dom.text(element) || (element.matches('input') ? element.value : '')
  || element.getAttribute('aria-label') || '');
const BUTTONS = 'button,[role=button],input[type=button],input[type=submit]';
const isButton = (element) => element.matches(BUTTONS) && !element.matches('a[href]');
// A button among a form's or a search's own fields applies those fields (a search's "Apply now"
// filter), not the posting.
const amongFields = (element) => {
  const holder = element.closest('form,[role=search]');
  return !!holder && dom.all(holder, 'input,select,textarea').some((field) => field !== element
    && !['hidden', 'button', 'submit', 'reset', 'image'].includes((field.getAttribute('type') || '').toLowerCase()));
};
// A button that sends its form (a submit button, or a button of no type inside a form) posts what
// the form holds, an application already on file among it: it opens nothing, and is never pressed.
const sendsForm = (element) => {
  if (!element.closest('form')) return false;
  const type = (element.getAttribute('type') || '').toLowerCase();
  return element.matches('input') ? type === 'submit' : element.matches('button') && (type === '' || type === 'submit');
};
const entryControls = (scope) => dom.all(scope, `a[href],[role=tab],${BUTTONS}`).filter((element) => {
  if (!dom.visible(element) || element.disabled || element.getAttribute('aria-disabled') === 'true') return false;
  if (!isEntry(element)) return false;
  if (element.getAttribute('aria-selected') === 'true' || element.getAttribute('aria-current') === 'page') return false;
  const href = element.getAttribute('href');
  if (href === null && element.getAttribute('role') === 'tab') return true;
  // A button names where it leads only in its words: an Apply button is one in an entry's words
  // ("Apply now"), never by its markup's name beside other words ("Apply with your profile").
  if (href === null) return isButton(element) && inEntryWords(element) && !amongFields(element) && !sendsForm(element);
  let url;
  try { url = new URL(href, location.href); } catch (error) { return false; }
  return /^https?:$/.test(url.protocol) && url.origin === here.origin && !samePage(url);
});
const inDialog = openDialog ? entryControls(openDialog) : [];
const entries = inDialog.length ? inDialog : entryControls(document);
// A button does not say where it leads: it is the entry only where no link or tab is one (beside an
// Application tab or an Apply link, those are followed).
const addressed = entries.filter((element) => element.getAttribute('href') !== null || element.getAttribute('role') === 'tab');
if (addressed.length) entries.splice(0, entries.length, ...addressed);
if (entries.length === 0) return false;
const place = (element) => {
  const href = element.getAttribute('href');
  if (href !== null) return new URL(href, location.href).href.replace(/#.*$/, '');
  return `${element.getAttribute('role') === 'tab' ? 'tab' : 'button'}:${entryLabel(element).toLowerCase()}`;
};
if (new Set(entries.map(place)).size !== 1) return false;
entries[0].click();
return true;
