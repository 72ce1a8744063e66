(async () => {
// Recognises Workday's "My Experience" step, opens an empty Work Experience or Education section
// when allowed, and reports what blocks preparation. Never edits or deletes a saved row and never
// presses Add twice for the same section. Argument: expand.
/* global expand, sectionName, sectionHeadings, sectionElements, historyDataText */
__APPLICATION_DOM__
__WORKDAY_SECTION_MEMBERSHIP__
const mayExpand = typeof expand !== 'undefined' && expand === true;
const { clean, sleep } = dom;
const controlLabel = (element) => clean(element.getAttribute('aria-label')) || clean(dom.text(element)) || clean(element.value);
const usable = (element) => dom.visible(element) && dom.enabled(element);
const headingSelector = 'h1,h2,h3,h4,h5,h6,[role="heading"]';
const controlSelector = 'button, input[type="submit"], input[type="button"], [role="button"], a';
const fieldSelector = 'input:not([type="hidden"]):not([type="file"]),select,textarea,[role="combobox"]';
const entrySelector = '[data-automation-id="workExperienceEntry"],[data-automation-id="educationEntry"],[data-automation-id="workExperienceItem"],[data-automation-id="educationItem"]';
const addPattern = /^add(?: another)?(?: (?:work )?experience| education)?$/i;
const editPattern = /^(?:delete|remove|edit)\b/i;

if (!/(?:^|\.)(?:myworkdayjobs\.com|myworkdaysite\.com)$/i.test(location.hostname)) return { recognized: false, blocked: [] };

const visibleHeadings = () => dom.all(document, headingSelector).filter((heading) => dom.visible(heading));
const headingNamed = (name) => visibleHeadings().some((heading) => sectionName(dom.text(heading)) === name);

// The review step.
if (headingNamed('review')) {
  const submits = dom.all(document, 'button, input[type="submit"], [role="button"]').filter((element) =>
    usable(element) && /^submit(?: (?:my )?application)?$/i.test(controlLabel(element)));
  if (submits.length === 1) return { recognized: true, blocked: [] };
}

// The experience step.
const saveAndContinue = dom.all(document, controlSelector).filter((element) =>
  usable(element) && /^save\s+(?:and|&)\s+continue$/i.test(controlLabel(element)));
if (!headingNamed('my experience') || saveAndContinue.length !== 1
  || !(headingNamed('work experience') || headingNamed('education'))) {
  return { recognized: false, blocked: [] };
}

const waitFor = async (test, every, limit) => {
  const deadline = performance.now() + limit;
  for (;;) {
    if (test()) return true;
    if (performance.now() >= deadline) return false;
    await sleep(every);
  }
};

const blocked = [];
for (const title of ['work experience', 'education']) {
  const headings = sectionHeadings().filter((heading) => sectionName(dom.text(heading)) === title);
  if (!headings.length) continue;
  const openBlock = `Open ${title} and review its entries`;
  if (headings.length > 1) {
    blocked.push(openBlock);
    continue;
  }
  const heading = headings[0];
  const openFields = () => sectionElements(heading, fieldSelector).filter((element) => dom.visible(element));
  if (openFields().length) continue;

  // A populated row's heading is no permission to add a duplicate row: wait for its fields.
  const numbered = new RegExp(`^${title}\\s+\\d+$`);
  const rowHeadings = sectionElements(heading, headingSelector).filter((element) =>
    dom.visible(element) && numbered.test(sectionName(dom.text(element))));
  const entries = sectionElements(heading, entrySelector).filter((element) => dom.visible(element));
  const addAnother = sectionElements(heading, controlSelector).filter((element) =>
    dom.visible(element) && /^add another$/i.test(controlLabel(element)));
  if (rowHeadings.length || entries.length || addAnother.length) {
    if (!await waitFor(() => openFields().length > 0, 75, 2500)) {
      blocked.push(`The existing ${title} fields have not finished opening. Retry preparation in this browser.`);
    }
    continue;
  }

  // The section scope and the container with its Add control.
  const sectionNamesOf = (node) => dom.all(node, headingSelector).filter((element) =>
    dom.visible(element) && ['work experience', 'education', 'languages'].includes(sectionName(dom.text(element)))).length;
  const hasAdd = (node) => dom.all(node, controlSelector).some((element) => dom.visible(element) && addPattern.test(controlLabel(element)));
  let scope = null;
  let container = null;
  for (let node = dom.parent(heading); node && node !== document.body && node !== document.documentElement; node = dom.parent(node)) {
    if (sectionNamesOf(node) > 1) break;
    scope = node;
    if (!container && hasAdd(node)) container = node;
  }
  const showsEntry = (node) => !!node && (
    dom.all(node, fieldSelector).some((element) => dom.visible(element))
    || dom.all(node, entrySelector).some((element) => dom.visible(element))
    || dom.all(node, controlSelector).some((element) => dom.visible(element) && editPattern.test(controlLabel(element))));

  if (!container) {
    const saved = !!scope && (dom.all(scope, fieldSelector).some((element) => dom.visible(element))
      || dom.all(scope, controlSelector).some((element) => dom.visible(element) && editPattern.test(controlLabel(element))));
    if (saved || !mayExpand) continue;
    const sectionControls = sectionElements(heading, controlSelector);
    const editable = sectionControls.some((element) => dom.visible(element) && editPattern.test(controlLabel(element)));
    const adds = sectionControls.filter((element) => usable(element) && addPattern.test(controlLabel(element)));
    if (editable || adds.length !== 1 || heading.getAttribute('data-vorn-apply-opening') === 'true') {
      blocked.push(openBlock);
      continue;
    }
    heading.setAttribute('data-vorn-apply-opening', 'true');
    adds[0].click();
    if (!await waitFor(() => openFields().length > 0, 50, 2000)) blocked.push(openBlock);
    continue;
  }

  if (showsEntry(container) || !mayExpand) continue;

  // Tenant guidance is no saved entry; any other text is treated as one.
  let remaining = dom.text(container);
  const removeText = (text) => {
    const part = clean(text);
    if (part) remaining = remaining.split(part).join(' ');
  };
  removeText(dom.text(heading));
  // A control named by its aria-label ("Add Work Experience") still shows its own text ("Add").
  for (const control of dom.all(container, controlSelector)) {
    removeText(controlLabel(control));
    removeText(dom.text(control));
  }
  remaining = clean(remaining).replace(/Only fields marked.*?other fields\.?/gi, ' ');
  remaining = clean(historyDataText(title, clean(remaining), dom.text(heading)));
  if (remaining) {
    blocked.push(`Review existing ${title} before adding another entry`);
    continue;
  }

  const adds = dom.all(container, controlSelector).filter((element) => usable(element) && addPattern.test(controlLabel(element)));
  if (adds.length !== 1 || heading.getAttribute('data-vorn-apply-opening') === 'true') {
    blocked.push(openBlock);
    continue;
  }
  heading.setAttribute('data-vorn-apply-opening', 'true');
  const add = adds[0];
  add.scrollIntoView({ block: 'nearest' });
  if (!add.isConnected || !usable(add)) {
    blocked.push(openBlock);
    continue;
  }
  add.click();
  // A tenant may draw the whole step anew for the row it adds: the section is then read again by
  // its heading's name, in the page as it is now.
  const rowShown = () => (container.isConnected ? showsEntry(container) : openFields().length > 0
    || sectionElements(heading, entrySelector).some((element) => dom.visible(element)));
  if (!await waitFor(rowShown, 50, 2000)) blocked.push(openBlock);
}

// Structure diagnostics of the step.
const identity = (element) => ({
  tag: element.tagName.toLowerCase(),
  id: element.id || '',
  automation: element.getAttribute('data-automation-id') || '',
  role: element.getAttribute('role') || '',
});
const rootKind = (element) => {
  const rootNode = element.getRootNode();
  if (rootNode === document) return 'document';
  return rootNode && rootNode.host ? rootNode.host.tagName.toLowerCase() : 'other';
};
const rectOf = (element) => {
  const rect = element.getBoundingClientRect();
  return { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
};
const ancestors = (element, count) => {
  const list = [];
  for (let node = dom.parent(element); node && list.length < count; node = dom.parent(node)) list.push(node);
  return list;
};
const diagnostics = {
  headings: visibleHeadings().filter((heading) => /^(?:my experience|work experience|education)(?:\s+\d+)?$/i.test(clean(dom.text(heading))))
    .map((heading) => {
      const name = sectionName(dom.text(heading));
      const membersOf = ['work experience', 'education'].includes(name)
        ? sectionElements(heading, 'input,select,textarea').length : 0;
      return { ...identity(heading), label: clean(dom.text(heading)), root: rootKind(heading), members: membersOf };
    }),
  degreeControls: dom.all(document, '[data-automation-id^="formField"]').filter((field) => {
    const first = dom.one(field, 'label');
    return !!first && /^degree\s*\*?$/i.test(clean(dom.text(first)));
  }).flatMap((field) => dom.all(field, 'button,select,[role="combobox"]').map((control) => ({
    ...identity(control),
    visible: dom.visible(control),
    expanded: control.getAttribute('aria-expanded'),
    haspopup: control.getAttribute('aria-haspopup'),
    classes: String(control.className || ''),
    rect: rectOf(control),
    attributes: Array.from(control.attributes)
      .filter((attribute) => /^(?:role|id|type|data-automation-id|aria-.*|tabindex)$/.test(attribute.name))
      .map((attribute) => [attribute.name, attribute.value]),
  }))),
  choiceStructure: dom.all(document, '[role="listbox"],[role="option"],[data-automation-id="promptOption"]').map((element) => {
    const text = clean(dom.text(element));
    return {
      ...identity(element),
      visible: dom.visible(element),
      classes: String(element.className || ''),
      degreeLabel: /^(?:select one|masters?|bachelors?|associates?|doctorate|hs\/ged)/i.test(text) ? text.slice(0, 400) : '',
      rect: rectOf(element),
      parents: ancestors(element, 3).map((parent) => {
        const rect = parent.getBoundingClientRect();
        return { ...identity(parent), visible: dom.visible(parent), width: rect.width, height: rect.height };
      }),
    };
  }),
  controls: dom.all(document, 'input:not([type=password]),select,textarea').map((element) => ({
    ...identity(element),
    type: String(element.type || ''),
    visible: dom.visible(element),
    connected: element.isConnected,
    root: rootKind(element),
    ancestors: ancestors(element, 6).map(identity),
  })),
};
return { recognized: true, blocked, diagnostics };
})()
