  // ---------------------------------------------------------------------------------------------
  // History dates (SmartRecruiters month widgets)

  const MONTHS = [
    "january", "february", "march", "april", "may", "june",
    "july", "august", "september", "october", "november", "december",
  ];

  const historyMonthCanonical = (value) => {
    const input = String(value ?? "").trim();
    let found = /^(\d{4})-(0[1-9]|1[0-2])(?:-01)?$/.exec(input);
    if (found) return `${found[1]}-${found[2]}`;
    found = /^(0?[1-9]|1[0-2])[/.-](\d{4})$/.exec(input);
    if (found) return `${found[2]}-${found[1].padStart(2, "0")}`;
    found = /^([a-z]+)[\s,]+(\d{4})$/i.exec(input);
    if (found) {
      const index = MONTHS.findIndex((month) => month.slice(0, 3) === found[1].slice(0, 3).toLowerCase());
      if (index >= 0 && found[1].length >= 3) return `${found[2]}-${String(index + 1).padStart(2, "0")}`;
    }
    return "";
  };

  // The date part a history field's name asks, when the name gives both its side and its part:
  // "From month" is "start_month", "To (or expected) year" or "End date year" is "end_year".
  const historyDatePartKey = (name) => {
    const words = String(name ?? "").toLowerCase().replace(/[^\p{L}\p{N}]+/gu, " ").trim();
    const found = /^(from|since|start(?:ed)?|to|until|end(?:ed)?)\b(?:.*\s)?(month|year)$/.exec(words);
    if (!found) return null;
    return `${/^(?:from|since|start)/.test(found[1]) ? "start" : "end"}_${found[2]}`;
  };

  const historyMonthNumber = (element) => {
    if (!isElement(element)) return 0;
    const values = [text(element), attr(element, "aria-label"), attr(element, "title")].map((value) =>
      String(value ?? "").trim().toLowerCase(),
    );
    for (let index = 0; index < MONTHS.length; index += 1) {
      const name = MONTHS[index];
      const startsWithName = new RegExp(`^${name}\\b`);
      if (values.some((value) => value === name || value === name.slice(0, 3) || startsWithName.test(value))) {
        return index + 1;
      }
    }
    return 0;
  };

  const onSmartRecruitersHost = pageHost() === SMARTRECRUITERS_JOBS_HOST;
  const smartRecruitersHost = () => onSmartRecruitersHost;
  const historyDateInput = (element) =>
    ["work", "education"].includes(element?.dataset?.tavixHistorySection) &&
    ["start_date", "end_date"].includes(element?.dataset?.tavixHistoryKey);

  const inputLabel = (input) =>
    labelledBy(input) ||
    attr(input, "aria-label") ||
    labels(input)
      .map((label) => text(label))
      .join(" ");

  const historyMonthWidget = (element) => {
    if (!smartRecruitersHost() || !historyDateInput(element)) return null;
    let node = parent(element);
    for (let level = 0; node && level < 8; level += 1, node = parent(node)) {
      if (node.tagName === "BODY" || node.tagName === "FORM") break;
      const dates = all(node, 'input[data-tavix-history-key="start_date"],input[data-tavix-history-key="end_date"]');
      if (dates.length > 1) return null;
      const years = all(node, "input[type=number]").filter(
        (input) => String(inputLabel(input)).trim().toLowerCase() === "year",
      );
      const cells = all(node, "td,button,[role=gridcell],[role=cell],[role=option],[role=button]").filter(
        (cell) => historyMonthNumber(cell) > 0,
      );
      const named = new Set(cells.map(historyMonthNumber));
      if (years.length === 1 && named.size === 12) return { root: node, year: years[0], cells };
    }
    return null;
  };

  const historyMonthVisible = (element) => {
    if (!smartRecruitersHost() || element?.tagName !== "INPUT") return false;
    if (String(attr(element, "type") ?? "").toLowerCase() !== "month" || !historyDateInput(element)) return false;
    if (closest(element, "[hidden],[inert],[aria-hidden=true]")) return false;
    if (!labels(element).some(visible)) return false;
    const own = styleOf(element);
    const box = rectOf(element);
    if (!own || own.display === "none" || own.visibility !== "visible" || !box || !(box.width > 0 && box.height > 0)) {
      return false;
    }
    for (let node = parent(element); node; node = parent(node)) {
      const style = styleOf(node);
      if (!style) continue;
      if (
        style.display === "none" ||
        style.visibility !== "visible" ||
        style.opacity === "0" ||
        style.contentVisibility === "hidden"
      ) {
        return false;
      }
    }
    return true;
  };
