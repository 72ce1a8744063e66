// The posting's description as the page shows it, wherever its board renders it: the largest block
// of text of the page's main content around the posting's title (the heading that names it, else
// the first h1), outside the application form, the navigation and the page's chrome. The nearest
// ancestor of the title that holds a block of at least 300 characters gives it. Answers
// {text, title}: the block's words ("" when none) and the heading found. Arguments: title. Runs
// after the DOM library.
/* global title */
const wanted = dom.clean(typeof title === 'string' ? title : '').toLowerCase();
const chrome = 'nav,header,footer,aside,form,[role=navigation],[role=banner],[role=contentinfo],[role=dialog],[role=form]';
const fields = 'input:not([type=hidden]),select,textarea,[role=combobox],[role=textbox],[role=listbox],[contenteditable=true]';
const main = dom.all(document, 'main,[role=main]').find((element) => dom.visible(element)) || document.body;
const shown = (element) => dom.visible(element) && !dom.closest(element, chrome);
const headings = dom.all(main, 'h1,h2,h3,[role=heading]').filter(shown);
const named = headings.find((element) => wanted && dom.clean(dom.text(element)).toLowerCase().includes(wanted));
const heading = named || headings.find((element) => element.matches('h1')) || headings[0] || null;
const words = (element) => dom.clean(element.innerText || '');
const blocks = dom.all(main, 'div,section,article,[role=article],[role=region],[role=tabpanel]')
  .filter((element) => shown(element) && !element.querySelector(fields) && !element.querySelector(chrome));
const MINIMUM = 300;
let text = '';
for (let around = heading ? heading.parentElement : main; around; around = around.parentElement) {
  const inside = blocks.filter((element) => element === around || around.contains(element));
  const largest = inside.reduce((best, element) => {
    const length = words(element).length;
    return length > best.length ? { element, length } : best;
  }, { element: null, length: 0 });
  if (largest.length >= MINIMUM) {
    text = words(largest.element);
    break;
  }
  if (around === main || around === document.body) break;
}
return { text: text.slice(0, 30000), title: heading ? dom.clean(dom.text(heading)) : '' };
