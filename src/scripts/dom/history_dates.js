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

  // One control for a whole month: a month or date input, or a text box whose placeholder gives the
  // month's format ("MM/YYYY"), even where its own names say "month" and "year" together.
  const oneDateControl = (control) =>
    control.tagName === "INPUT" &&
    (["month", "date"].includes(String(control.type).toLowerCase()) ||
      /^(?:mm|yyyy)\s*[/.-]\s*(?:yyyy|mm)$/i.test(String(attr(control, "placeholder") ?? "").trim()));

  // A text box for a whole date: its placeholder gives a day's format ("MM/DD/YYYY", "DD.MM.YYYY",
  // "YYYY-MM-DD"). It keeps a date, never words ("Two weeks").
  const DAY_FORMAT = /^(?:(?:mm|dd)\s*[/.-]\s*(?:dd|mm)\s*[/.-]\s*y{2,4}|y{4}\s*[/.-]\s*mm\s*[/.-]\s*dd)$/i;
  const dateFormatBox = (control) =>
    isElement(control) &&
    matches(control, 'input[type="text"],input:not([type])') &&
    DAY_FORMAT.test(String(attr(control, "placeholder") ?? "").trim());

  // A box for a year alone: its placeholder gives the year's format ("YYYY").
  const oneYearControl = (control) =>
    control.tagName === "INPUT" && /^y{4}$/i.test(String(attr(control, "placeholder") ?? "").trim());

  // A history date's own question: when it began, or until when it went on.
  const SINCE_PROMPT = /^(?:from|since|start(?:ed)?(?:\s+date)?)\b/i;
  const UNTIL_PROMPT = /^(?:to|until|end(?:ed)?(?:\s+date)?)\b/i;

  // The detail of a history entry a field of the entry asks ("title", "company", "start_month",
  // "end_date"…), by its question (`asked`), the words around it (`description`: the question, the
  // control's identities and its owner's label, lower-cased) and the control itself; null when none.
  // The field scanner places every family's entry fields by it, and a family's own editor driver
  // asks it of a field its own table does not name.
  const historyFieldKey = ({ work, asked: question, description, control }) => {
    const asked = String(question ?? "").trim();
    let key = null;
    // "I currently work here", "Current role"; a box ticked "Present Employer" or "Present position":
    // the job runs to the present. A question that names the present employer to ask something else
    // (its name, its title, whether it may be contacted) is not that box.
    const toggle =
      (control.tagName === "INPUT" && String(control.type).toLowerCase() === "checkbox") ||
      ["checkbox", "switch"].includes(String(attr(control, "role") ?? "").toLowerCase());
    if (
      /currently work|current job|current.?role|currentlywork|currentemploy/.test(description) ||
      (toggle && /present.?(?:employer|job|position|role)/.test(description))
    ) {
      key = "current";
    }
    // A job's title, also asked as its "Position" or "Role" alone.
    else if (/job.?title/.test(description) || (work && (/^(?:position\s+)?title\b/i.test(asked) || /^(?:position|role)\s*\**$/i.test(asked)))) {
      key = "title";
    }
    else if (work && /\bcity\b|location/.test(clean([asked, control.id, attr(control, "name")].join(" ")).toLowerCase())) {
      // A job's own place ("City", "employerCity"), asked before the employer's name is looked for.
      key = "location";
    } else if (work && /company|employer/.test(description)) key = "company";
    else if (!work && /school|university|institution/.test(description)) key = "school";
    // Whether a school's degree was completed ("Degree Completed?", "Did you graduate?"), never the
    // date or year of it ("Date completed" is when the entry ended).
    else if (
      !work &&
      !/date|year|month|when/.test(description) &&
      /degree.?complet|complet\w*.{0,24}\bdegree|did you (?:graduate|complete)|\bgraduated\b/.test(description)
    ) {
      key = "completed";
    }
    else if (!work && /degree/.test(description)) key = "degree";
    else if (work && (/role.?description|responsibilit|job.?description/.test(description) || /^(?:description|summary|achievements)\b/i.test(asked))) {
      key = "description";
    }
    else if (!work && /field.?of.?study|area.?of.?study|major|discipline/.test(description)) key = "field_of_study";
    else if (!work && /overall.?result|gpa/.test(description)) key = "gpa";
    else if (/location/.test(description)) key = "location";
    else if (/month|year/.test(description) && !oneDateControl(control)) {
      const part = /month/.test(description) ? "month" : "year";
      // "First Year Attended" ("firstYearAttended") is when the entry began ("attended" is no end).
      if (/from|start|\bfirst/.test(description)) key = `start_${part}`;
      // A school's graduation year or month is when its entry ended.
      else if (/to.?date|end/.test(description) || UNTIL_PROMPT.test(asked) || (!work && /graduat|complet|earned|awarded/.test(description))) {
        key = `end_${part}`;
      }
    } else if (oneDateControl(control)) {
      // One date control asked "From" or "To" (or "Start date", "End date"): a month input, or a
      // text box whose placeholder gives the month's format ("MM/YYYY").
      if (SINCE_PROMPT.test(asked)) key = "start_date";
      else if (UNTIL_PROMPT.test(asked)) key = "end_date";
    } else if (oneYearControl(control)) {
      // A year asked alone ("From", "To (or expected)" over a "YYYY" box): that side's year.
      if (SINCE_PROMPT.test(asked)) key = "start_year";
      else if (UNTIL_PROMPT.test(asked)) key = "end_year";
    }
    return key;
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
