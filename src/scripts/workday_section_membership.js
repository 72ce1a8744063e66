// Which elements of a Workday "My Experience" step belong to which section heading. A fragment:
// it defines helpers for the script that carries it and returns nothing.
/* exported historyDataText, sectionElements */
const sectionName = (text) => dom.workdaySectionName(text);
const sectionHeadingPattern = /^(work experience|experience|employment(?: history)?|work history|education|languages|skills|resume(?:\/cv)?|résumé(?:\/cv)?|certifications|websites|social network urls)$/i;

// A section's title is a heading, or a text drawn as none that names the section's own container
// (the container's aria-labelledby gives its id): "<div id=education_heading>Education</div>" over
// "<div aria-labelledby=education_heading>". A field's label is no section title.
const sectionTitleOwners = 'input,select,textarea,button,label,[role="combobox"],[role="listbox"],[role="textbox"],[role="checkbox"],[role="radio"],[role="radiogroup"],[role="switch"],[role="spinbutton"],[role="option"]';
function sectionHeadings() {
  const headings = dom.all(document, 'h1,h2,h3,h4,h5,h6,[role="heading"]');
  for (const owner of dom.all(document, '[aria-labelledby]')) {
    if (owner.matches(sectionTitleOwners)) continue;
    for (const id of String(owner.getAttribute('aria-labelledby')).split(/\s+/)) {
      const title = id ? document.getElementById(id) : null;
      if (title && !title.matches(sectionTitleOwners) && !dom.contains(title, owner) && !headings.includes(title)) headings.push(title);
    }
  }
  return headings.filter((heading) =>
    dom.visible(heading) && sectionHeadingPattern.test(sectionName(dom.headingText(heading))));
}

// Tenant guidance that Workday shows inside a section; it is never a saved entry.
const sectionQuote = '[‘’\'“”"]';
const sectionInstructions = {
  'work experience': [
    /List all periods of employment, including volunteer and military service for the last 10 years \(if applicable\)\.\s*Start with your most current or recent position\.\s*If employed by a Temporary Agency, use the name of this agency as your employer\.\s*List ALL employers on the application regardless if they are listed on the resume or profile\./gi,
    /NOTE:\s*Any period of unemployment does not exclude you from an employment opportunity with Citi\./gi,
    new RegExp(`Current RTX Employees:\\s*Please log into Workday and access the ${sectionQuote}Jobs Hub${sectionQuote} from the site menu to apply for open positions\\.\\s*Applications submitted through this portal will be rejected\\.?`, 'gi'),
  ],
  education: [
    new RegExp(`Please type the name of your University\\/Institution to search available schools\\.\\s*If your University\\/Institution is not listed, prior to selecting ${sectionQuote}Other${sectionQuote} please check for alternate naming conventions, abbreviations, locality, etc\\.`, 'gi'),
    new RegExp(`After typing your school keyword(?:\\(s\\)|s)?[,]? press ${sectionQuote}?enter${sectionQuote}? to search\\.?`, 'gi'),
    new RegExp(`Select a choice from the drop[- ]?down list or select ${sectionQuote}?other${sectionQuote}? option\\.?`, 'gi'),
  ],
};
const degreesOnlyInstruction = /Please list only degrees you have fully completed\.?\s*Do not include in-progress, incomplete, or partially earned degrees\.?/gi;

function historyDataText(title, value, headingText) {
  let text = String(value ?? '');
  for (const pattern of sectionInstructions[String(title).toLowerCase()] || []) text = text.replace(pattern, ' ');
  if (String(title).toLowerCase() === 'education' && /\(\s*completed degrees only\s*\)/i.test(String(headingText ?? ''))) {
    text = text.replace(degreesOnlyInstruction, ' ');
  }
  return text.trim();
}

function after(a, b) {
  if (!a || !b || a === b || a.getRootNode() !== b.getRootNode()) return false;
  const position = a.compareDocumentPosition(b);
  return (position & Node.DOCUMENT_POSITION_DISCONNECTED) === 0 && (position & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
}

function sectionElements(heading, selector) {
  let live = heading;
  const headings = sectionHeadings();
  if (!live || !live.isConnected) {
    const again = headings.filter((candidate) => (heading.id && candidate.id === heading.id)
      || String(candidate.textContent || '').trim() === String(heading.textContent || '').trim());
    if (again.length !== 1) return [];
    live = again[0];
  }
  let next = null;
  for (const candidate of headings) {
    if (candidate === live || !after(live, candidate) || dom.contains(live, candidate)) continue;
    if (!next || after(candidate, next)) next = candidate;
  }
  return dom.all(document, selector).filter((element) => after(live, element) && (!next || after(element, next)));
}
