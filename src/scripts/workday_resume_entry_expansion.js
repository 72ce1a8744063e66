(async () => {
// Adds entries to a page's work experience and education sections, one at a time, until each holds
// as many entries as the résumé history has: Workday's numbered rows, a block drawn anew by "Add" or
// "+ Add another" (entries told apart by the number their fields' ids end in), a section whose
// blocks each repeat its heading. A page-wide record of pending additions keeps a retry from
// pressing Add again before the entry it asked for has appeared.
// The families that add history rows in place (Workday, Oracle, Phenom, or "familyByAddress") stop
// the run on a section they cannot read or add to; on any other page such a section is left as it
// is and only counted. Either way the answer names, under "short", each section that shows fewer
// entries than the résumé has (kind, title, shown, target) and, under "met", each that holds them,
// so that the run does not end ready with a résumé entry missing from a page that has a place for it.
// A section drawn as a timeline (saved entries as tiles with an Edit control, Add opening one inline
// form) is added to one entry at a time: Add pressed, the form that appears marked with the entry it
// stands for, and, once filled, its Save pressed ("save") until the tile shows.
// Arguments: workCount, educationCount, familyByAddress (the page's address names a family that adds
// rows in place; any other page does when its markup is Phenom's), operation ("save" presses the
// open timeline form's Save; anything else adds).
/* global workCount, educationCount, familyByAddress, sectionName, sectionHeadings, sectionElements, historyDataText,
   after, operation */
__APPLICATION_DOM__
__WORKDAY_SECTION_MEMBERSHIP__
const { clean, sleep } = dom;
const headingSelector = 'h1,h2,h3,h4,h5,h6,[role="heading"]';
const chrome = 'header,nav,footer,[role="banner"],[role="navigation"],[role="search"],[role="contentinfo"]';
const counting = (element) => !dom.closest(element, chrome);
const fieldSelector = 'input:not([type="hidden"]):not([type="file"]),select,textarea,[role="combobox"]';

// 1. Only on the experience step: Workday's "My Experience"; on another site that adds history rows
// in place, a step showing a work experience or education section.
const addsRows = dom.workdayHost() || dom.oracleCXHost
  || (typeof familyByAddress !== 'undefined' && familyByAddress === true) || dom.phenomSite();
const historyTitles = ['work experience', 'experience', 'employment', 'employment history', 'work history', 'education'];
const onStep = dom.workdayHost()
  ? dom.all(document, headingSelector).some((element) =>
    dom.visible(element) && /^my experience$/i.test(clean(dom.text(element))))
  : sectionHeadings().some((heading) => historyTitles.includes(sectionName(dom.headingText(heading))));
if (!onStep) return { added: false };

const kinds = [
  {
    kind: 'workExperience',
    title: 'work experience',
    section: 'work',
    aliases: ['experience', 'employment', 'employment history', 'work history'],
    target: typeof workCount !== 'undefined' ? workCount : 0,
    topic: /\b(?:work\s*(?:experience|history)|employment(?:\s+(?:history|experience))?|professional\s+experience)\b/i,
    caption: /^(?:job title|company(?: name)?|employer(?: name)?|role description)\s*\**$/i,
  },
  {
    kind: 'education',
    title: 'education',
    section: 'education',
    target: typeof educationCount !== 'undefined' ? educationCount : 0,
    topic: /\b(?:education|educational|schooling|academic\s+(?:background|history|qualifications))\b/i,
    caption: /^(?:school(?: or university)?|university|institution|degree|field of study|major|gpa)\s*\**$/i,
  },
];
const pending = (window.__vornWorkdayPendingAdds ||= {});
// The timeline entries this page's expansion saved, per kind, and the form it has open.
const timeline = (window.__vornTimelineEntries ||= { saved: {}, open: null });
const saving = typeof operation !== 'undefined' && operation === 'save';

// 2. A section drawn without a heading of its own, found by what it holds: its numbered rows
// ("Work Experience 1") and one Add control. It is the smallest element around all its rows (or,
// before the first row, around the Add control named after the section) that holds exactly one Add
// control, not named after another section, and no row of another section. A section whose rows
// already meet the résumé needs no Add control (a tenant that opened them from the résumé draws
// none): then it is its own container, the smallest around all its rows whose automation id names
// a section ("workExperienceSection") and no other kind, else the widest holding no other
// section's rows or Add control.
// An Add control: a button, or a link drawn as one ("<a href=#>+ Add another education</a>").
const addSelector = 'button,[role="button"],a[href]';
// An Add control's words, without the glyph an icon draws beside them ("+ Add Another").
const addWords = (element) => clean(dom.text(element)).replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, '');
const addControl = (element) => dom.visible(element) && !element.disabled && element.getAttribute('aria-disabled') !== 'true'
  && /^add(?: another| new| an?)?(?: (?:(?:previous|prior|past|former|outside) )?(?:(?:work |professional )?experience|employment|work history)| education| job| position| school| degree)?$/i
    .test(addWords(element));
// A numbered row carries its section's title or another name of it ("Employment 2" in a work
// experience section).
const numberedRow = (title) => {
  const entry = kinds.find((kind) => kind.title === title);
  const names = entry ? [entry.title, ...(entry.aliases || [])] : [title];
  return new RegExp(`^(?:${names.join('|')})\\s+(\\d+)$`);
};
const rowHeadingsOf = (title, within) => dom.all(within, headingSelector).filter((element) =>
  counting(element) && dom.visible(element) && numberedRow(title).test(sectionName(dom.headingText(element))));
const rowNumbers = (title, headings) => new Set(headings.map((element) => sectionName(dom.headingText(element)).match(numberedRow(title))[1]));
const kindPatternOf = (entry) => new RegExp(entry.kind, 'i');
const untitledSection = (entry) => {
  const rows = rowHeadingsOf(entry.title, document);
  const named = dom.all(document, addSelector).filter((element) => counting(element) && addControl(element)
    && entry.topic.test(clean(element.getAttribute('aria-label'))));
  const anchors = rows.length ? rows : named;
  if (!anchors.length) return null;
  const others = kinds.filter((other) => other !== entry);
  const enough = rows.length > 0 && rowNumbers(entry.title, rows).size >= entry.target;
  let own = null;
  let widest = null;
  for (let node = dom.parent(anchors[0]); node && node !== document.body; node = dom.parent(node)) {
    if (!anchors.every((anchor) => dom.contains(node, anchor))) continue;
    if (others.some((other) => rowHeadingsOf(other.title, node).length)) break;
    const adds = dom.all(node, addSelector).filter(addControl);
    if (adds.length > 1) break;
    if (adds.length === 1) {
      // An Add control named after another section is that section's.
      const name = clean(adds[0].getAttribute('aria-label'));
      if (others.some((other) => other.topic.test(name))) break;
      return node;
    }
    widest = node;
    const automation = node.getAttribute('data-automation-id') || '';
    if (!own && /Section$/.test(automation) && kindPatternOf(entry).test(automation)
      && !others.some((other) => kindPatternOf(other).test(automation))) {
      own = node;
    }
  }
  return enough ? own || widest : null;
};

// 2a. A section whose entries each carry the section's heading: the widest element around them all
// that holds no heading of another section and at most one Add control (its Add may sit outside
// the list of blocks).
const repeatedHeadingSection = (headings) => {
  let found = null;
  for (let node = dom.parent(headings[0]); node && node !== document.body; node = dom.parent(node)) {
    if (!headings.every((heading) => dom.contains(node, heading))) continue;
    const foreign = sectionHeadings().some((heading) => !headings.includes(heading) && dom.contains(node, heading));
    if (foreign || dom.all(node, addSelector).filter(addControl).length > 1) break;
    found = node;
  }
  return found;
};

// 2b. The group a section's heading names, where the page marks one: an ancestor labelled by the
// heading (its aria-labelledby names the heading's id), or a fieldset whose legend holds it.
const namedGroup = (heading) => {
  const legend = dom.closest(heading, 'legend');
  for (let node = dom.parent(heading); node && node !== document.body; node = dom.parent(node)) {
    const labelledBy = String(node.getAttribute('aria-labelledby') || '').split(/\s+/);
    if (heading.id && labelledBy.includes(heading.id)) return node;
    if (legend && node.matches('fieldset') && dom.parent(legend) === node) return node;
  }
  return null;
};

// 3. The state of one section: under its heading, or held by its own untitled container.
const sectionState = (entry) => {
  // Its own title, else its shorter one ("Experience") where no heading has the title.
  // An entry's open editor may carry the section's name as its own title (a drawer headed
  // "Experience"): its heading is not the section's.
  const titled = (title) => sectionHeadings().filter((heading) => counting(heading)
    && !dom.closest(heading, '[data-tavix-history-entry]') && sectionName(dom.headingText(heading)) === title);
  let headings = titled(entry.title);
  for (const alias of entry.aliases || []) if (!headings.length) headings = titled(alias);
  if (headings.length === 1) return { state: 'present', heading: headings[0] };
  if (headings.length > 1) {
    // Blocks that each repeat the section's heading: the section is the smallest element around
    // them all, when it holds no heading of another section.
    const container = repeatedHeadingSection(headings);
    return container ? { state: 'present', container } : { state: 'ambiguous' };
  }
  const container = untitledSection(entry);
  if (container) return { state: 'present', container };
  const kindPattern = new RegExp(`${entry.kind}(?:-|_|Entry|Item|Section|Add)`, 'i');
  const named = dom.all(document, `${headingSelector},legend,summary,section[aria-label],section[aria-labelledby],[role="region"],button,[role="button"],input,select,textarea`)
    .some((element) => {
      if (!counting(element) || !dom.visible(element)) return false;
      const name = clean(element.getAttribute('aria-label') || dom.labelledBy(element) || dom.text(element));
      return entry.topic.test(name);
    });
  const ofKind = dom.all(document, 'input,select,textarea,[role="combobox"],button').some((element) => {
    if (!counting(element)) return false;
    const ids = [element.id, element.getAttribute('name'), element.getAttribute('data-automation-id')].join(' ');
    if (kindPattern.test(ids)) return true;
    const caption = clean(dom.labels(element).map((item) => dom.text(item)).join(' ') || dom.labelledBy(element));
    return entry.caption.test(caption);
  });
  if (named || ofKind) return { state: 'unresolved' };
  const busy = dom.all(document, '[aria-busy="true"],[role="progressbar"]').some((element) => {
    if (!counting(element) || !dom.visible(element)) return false;
    if (element.getAttribute('aria-busy') === 'true') return true;
    const now = element.getAttribute('aria-valuenow');
    if (now === null) return true;
    const max = element.getAttribute('aria-valuemax');
    return Number(now) < (max === null ? 100 : Number(max));
  });
  return { state: busy ? 'loading' : 'absent' };
};

// 3a. A timeline's parts: its tiles (each a saved entry with its Edit control), its open form (the
// smallest block around the fields that appeared, holding one Save control) and that form's alert.
const controlWords = (element) => clean(element.getAttribute('aria-label') || element.getAttribute('title') || dom.text(element));
const editControl = (element) => dom.visible(element) && /^edit\b/i.test(controlWords(element));
const saveControl = (element) => dom.visible(element) && !element.disabled && element.getAttribute('aria-disabled') !== 'true'
  && /^save\b/i.test(addWords(element));
// The block holds no section heading and none of the fields shown before (`before`): a block that
// reaches them is the section or the page, not an entry's editor.
const formAround = (fields, before = new Set()) => {
  if (!fields.length) return null;
  for (let node = dom.parent(fields[0]); node && node !== document.body; node = dom.parent(node)) {
    if (!fields.every((field) => dom.contains(node, field))) continue;
    if (sectionHeadings().some((heading) => dom.contains(node, heading))) return null;
    if ([...before].some((field) => dom.contains(node, field))) return null;
    if (dom.all(node, 'button,[role="button"],a').some(editControl)) return null;
    const saves = dom.all(node, 'button,[role="button"]').filter(saveControl);
    if (saves.length > 1) return null;
    if (saves.length === 1) return node;
  }
  return null;
};
// A dialog the page opened for an entry (an "Add Experience" that opens a modal): shown, not one
// shown before Add was pressed, holding fields and one confirming control and no Edit control.
const dialogSelector = '[role="dialog"],[role="alertdialog"],[aria-modal="true"],dialog[open]';
const shownDialogs = () => dom.all(document, dialogSelector).filter((element) => dom.visible(element));
// Its confirming control is its Save, else one worded only as a confirmation ("Done", "Add", "OK").
const confirmControls = (form) => {
  const buttons = dom.all(form, 'button,[role="button"]');
  const saves = buttons.filter(saveControl);
  if (saves.length || !form.matches(dialogSelector)) return saves;
  return buttons.filter((element) => dom.visible(element) && !element.disabled && element.getAttribute('aria-disabled') !== 'true'
    && /^(?:done|add|confirm|ok)$/i.test(addWords(element)));
};
const dialogForm = (before) => {
  const found = shownDialogs().filter((element) => !before.includes(element)
    && !shownDialogs().some((outer) => outer !== element && dom.contains(outer, element))
    && dom.all(element, fieldSelector).some((field) => dom.visible(field))
    && confirmControls(element).length === 1
    && !dom.all(element, 'button,[role="button"],a').some(editControl));
  return found.length === 1 ? found[0] : null;
};
const alertIn = (element) => dom.all(element, '[role="alert"]').filter((alert) => dom.visible(alert))
  .map((alert) => clean(dom.text(alert))).find((words) => words) || '';

const started = performance.now();
const capabilities = {};
let created = 0;
const short = [];
const met = [];
const finish = (extra) => ({ added: created > 0, created, capabilities, short, met, ...extra });

// A section left with fewer entries than the résumé has.
const countShort = (entry, shown) => {
  delete pending[entry.kind];
  short.push({ kind: entry.kind, title: entry.title, shown, target: entry.target });
};

sections: for (const entry of kinds) {
  const target = entry.target;
  if (!Number.isInteger(target) || target < 1 || target > 30) continue;
  if (saving && (!timeline.open || timeline.open.kind !== entry.kind)) continue;

  let rows = 0;
  // 4.1 Wait for the section to settle.
  let current = sectionState(entry);
  while (current.state !== 'present' && performance.now() - started < 1500) {
    await sleep(75);
    current = sectionState(entry);
  }
  capabilities[entry.kind] = current.state;
  if (current.state === 'absent') continue;
  if (current.state !== 'present') {
    // Elsewhere a section not told apart is left to the page's own reading (the review's).
    if (!addsRows) continue;
    return finish({ blocked: `Review ${entry.title}: its section could not be uniquely identified or has not finished opening.` });
  }
  const heading = current.heading;
  // A section drawn anew for an added row is read again: by its heading's name, or found again.
  const inSection = (selector) => {
    // A section whose blocks each repeat its heading is read again as its blocks come and go.
    if (current.heading) {
      const again = sectionState(entry);
      if (again.state === 'present') current = again;
    }
    if (current.heading) {
      // Under a heading that names its own group, only what the group holds: questions drawn after
      // it with no heading of their own are no part of the section.
      const group = namedGroup(current.heading);
      const under = sectionElements(current.heading, selector);
      return group ? under.filter((element) => dom.contains(group, element)) : under;
    }
    if (!current.container.isConnected) {
      const again = sectionState(entry);
      if (again.state === 'present' && again.container) current = again;
    }
    return dom.all(current.container, selector);
  };
  const numbered = numberedRow(entry.title);
  // An entry's open editor (marked when it opened) is not one of the section's rows.
  const outsideEditor = (element) => !dom.closest(element, '[data-tavix-history-entry]');
  const idNumber = new RegExp(`${entry.kind}[-_](\\d+)`, 'i');

  // 4.2 Row identifiers.
  const rowHeadings = () => inSection(headingSelector).filter((element) =>
    dom.visible(element) && numbered.test(sectionName(dom.headingText(element))));
  const rowCount = () => {
    const numbers = new Set();
    const headings = rowHeadings();
    if (headings.length) {
      for (const element of headings) numbers.add(sectionName(dom.headingText(element)).match(numbered)[1]);
      return numbers.size;
    }
    for (const element of inSection('input,button,textarea').filter(outsideEditor)) {
      for (const value of [element.id, element.getAttribute('name'), element.getAttribute('data-automation-id')]) {
        const match = String(value || '').match(idNumber);
        if (match) numbers.add(match[1]);
      }
    }
    if (numbers.size) return numbers.size;
    // Entries drawn as blocks whose fields' ids end in the entry's number ("company-name-1",
    // "school--1", "employer_1"): a number two fields or more of the section's end in is an entry.
    const fieldsOf = new Map();
    for (const element of inSection(fieldSelector).filter(outsideEditor)) {
      const identity = element.id || element.getAttribute('name') || '';
      const match = identity.match(/[a-z][-_]+(\d{1,2})(?:_\d+)?$/i);
      if (match) fieldsOf.set(match[1], (fieldsOf.get(match[1]) || 0) + 1);
    }
    return [...fieldsOf.values()].filter((count) => count >= 2).length;
  };
  const visibleFields = () => inSection(fieldSelector).filter((element) => dom.visible(element));

  rows = rowCount();
  // Elsewhere a section drawn as one open block of fields, its ids unnumbered, holds one entry.
  if (!addsRows && rows === 0 && visibleFields().length
    && !inSection('button,[role="button"],a').some(editControl)) {
    rows = 1;
  }
  // 4.2a A timeline: no numbered row, its entries saved as tiles, at most one form open, which this
  // expansion opened. Its tiles are the rows while they are the entries it saved itself.
  let tiled = false;
  if (rows === 0) {
    const tiles = inSection('button,[role="button"],a').filter(editControl).length;
    const saved = timeline.saved[entry.kind] || 0;
    const open = timeline.open && timeline.open.kind === entry.kind ? timeline.open : null;
    if (open) {
      if (!open.form.isConnected || !dom.visible(open.form)) {
        timeline.open = null;
        if (!addsRows) { countShort(entry, rows); continue sections; }
        return finish({ blocked: `The ${entry.title} form closed before it was saved. Your existing entries are retained.` });
      }
      if (!saving) return finish({ editing: true });
      const saves = confirmControls(open.form);
      if (saves.length !== 1) return finish({ blocked: `Review the open ${entry.title} entry: its Save control could not be identified.` });
      const alertBefore = alertIn(open.form);
      saves[0].click();
      // The page's answer: the form gone and one more tile, or an alert of its own that is new.
      const saveDeadline = performance.now() + 6000;
      let shown = false;
      let refused = '';
      while (!shown && !refused && performance.now() < saveDeadline) {
        await sleep(50);
        shown = (!open.form.isConnected || !dom.visible(open.form))
          && inSection('button,[role="button"],a').filter(editControl).length === tiles + 1;
        const alert = open.form.isConnected ? alertIn(open.form) : '';
        refused = alert !== alertBefore ? alert : '';
      }
      if (!shown && !refused && open.form.isConnected) refused = alertIn(open.form);
      if (!shown) {
        if (!addsRows) { countShort(entry, rows); continue sections; }
        return finish({ blocked: `The ${entry.title} entry was not saved${refused ? `: ${refused}` : '.'} Review it before continuing.` });
      }
      timeline.saved[entry.kind] = saved + 1;
      timeline.open = null;
      return finish({ saved: true });
    }
    if (tiles > 0 && tiles !== saved) {
      if (!addsRows) { countShort(entry, rows); continue sections; }
      return finish({ blocked: `Review ${entry.title}: existing entries could not be uniquely matched to the résumé.` });
    }
    if (tiles > 0) {
      tiled = true;
      rows = tiles;
    }
  }
  // 4.3 Enough rows already.
  if (rows >= target) {
    delete pending[entry.kind];
    met.push(entry.kind);
    continue;
  }

  // 4.4 Without a row, anything saved blocks the expansion. Off Workday, a section with neither an
  // Add control nor a field (a review page's summary) is not one to add to.
  if (rows === 0 && !dom.workdayHost() && !visibleFields().length
    && !inSection(addSelector).some(addControl)) {
    continue;
  }
  if (rows === 0) {
    const savedControl = inSection('button,[role="button"],a').some((element) => dom.visible(element)
      && (/^(?:edit|delete|remove)\b/i.test(clean(dom.text(element)))
        || new RegExp(`${entry.kind}(?:Entry|Item)`, 'i').test(element.getAttribute('data-automation-id') || '')));
    // A saved entry's text shows its dates; a section's hint ("List your most recent position
    // first.") or its notice that it holds nothing yet ("No education added yet.") is no entry.
    const savedText = inSection('p').filter((element) => dom.visible(element))
      .some((element) => /\b(?:19|20)\d{2}\b/.test(historyDataText(entry.title, dom.text(element), heading ? dom.text(heading) : '')));
    if (visibleFields().length || savedControl || savedText) {
      if (!addsRows) { countShort(entry, rows); continue sections; }
      return finish({ blocked: `Review ${entry.title}: existing entries could not be uniquely matched to the résumé.` });
    }
  }

  // 4.5 One row at a time.
  while (rows < target) {
    if (pending[entry.kind] !== undefined) {
      if (rows <= pending[entry.kind]) {
        if (!addsRows) { countShort(entry, rows); continue sections; }
        return finish({ blocked: `The additional ${entry.title} entry is still pending. Your existing entries are retained.` });
      }
      delete pending[entry.kind];
    }
    const before = rows;
    const ready = () => {
      if (before === 0 || tiled) return visibleFields().length === 0;
      if (!visibleFields().length || rowCount() !== before) return false;
      const headings = rowHeadings();
      const fields = visibleFields();
      return headings.every((rowHeading, index) => {
        const next = headings[index + 1];
        return fields.some((field) => after(rowHeading, field) && (!next || after(field, next)));
      });
    };
    let settled = ready();
    const readyDeadline = performance.now() + 2500;
    while (!settled && performance.now() < readyDeadline) {
      await sleep(50);
      settled = ready();
    }
    if (!settled) {
      if (!addsRows) { countShort(entry, rows); continue sections; }
      return finish({ blocked: `The ${entry.title} fields have not finished opening. Your existing entries are retained.` });
    }
    const adds = inSection(addSelector).filter(addControl);
    if (adds.length !== 1) {
      // A section of a fixed number of entries, with no Add control, has no place for another.
      if (!addsRows && !adds.length) continue sections;
      if (!addsRows) { countShort(entry, rows); continue sections; }
      return finish({ blocked: `Review ${entry.title} before adding another entry.` });
    }
    pending[entry.kind] = before;
    const dialogsBefore = shownDialogs();
    const fieldsBefore = new Set(visibleFields());
    adds[0].click();
    // The page's answer: one more numbered row, or, where there is none, one form of new fields,
    // in the section or in a dialog it opened.
    const changeDeadline = performance.now() + 2500;
    const rowsNow = () => (tiled ? 0 : rowCount());
    // New fields in one block with its own Save control are an editor the Add opened, even where
    // their ids end in a number as a numbered row's do.
    const opened = () => formAround(visibleFields().filter((field) => !fieldsBefore.has(field)), fieldsBefore)
      || (rowsNow() === 0 ? dialogForm(dialogsBefore) : null);
    let now = rowsNow();
    let form = opened();
    while (now === (tiled ? 0 : before) && !form && performance.now() < changeDeadline) {
      await sleep(50);
      now = rowsNow();
      form = opened();
    }
    if (form) {
      delete pending[entry.kind];
      form.setAttribute('data-tavix-history-entry', entry.section);
      form.setAttribute('data-tavix-history-index', String(timeline.saved[entry.kind] || 0));
      timeline.open = { kind: entry.kind, form };
      created += 1;
      return finish({ editing: true });
    }
    if (now !== before + 1) {
      if (!addsRows) { countShort(entry, rows); continue sections; }
      return finish({ blocked: `The additional ${entry.title} entry did not open uniquely. Your existing entries are retained.` });
    }
    delete pending[entry.kind];
    rows = now;
    created += 1;
  }
  met.push(entry.kind);
}
return finish({});
})()
