__DOM__
// Reads the level that a Workday prompt shows now, for the choices of the questions popup.
// Arguments: fieldID, reveal (the label of a row to scroll into view first, or ""), focus (the
// control takes the focus first, for the caller's Escape that closes the prompt). A prompt whose
// first level lists categories (a row that opens a second list, as "Job Board" opens Dice,
// Glassdoor and Indeed) is read one level at a time: the caller opens a category and goes back with
// native clicks at the points answered here. Answers {} off a Workday tenant, when the question is
// not one tagged field or when it is no prompt's search box (a list button's menu has one level);
// else {open, control, rows, back}: whether the prompt shows, the point of the control that opens
// it, each row shown ({label, category, point}) and the point of the control that goes back to the
// first level (none there). Given a change to wait for (until: "opened", the prompt open with rows;
// "otherLevel", open with rows other than levelLabels; "firstLevel", the rows levelLabels again) and
// waitLimit in ms, it answers once the page shows it, or at the limit with waitedOut.
/* global fieldID, reveal, until, waitLimit, levelLabels */
const TENANT = /\.(?:myworkdayjobs\.com|myworkdaysite\.com)$/;
if (!TENANT.test(location.hostname)) return {};
// The level shown now.
const look = () => {
  const found = dom.all(document, '[data-vorn-apply-field]').filter((element) => element.getAttribute('data-vorn-apply-field') === fieldID);
  if (found.length !== 1) return {};
  const control = found[0];
  const owner = dom.workdayPromptContainer(control);
  if (!owner) return {};
  if (focus === true) control.focus({ preventScroll: true });

  const pointOf = (element) => {
    if (!element || !dom.visible(element)) return null;
    const box = element.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return null;
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return null;
    const top = document.elementFromPoint(x, y);
    return top && (top === element || element.contains(top)) ? { x, y } : null;
  };

  // The prompt of this control: the element it names as its popup, else the one prompt shown.
  const ids = [control, owner]
    .filter((element) => element)
    .flatMap((element) => [element.getAttribute('aria-controls'), element.getAttribute('aria-owns')].join(' ').split(/\s+/))
    .filter((id) => id);
  let prompt = ids.map((id) => dom.byId(id, control)).find((element) => element && dom.visible(element)) || null;
  if (!prompt) {
    const shown = dom
      .all(document, '[data-automation-id="promptContainer"],[data-automation-id="responsiveMonikerPrompt"],[data-automation-id="activeListContainer"]')
      .filter((element) => dom.visible(element));
    if (shown.length === 1) prompt = shown[0];
  }

  if (!prompt) {
    control.scrollIntoView({ block: 'center', inline: 'nearest', behavior: 'instant' });
    return { open: false, control: pointOf(control), rows: [], back: null };
  }

  const ROW = '[data-automation-id="promptOption"],[data-automation-id="promptLeafNode"],[role="option"]';
  let rows = dom.all(prompt, ROW).filter((row) => dom.visible(row));
  rows = rows.filter((row) => !rows.some((other) => other !== row && row.contains(other)));
  // A row opens a further list when it says so, or when the prompt tells its leaves apart and it is none.
  const opensList = (row) => dom.promptRowOpensLevel(row, rows, prompt);
  const labelOf = (row) =>
    String(row.getAttribute('data-automation-label') || dom.choiceText(row) || dom.text(row)).replace(/\s+/g, ' ').trim();
  const back = dom
    .all(prompt, '[data-automation-id="promptBackButton"],[data-automation-id="backButton"]')
    .find((button) => dom.visible(button) && !button.hidden);
  const revealed = reveal ? rows.find((row) => labelOf(row) === reveal) : null;
  if (revealed) revealed.scrollIntoView({ block: 'nearest', inline: 'nearest', behavior: 'instant' });
  return {
    open: true,
    control: pointOf(control),
    rows: rows.map((row) => ({ label: labelOf(row), category: opensList(row), point: pointOf(row) })).filter((row) => row.label),
    back: back ? pointOf(back) : null,
  };
};

const labelsOf = (level) => (level.rows || []).map((row) => row.label);
const sameLabels = (level) => JSON.stringify(labelsOf(level)) === JSON.stringify(levelLabels || []);
const changes = {
  opened: (level) => level.open === true && labelsOf(level).length > 0,
  otherLevel: (level) => level.open === true && labelsOf(level).length > 0 && !sameLabels(level),
  firstLevel: sameLabels,
};
const change = Object.prototype.hasOwnProperty.call(changes, until) ? changes[until] : null;
if (!change || !(waitLimit > 0)) return look();
const seen = await dom.untilPage(look, change, waitLimit);
return change(seen) ? seen : { ...seen, waitedOut: true };
