// Fill-script fragment: the month picker of SmartRecruiters' résumé history dates (a year input and
// a grid of twelve month cells). Relies on the fill script's wait and setNativeValue.
/* global wait, setNativeValue */
/* exported fillSmartHistoryMonth */
async function fillSmartHistoryMonth(field, value) {
  const wanted = String(value ?? '');
  if (!/^\d{4}-(?:0[1-9]|1[0-2])$/.test(wanted)) return false;
  if (!field || field.getAttribute('data-tavix-history-format') !== 'month-picker' || !field.isConnected
    || field.disabled || dom.closest(field, '[hidden],[inert],[aria-hidden=true]')) return false;
  const year = Number(wanted.slice(0, 4));
  const month = Number(wanted.slice(5, 7));
  if (year < 1900 || year > 2200) return false;

  const commit = () => {
    field.setAttribute('data-tavix-history-committed-month', wanted);
    field.setAttribute('data-tavix-history-committed-display', field.value);
    return true;
  };
  const shows = () => dom.historyMonthCanonical(field.value) === wanted;
  const cellsShown = (widget) => !!widget && widget.cells.some((cell) => dom.visible(cell));

  let widget = dom.historyMonthWidget(field);
  if (!widget || !dom.visible(widget.root)) return false;
  if (shows() && !cellsShown(widget)) return commit();

  const form = dom.closest(widget.root, 'form') || field.form;
  const stopSubmit = (event) => {
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  if (form) form.addEventListener('submit', stopSubmit, true);
  try {
    if (!dom.visible(widget.year)) {
      const visibleLabel = dom.labels(field).find((item) => dom.visible(item));
      const opener = dom.visible(field) ? field : visibleLabel;
      if (!opener) return false;
      opener.click();
      for (let attempt = 0; attempt < 15; attempt += 1) {
        const current = dom.historyMonthWidget(field);
        if (current && dom.visible(current.year)) break;
        await wait(50);
      }
    }
    widget = dom.historyMonthWidget(field);
    if (!widget) return false;
    const yearInput = widget.year;
    if (!dom.visible(yearInput) || yearInput.disabled || yearInput.readOnly) return false;
    const min = yearInput.getAttribute('min');
    const max = yearInput.getAttribute('max');
    if ((min !== null && min !== '' && year < Number(min)) || (max !== null && max !== '' && year > Number(max))) return false;

    setNativeValue(yearInput, String(year));
    yearInput.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
    yearInput.dispatchEvent(new Event('change', { bubbles: true, composed: true }));
    await wait(100);
    widget = dom.historyMonthWidget(field);
    if (!widget || String(widget.year.value) !== String(year)) return false;

    const cells = widget.cells.filter((cell) => dom.visible(cell) && dom.historyMonthNumber(cell) === month);
    const buttons = cells.filter((cell) => cell.matches('button,[role=button]'));
    const targets = buttons.length ? buttons : cells.filter((cell) => !cells.some((other) => other !== cell && cell.contains(other)));
    if (targets.length !== 1) return false;
    targets[0].click();

    for (let attempt = 0; attempt < 20; attempt += 1) {
      await wait(50);
      if (!field.isConnected) return false;
      if (shows() && !cellsShown(dom.historyMonthWidget(field))) return commit();
    }
    return false;
  } finally {
    if (form) form.removeEventListener('submit', stopSubmit, true);
  }
}
