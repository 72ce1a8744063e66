  // ---------------------------------------------------------------------------------------------
  // Requiredness, validity and choices

  const ASHBY_REQUIRED_CLASS = /(?:^|[\s_-])required(?:$|[\s_-])/;
  // Sites mark a required question with an asterisk, Lever with a heavy asterisk (U+2731).
  const REQUIRED_STAR = /[*✱]/;
  const LONE_STAR = /^\s*(["']?)[*✱]\1\s*$/;
  // A label's own class that says required: "required", "is-required" or a BEM "…--required".
  const REQUIRED_LABEL_CLASS = /(?:^|\s)(?:(?:is-)?required|[\w-]+--required)(?=\s|$)/;
  const classOf = (element) => String(element?.className?.baseVal ?? element?.className ?? "");

  // Whether some style rule may draw a lone star before or after an element of the document: a
  // rule for ::before or ::after whose content is a star or comes from an attribute or a variable,
  // or a sheet that cannot be read. Most pages have none, and then no element's pseudo-elements
  // need their style worked out. Read again whenever the document's sheets change.
  const PSEUDO_CONTENT = /:(?::)?(?:before|after)\b/i;
  const FED_CONTENT = /\b(?:attr|var)\(/i;
  let starRules = { print: null, maybe: true };
  // A print of the document's style sheets that changes when a sheet or a top-level rule is added or
  // removed.
  const sheetsPrint = () => {
    const sheets = document.styleSheets;
    let print = `${sheets.length}/${document.adoptedStyleSheets?.length ?? 0}`;
    for (let index = 0; index < sheets.length; index += 1) {
      try {
        print += `/${sheets[index].cssRules.length}`;
      } catch (_) {
        print += "/?";
      }
    }
    return print;
  };
  // Whether some rule of the document's style sheets (imported sheets and the rules inside
  // grouping and nested rules included) passes the test; true as well when a sheet cannot be read.
  const anyStyleRule = (test) => {
    const inRules = (rules) => {
      for (let index = 0; index < rules.length; index += 1) {
        const rule = rules[index];
        if (rule instanceof CSSImportRule) {
          if (inSheet(rule.styleSheet)) return true;
          continue;
        }
        if (test(rule) || (rule.cssRules && inRules(rule.cssRules))) return true;
      }
      return false;
    };
    const inSheet = (sheet) => {
      try {
        return !sheet || inRules(sheet.cssRules);
      } catch (_) {
        return true;
      }
    };
    return [...document.styleSheets, ...(document.adoptedStyleSheets || [])].some(inSheet);
  };
  const drawsStar = (rule) => {
    if (!(rule instanceof CSSStyleRule) || !PSEUDO_CONTENT.test(rule.selectorText || "")) return false;
    const content = rule.style.getPropertyValue("content");
    return !!content && (LONE_STAR.test(content) || FED_CONTENT.test(content));
  };
  const documentMayDrawStar = () => {
    // A script's held reads change no style sheet.
    const print = heldReads ? heldRead("sheetsPrint", document.documentElement, sheetsPrint) : sheetsPrint();
    if (starRules.print !== print) starRules = { print, maybe: anyStyleRule(drawsStar) };
    return starRules.maybe;
  };
  // Elements styled by the document's sheets alone (no shadow tree of their own, not slotted).
  const documentStyled = (element) =>
    element.ownerDocument === document && !element.shadowRoot && !element.assignedSlot && element.getRootNode() === document;

  // A lone star that a style sheet draws before or after the element.
  const drawnStar = (element) => {
    if (documentStyled(element) && !documentMayDrawStar()) return false;
    for (const pseudo of ["::before", "::after"]) {
      try {
        const style = getComputedStyle(element, pseudo);
        if (LONE_STAR.test(style.content || "") && style.display !== "none") return styleOf(element)?.display !== "none";
      } catch (_) {
        // Elements without pseudo-elements.
      }
    }
    return false;
  };

  // A label that marks its control required: a star in its text, a required class on it, or a
  // star drawn by the style sheet on it or on an (often empty) element inside it.
  const labelMarksRequired = (label) => {
    if (REQUIRED_STAR.test(text(label))) return true;
    if (REQUIRED_LABEL_CLASS.test(classOf(label))) return true;
    if (drawnStar(label)) return true;
    const inner = label.querySelectorAll?.("*") || [];
    for (let index = 0; index < inner.length; index += 1) {
      if (drawnStar(inner[index])) return true;
    }
    return false;
  };

  // Uploaders often label their file input with the caption of their button ("Attach") and name
  // the question on the group around it (Greenhouse: role="group" with aria-labelledby).
  const UPLOAD_CAPTION = /^(?:attach|upload|browse|choose|select)(?: (?:a )?files?)?$/i;
  const uploaderQuestionName = (control) => {
    if (String(control?.type || "").toLowerCase() !== "file") return "";
    const own = labels(control);
    if (!own.length || !own.every((label) => UPLOAD_CAPTION.test(text(label)))) return "";
    const group = closest(parent(control), '[role="group"],fieldset');
    if (!group) return "";
    const legend = [...group.children].find((child) => child.tagName === "LEGEND");
    return clean(labelledBy(group) || attr(group, "aria-label") || (legend ? text(legend) : ""));
  };

  const SITE_QUESTION_ROWS = ".ashby-application-form-field-entry, .application-question";
  const choiceGroupRequired = (container, controls) => {
    const members = Array.isArray(controls) ? controls : [];
    if (attr(container, "aria-required") === "true") return true;
    // A group named by an aria-labelledby chain whose ids hold the title and the required mark.
    if (isElement(container) && ariaReferences(container, "aria-labelledby").some(labelMarksRequired)) return true;
    for (const control of members) {
      if (control?.required === true || attr(control, "aria-required") === "true") return true;
      if (labels(control).some(labelMarksRequired)) return true;
      if (REQUIRED_STAR.test(uploaderQuestionName(control))) return true;
    }
    if (workdayHost()) {
      const owner = closest(container, '[data-automation-id^="formField"]');
      if (owner) {
        const label = one(owner, 'label,legend,[data-automation-id="fieldLabel"]');
        if (label && text(label).includes("*")) return true;
        if (attr(owner, "aria-required") === "true") return true;
        if (one(owner, '[aria-label="Required"],[title="Required"]')) return true;
      }
    }
    // One walk up tells whether either site's question row is around the container at all.
    const siteRow = closest(container, SITE_QUESTION_ROWS);
    const entry = siteRow && closest(container, ".ashby-application-form-field-entry");
    if (entry) {
      const title = one(entry, ".ashby-application-form-question-title");
      if (title && visible(title)) {
        if (ASHBY_REQUIRED_CLASS.test(classOf(title))) return true;
        // Some fields (the system Location field) carry the mark on the entry around the title.
        if (ASHBY_REQUIRED_CLASS.test(classOf(entry))) return true;
        let after = "";
        try {
          after = getComputedStyle(title, "::after").content || "";
        } catch (_) {
          after = "";
        }
        if (/^\s*(["']?)\*\1\s*$/.test(after)) return true;
      }
    }
    // Lever: one question per row, its title in the row's first .application-label.
    const leverRow = siteRow && closest(container, ".application-question");
    if (leverRow) {
      const title = one(leverRow, ".application-label");
      if (title && REQUIRED_STAR.test(text(title))) return true;
    }
    return false;
  };

  const checkedState = (element) => element.checked === true || attr(element, "aria-checked") === "true";
  // Checked, or a toggle button pressed.
  const checkedOrPressed = (element) =>
    checkedState(element) ||
    attr(element, "aria-pressed") === "true" ||
    (toggleRowButton(element) && controlShows(element).checked === true);
  const isCheckbox = (element) =>
    String(element?.type || "").toLowerCase() === "checkbox" || attr(element, "role") === "checkbox";
  const CONSENT_SCOPE = /\b(consent|privacy|i agree|i accept|certify|attest|terms (?:of|and))\b/i;

  const checkboxGroupSatisfied = (element) => {
    const group = element?.dataset?.vornApplyGroup;
    if (!group || !isCheckbox(element)) return false;
    const members = all(document, 'input[type="checkbox"],[role="checkbox"]').filter(
      (candidate) => candidate.dataset?.vornApplyGroup === group,
    );
    if (members.length < 2) return false;
    let scope = null;
    for (let node = parent(element); node; node = parent(node)) {
      if (node.tagName === "BODY" || node.tagName === "FORM") return false;
      if (members.every((member) => contains(node, member))) {
        scope = node;
        break;
      }
    }
    if (!scope || attr(scope, "aria-invalid") === "true") return false;
    if (CONSENT_SCOPE.test(text(scope))) return false;
    if (all(scope, "[role=alert]").some((alert) => visible(alert) && text(alert))) return false;
    return members.some(checkedState);
  };

  // A radio button asks its group's question: the group is required when its fieldset or radio group
  // says so even where no button of it carries a mark of its own.
  const radioGroupOf = (element) => {
    if (String(element?.type || "").toLowerCase() !== "radio" || element.tagName !== "INPUT") return null;
    const container = closest(parent(element), 'fieldset,[role="radiogroup"]');
    if (!container) return null;
    const members = all(container, 'input[type="radio"]').filter((other) => !element.name || other.name === element.name);
    return { container, members: members.length ? members : [element] };
  };
  const required = (element) => {
    if (choiceGroupRequired(element, [element])) return !checkboxGroupSatisfied(element);
    const group = radioGroupOf(element);
    return !!group && choiceGroupRequired(group.container, group.members);
  };

  const VALIDITY_FLAGS = [
    "badInput",
    "customError",
    "patternMismatch",
    "rangeOverflow",
    "rangeUnderflow",
    "stepMismatch",
    "tooLong",
    "tooShort",
    "typeMismatch",
  ];
  const nativeInvalid = (element) => {
    if (!element || element.willValidate !== true || !element.validity || element.validity.valid) return false;
    if (VALIDITY_FLAGS.some((flag) => element.validity[flag])) return true;
    if (!element.validity.valueMissing) return false;
    // A required box a picker empties once it shows its pick beside it (a pill, tokens) misses nothing.
    if (committedChoiceValues(element).length > 0 || checkboxGroupSatisfied(element)) return false;
    const shows = controlShows(element);
    return shows.typed || shows.values.length === 0;
  };

  // The message a page shows beside one field of its own (an alert, an error or validation line in
  // the field's own row: "This field is required.", "Enter a valid ZIP code"), else "". The row is
  // the largest ancestor that holds no other control, so that a neighbour's message is never this
  // field's.
  const FIELD_MESSAGE =
    '[role="alert"],[aria-live="assertive"],[class*="error-message"],[class*="errorMessage"],[class*="validation-message"],[class*="input-row__validation"],[class*="feedback--error"],[class*="field-error"],[class*="invalid-feedback"]';
  const FIELD_CONTROL =
    'input:not([type="hidden"]),select,textarea,[role="combobox"],[role="textbox"],[role="radio"],[role="checkbox"],[role="switch"],[role="spinbutton"],[role="listbox"]:not([hidden])';
  const fieldValidationMessage = (element) => {
    if (!element) return "";
    const marks = (node) =>
      [attr(node, "data-vorn-apply-field"), attr(node, "data-vorn-apply-group"), attr(node, "data-vorn-apply-radio-group")].filter(
        (mark) => mark !== null && mark !== undefined && mark !== "",
      );
    const mine = marks(element);
    // The field's own parts: the element, what holds it or what it holds, and the other members of
    // its group (the radios of one question carry one mark or one name).
    const own = (control) =>
      control === element ||
      contains(control, element) ||
      contains(element, control) ||
      marks(control).some((mark) => mine.includes(mark)) ||
      (!!element.name && control.name === element.name) ||
      closest(control, '[role="listbox"],[role="grid"],[role="dialog"]') !== null;
    let row = null;
    for (let node = parent(element); node && node.tagName !== "BODY" && node.tagName !== "FORM"; node = parent(node)) {
      if (all(node, FIELD_CONTROL).some((control) => !own(control))) break;
      row = node;
    }
    // An error message the field names as its own (aria-errormessage, or a described-by line drawn as
    // an error), then the messages of its row.
    const named = String([attr(element, "aria-errormessage"), attr(element, "aria-describedby")].filter(Boolean).join(" "))
      .split(/\s+/)
      .filter(Boolean)
      .map((id) => element.getRootNode?.()?.getElementById?.(id) || document.getElementById(id))
      .filter((message) => message && (attr(element, "aria-errormessage") === message.id || matches(message, FIELD_MESSAGE)));
    for (const message of [...named, ...(row ? all(row, FIELD_MESSAGE) : [])]) {
      if (!visible(message) || closest(message, '[role="listbox"],[role="option"],[role="grid"],[role="dialog"]')) continue;
      const words = clean(text(message));
      if (words) return words;
    }
    return "";
  };

  // The rows of choice buttons under `root`, each one question: the buttons of the nearest group
  // that holds them (a fieldset, a radio group, a role=group named by its question: two Yes/No
  // rows under one fieldset are two questions), with its label, requiredness and whether one is
  // chosen.
  const buttonChoiceGroups = (root) => {
    const choices = toggleRowCandidates(root).filter(
      (choice) =>
        visible(choice) &&
        !(choice.tagName === "INPUT" && String(choice.type).toLowerCase() === "radio") &&
        !choice.querySelector('input[type="radio"]'),
    );
    const groups = new Map();
    for (const choice of choices) {
      const container =
        closest(
          parent(choice),
          'fieldset,[role="radiogroup"],[role="group"][aria-labelledby],[role="group"][aria-label],.ashby-application-form-field-entry',
        ) || parent(choice);
      if (!container) continue;
      if (!groups.has(container)) groups.set(container, []);
      groups.get(container).push(choice);
    }
    const result = [];
    for (const [container, controls] of groups) {
      if (controls.length < 2) continue;
      const title = [...container.children].find((child) =>
        matches(child, ".ashby-application-form-question-title,legend"),
      );
      const label =
        labelledBy(container) ||
        attr(container, "aria-label") ||
        (title ? text(title) : "") ||
        "Required choice";
      result.push({
        container,
        controls,
        required: choiceGroupRequired(container, controls),
        label,
        selected: controls.some((control) => controlShows(control).checked === true),
      });
    }
    return result;
  };

  const TOKEN_SELECTOR =
    '[class*="singleValue"],[class*="single-value"],[class*="multiValue"],[class*="multi-value"]';

  // The value a combobox currently shows: a committed grid choice, or the value tokens that
  // React-Select-like pickers keep beside their cleared search input.
  const committedChoiceValues = (element) => {
    if (!matches(element, 'input[role="combobox"],[role="combobox"]')) return [];
    const committed = window.__tavixCommittedGridChoices?.get?.(element);
    if (
      committed &&
      element.value === committed.value &&
      attr(element, "aria-expanded") !== "true" &&
      attr(element, "aria-invalid") !== "true"
    ) {
      return [committed.label];
    }
    // The scopes the walk below may read; without a token in the widest of them it finds none, and
    // no box needs to be read.
    const scopes = [];
    for (let scope = parent(element); scope && scopes.length < 5; scope = parent(scope)) {
      if (matches(scope, 'form,body,fieldset,[role="listbox"]')) break;
      scopes.push(scope);
    }
    if (!scopes.length || !one(scopes[scopes.length - 1], TOKEN_SELECTOR)) return [];
    for (const scope of scopes) {
      const scopeShown = visible(scope);
      const pickers = all(scope, '[role="combobox"]').filter(
        (picker) =>
          visible(picker) ||
          (picker.tagName === "INPUT" && scopeShown && !closest(picker, "[hidden],[inert],[aria-hidden=true]")),
      );
      if (!(pickers.length === 1 && pickers[0] === element)) return [];
      const tokens = all(scope, TOKEN_SELECTOR).filter(
        (token) =>
          visible(token) &&
          !closest(token, '[role="listbox"],[role="option"]') &&
          !closest(token, 'button,[role="button"],[class*="remove"],[class*="Remove"]') &&
          !all(token, TOKEN_SELECTOR).some(visible),
      );
      const values = [];
      for (const token of tokens) {
        const value = clean(choiceText(token));
        if (value && !values.includes(value)) values.push(value);
      }
      if (values.length) return values;
    }
    return [];
  };

  const recordCommittedChoice = (element, label) => {
    if (!matches(element, "input[role=combobox]")) return;
    if (attr(element, "aria-expanded") === "true" || !element.value) return;
    const normal = (value) => String(value ?? "").trim().toLowerCase();
    if (normal(element.value) !== normal(label)) return;
    window.__tavixCommittedGridChoices ||= new WeakMap();
    window.__tavixObservedGridChoices ||= new WeakSet();
    window.__tavixCommittedGridChoices.set(element, { value: element.value, label });
    if (!window.__tavixObservedGridChoices.has(element)) {
      window.__tavixObservedGridChoices.add(element);
      const forget = () => window.__tavixCommittedGridChoices.delete(element);
      element.addEventListener("input", forget);
      element.addEventListener("change", forget);
    }
  };
