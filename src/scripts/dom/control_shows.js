  // ---------------------------------------------------------------------------------------------
  // What a control shows now

  // The caption of a choice nobody has made yet, bare or between dashes ("-- Select --", "--",
  // "Select a value", a picker's "Select a School" or "Choose your country").
  const PLACEHOLDER_CHOICE =
    /^[-–—\s]*(?:(?:(?:select|choose)(?: one| an option| a value| (?:an?|your) [\w'’ /-]{1,40})?|please select|make a selection)[.\s…]*)?[-–—\s]*$/i;
  // A row of a choice list that is no choice but the list speaking of itself: "loading" while it
  // fetches its choices ("Loading…", "Searching...", "Please wait"), "none" when it found none ("No
  // results found", "No matches", "No options available", "Nothing found"); null for a choice.
  const LIST_LOADING_ROW = /^(?:loading|searching|please wait)\b(?:\s+(?:results|options|choices|data|more))?[.\s…]*$/i;
  const LIST_EMPTY_ROW =
    /^(?:no\s+(?:items|results|matches|options|choices|records|data|entries|suggestions)(?:\s+(?:found|available|to\s+show|match(?:ed|es|ing)?(?:\s+your\s+search)?))?|nothing\s+found|no\s+match(?:ing\s+(?:results|options))?(?:\s+found)?)[.!\s…]*$/i;
  const listNotice = (caption) => {
    const words = clean(caption);
    if (LIST_LOADING_ROW.test(words)) return "loading";
    if (LIST_EMPTY_ROW.test(words)) return "none";
    return null;
  };
  // Whether a choice list is still fetching its choices: marked busy, or holding only a loading row.
  const listLoading = (list) =>
    !!list &&
    (attr(list, "aria-busy") === "true" || !!one(list, '[aria-busy="true"]') || listNotice(text(list)) === "loading");

  const TOGGLE_SELECTOR =
    'button[aria-pressed],[role="radio"],[role="checkbox"],[role="switch"],[role="menuitemradio"],[role="menuitemcheckbox"]';
  const LISTBOX_BUTTON_SELECTOR = '[aria-haspopup="listbox"],[role="combobox"]';

  // The chosen options of a select, in order, read from its options. The browser keeps a select's
  // `selectedOptions` collection live once asked for, and while any such collection is kept every
  // attribute change anywhere in the document looks again at every live list the document keeps
  // (the labels collection of each control whose labels were read): after a scan of 250 fields the
  // page's own attribute changes took five times as long.
  const chosenOptions = (select) => {
    const options = select?.options;
    if (!options) return [];
    if (!select.multiple) {
      const at = select.selectedIndex;
      return at >= 0 && options[at] ? [options[at]] : [];
    }
    const chosen = [];
    for (let index = 0; index < options.length; index += 1) if (options[index].selected) chosen.push(options[index]);
    return chosen;
  };

  // A row of toggle buttons under one question (a Yes/No pair and the like) whose buttons need not
  // carry a pressed state of their own: two to eight plain buttons that are the only controls of a
  // group named as a question (role=group or radiogroup named by aria-labelledby or aria-label, or a
  // fieldset with its legend), none of them opening anything, each a short caption. The pressed one
  // says so by aria-pressed or aria-checked, or only by a class of the page's own ("is-active",
  // "_active_x1", "selected").
  const TOGGLE_ROW = '[role="group"],[role="radiogroup"],fieldset';
  const TOGGLE_ROW_CONTROLS =
    'input:not([type="hidden"]),select,textarea,button,a[href],[role="button"],[role="combobox"],[role="checkbox"],[role="radio"],[role="switch"]';
  const PRESSED_CLASS = /(?:^|[-_])(?:active|selected|pressed|checked)(?:[-_]|$)/i;
  const plainButton = (element) => {
    if (!isElement(element) || attr(element, "aria-haspopup") || attr(element, "aria-expanded")) return false;
    if (element.tagName === "BUTTON") {
      const type = attr(element, "type");
      return type === null ? !formOf(element) : type.toLowerCase() === "button";
    }
    return attr(element, "role") === "button" && !matches(element, "input,a[href]");
  };
  const toggleRowOf = (element) => {
    if (!plainButton(element) || clean(text(element)).length > 60) return null;
    let row = parent(element);
    for (let level = 0; row && level < 3 && !matches(row, TOGGLE_ROW); level += 1) row = parent(row);
    if (!row || !matches(row, TOGGLE_ROW)) return null;
    // An uploader's buttons ("Select files", "Delete" beside a file it holds) act on its file: no
    // choices of a question.
    if (one(row, 'input[type="file"]')) return null;
    const legend = matches(row, "fieldset") && [...row.children].find((child) => child.tagName === "LEGEND");
    if (!clean(labelledBy(row) || attr(row, "aria-label") || (legend ? text(legend) : ""))) return null;
    const controls = all(row, TOGGLE_ROW_CONTROLS).filter((control) => visible(control));
    if (controls.length < 2 || controls.length > 8 || !controls.includes(element)) return null;
    return controls.every((control) => plainButton(control) && clean(text(control)).length <= 60) ? row : null;
  };
  const toggleRowButton = (element) => toggleRowOf(element) !== null;
  // The buttons under `root` that may be the choices of a row of toggles: the pressed-state buttons
  // and role=radio controls (with what `also` matches among them, in document order), then the plain
  // buttons of a toggle row, which may carry no pressed state before one of them is chosen.
  const toggleRowCandidates = (root, also = "") => [
    ...all(root, `${also ? `${also},` : ""}button[aria-pressed],[role="radio"]`),
    ...all(root, 'button:not([aria-pressed]):not([role="radio"]),[role="button"]:not([aria-pressed])').filter(toggleRowButton),
  ];
  // Whether a toggle button is the pressed one of its row.
  const togglePressed = (element) => {
    if (attr(element, "aria-pressed") !== null || attr(element, "aria-checked") !== null) {
      return attr(element, "aria-pressed") === "true" || attr(element, "aria-checked") === "true";
    }
    return [...element.classList].some((name) => PRESSED_CLASS.test(name));
  };

  // Workday's multi-select keeps its choices as tokens beside a search input it empties. A token is
  // named by the label or title the site gives its pick, else by its text (which may hold its delete
  // control's, "×").
  const workdayTokens = (element) => {
    if (!onWorkdayHost || !matches(element, "input")) return [];
    const container = workdayPromptContainer(element);
    if (!container) return [];
    const named = (token) => {
      const labelled = matches(token, "[data-automation-label]") ? token : one(token, "[data-automation-label]");
      return clean(attr(labelled, "data-automation-label")) || clean(attr(token, "title"));
    };
    return all(container, '[data-automation-id="selectedItem"]')
      .filter((token) => visible(token))
      .map((token) => named(token) || clean(text(token)) || clean(attr(token, "aria-label")).replace(/,\s*press delete to clear value$/i, ""))
      .filter((value) => value !== "");
  };

  // Selected-item pills beside a search box: a picker that keeps its choices as pills, chips or
  // tokens next to an input it empties (a multi-select's tokens, react-select's value container, a
  // chip list) or its one choice as a caption beside it (a single-value picker). The box's own
  // stretch of the page is its nearest ancestors that hold no other control; a pill there is the
  // innermost element whose class names it so ("select__multi-value__label", "MuiChip-label",
  // "chip", "token", "single-value"), also as a build of scoped styles writes it with a hash after
  // it ("_chip_2f", "chip-x7k2q", "Chip_label__3xK9a"), or that a site marks as its selected item.
  // A pill is named by the label or title the site gives its pick, else by its text without its
  // remove control's.
  const PILL_CLASS =
    /(?:^|[-_]|mui)(?:chip|token|pill|tag|multi-?value|single-?value|selected-?(?:item|value|option))(?:(?:__|-|_)(?:label|text|content|root))?(?:[-_]{1,3}(?=[a-z]*\d)[a-z\d]{2,8})?$/;
  const PILL_MARK = '[data-automation-id="selectedItem"]';
  const PILL_REMOVE = /^(?:[×✕✖x]|remove|delete|clear)\b/i;
  // A class name with its camel-case words apart ("sfToken", "sapMToken" as "sf-token", "sap-m-token").
  const classWords = (name) =>
    name
      .replace(/([a-z0-9])([A-Z])/g, "$1-$2")
      .replace(/([A-Z])([A-Z][a-z])/g, "$1-$2")
      .toLowerCase();
  const pillLike = (node) =>
    isElement(node) &&
    (matches(node, PILL_MARK) ||
      [...node.classList].some((name) => PILL_CLASS.test(name.toLowerCase()) || PILL_CLASS.test(classWords(name))));
  const pillText = (pill) => {
    const labelled = matches(pill, "[data-automation-label]") ? pill : one(pill, "[data-automation-label]");
    const named = clean(attr(labelled, "data-automation-label")) || clean(attr(pill, "title"));
    if (named) return named;
    const own = [];
    const walk = (node) => {
      for (const child of node.childNodes) {
        if (child.nodeType === 3) own.push(child.textContent);
        else if (isElement(child) && !matches(child, 'button,[role="button"],svg') && !PILL_REMOVE.test(clean(attr(child, "aria-label")))) {
          walk(child);
        }
      }
    };
    walk(pill);
    return clean(own.join(" ")).replace(/\s*[×✕✖]$/, "");
  };
  // An open list's options are offered, not chosen; a list of the picks themselves (Workday's
  // "selectedItemList", a horizontal listbox of chosen items) holds pills.
  const PICKS_LIST = '[data-automation-id="selectedItemList"],[aria-orientation="horizontal"]';
  const inOptionList = (node) => {
    const list = closest(node, '[role="listbox"]');
    return !!list && !matches(list, PICKS_LIST);
  };
  const PILL_SCOPE_CONTROLS = 'input:not([type=hidden]),select,textarea';
  const PILL_BOX = 'input[role="combobox"],input[aria-autocomplete],input[aria-haspopup],input[aria-controls],input[aria-owns]';
  // A token box: a text box whose entries become tokens beside it as each is committed (typed, then
  // Enter or a suggestion), as tokenizers, tag inputs, chip inputs and multi-inputs draw it: the
  // box's own stretch of the page (its nearest ancestors holding no other control) is a container
  // so named ("sfTokenizer", "bootstrap-tagsinput", "tagify", "chips-input", "sapMMultiInput",
  // "selectize-input", a plain "tags" or "chips"), or the box, its label or its description says to
  // press Enter after each entry ("Skills (press Enter after each skill)").
  const TOKEN_BOX_CLASS =
    /(?:^|[-_])(?:tokeni[sz]er|tokens?-(?:input|field|box|container|list)|tags?-?(?:input|field|box|container)|tagify|chips?-(?:input|field|box)|multi-?input|selectize-input|tags|chips)(?:$|[-_])/;
  // A box that says to separate its entries by commas keeps them as one text, and is no token box.
  const TOKEN_BOX_HINT = /\b(?:press|hit)\s+(?:enter|return)\b/i;
  const tokenBox = (element) => {
    if (!isElement(element) || !matches(element, 'input[type="text"],input[type="search"],input:not([type])')) return false;
    if (element.readOnly || element.disabled) return false;
    // A search box that searches on Enter ("Type to search, then press Enter") keeps no entries.
    const says = [
      attr(element, "placeholder"),
      attr(element, "aria-label"),
      ...labels(element).map((label) => text(label)),
      ...ariaReferences(element, "aria-describedby").map((node) => text(node)),
    ].join(" ");
    if (TOKEN_BOX_HINT.test(says) && !/\bsearch/i.test(says)) return true;
    let node = parent(element);
    for (let level = 0; node && level < 4 && !matches(node, "form,body,fieldset,label"); level += 1, node = parent(node)) {
      const others = [...node.querySelectorAll(PILL_SCOPE_CONTROLS)].filter((control) => control !== element && visible(control));
      if (others.length) return false;
      if ([...node.classList].some((name) => TOKEN_BOX_CLASS.test(classWords(name)))) return true;
    }
    return false;
  };
  const selectedPills = (element) => {
    if (!matches(element, PILL_BOX) && !closest(element, '[role="combobox"],[aria-haspopup="listbox"]') && !tokenBox(element)) {
      return [];
    }
    let scope = null;
    let node = parent(element);
    // Across open shadow roots: a component's box and its chips may live in its shadow root.
    for (let level = 0; node && level < 5 && !matches(node, "form,body,fieldset,label"); level += 1, node = parent(node)) {
      const others = all(node, PILL_SCOPE_CONTROLS).filter((control) => control !== element && visible(control));
      if (others.length) break;
      scope = node;
    }
    if (!scope) return [];
    const pills = all(scope, "*").filter(
      (node) => pillLike(node) && !contains(node, element) && visible(node) && !inOptionList(node) && !all(node, "*").some(
        (inner) => pillLike(inner) && !matches(node, PILL_MARK),
      ),
    );
    return pills.map(pillText).filter((value) => value !== "" && !PLACEHOLDER_CHOICE.test(value));
  };

  const shownChoice = (value) => {
    const caption = clean(value);
    return caption && !PLACEHOLDER_CHOICE.test(caption) ? [caption] : [];
  };

  const PICKER_FACE = 'a[href],button,[role="button"],[role="combobox"]';
  const faceCaption = (element) => {
    if (!matches(element, 'input[role="button"],input[role="combobox"]')) return null;
    const ids = String(attr(element, "aria-labelledby") || "").split(/\s+/).filter(Boolean);
    const named = ids.map((id) => byId(id, element)).filter((node) => node && node !== element && !element.contains(node));
    const faces = named.filter((node) => {
      const face = closest(node, PICKER_FACE);
      return !!face && face !== element;
    });
    return faces.length && faces.length === named.length ? faces.map((node) => text(node)).join(" ") : null;
  };

  // The chosen option(s) a control shows, and whether they are the text typed into its own entry
  // box (which a combobox may not have taken as its choice).
  const shownValues = (element) => {
    const chosen = (values) => ({ values, typed: false });
    const type = String(element.type || "").toLowerCase();
    if (element.tagName === "INPUT" && ["password", "hidden", "file"].includes(type)) return chosen([]);
    if (element.tagName === "SELECT") {
      // A disabled chosen option is the select's caption, which nobody can choose.
      return chosen(
        chosenOptions(element)
          .filter((option) => option.value !== "" && !option.disabled)
          .flatMap((option) => shownChoice(option.label || option.text)),
      );
    }
    if (element.tagName === "INPUT" && (type === "checkbox" || type === "radio")) return chosen(shownChoice(element.value));
    if (matches(element, TOGGLE_SELECTOR) || toggleRowButton(element)) {
      return chosen(shownChoice(choiceText(element) || attr(element, "aria-label") || element.value));
    }
    const committed = committedChoiceValues(element);
    if (committed.length) return chosen(committed);
    // A picker's entry box named by the caption its face shows (select2's offscreen focusser and
    // the chosen text in the link beside it) holds that caption.
    const face = faceCaption(element);
    if (face !== null) return chosen(shownChoice(face));
    const tokens = workdayTokens(element);
    if (tokens.length) return chosen(tokens);
    const pills = selectedPills(element);
    if (pills.length) return chosen(pills);
    if (matches(element, "input,textarea")) {
      // Nobody types into a read-only box: what it shows is the site's own (a picker's choice).
      const own = clean(element.value);
      if (own) return element.readOnly === true ? chosen(shownChoice(own)) : { values: [own], typed: true };
      return chosen(shownChoice(attr(element, "aria-valuetext")));
    }
    if (attr(element, "role") === "spinbutton") {
      return chosen(shownChoice(attr(element, "aria-valuetext") || attr(element, "aria-valuenow") || text(element)));
    }
    if (matches(element, LISTBOX_BUTTON_SELECTOR) || (onWorkdayHost && matches(element, WORKDAY_PICKER_SELECTOR))) {
      const inner = one(element, "input:not([type=hidden]),textarea");
      if (inner) return shownValues(inner);
      return chosen(shownChoice(attr(element, "aria-valuetext") || choiceText(element)));
    }
    return chosen(shownChoice(typeof element.value === "string" ? element.value : attr(element, "aria-valuetext")));
  };

  // What a control shows now, read as a person reads it: `values` are the chosen option(s), text or
  // tokens (none for a placeholder caption), `value` is them joined, `typed` says they are only the
  // text of its own entry box, and `checked` is whether a check box, radio, pressed toggle or
  // aria-checked role is chosen (null for any other control). The page observation, the fill's
  // "already holds this answer" check and its commit check read a control through this function.
  const controlShows = (element) => {
    if (!isElement(element)) return { value: "", values: [], typed: false, checked: null };
    const shown = shownValues(element);
    const values = [...new Set(shown.values)];
    let checked = null;
    const type = String(element.type || "").toLowerCase();
    if (element.tagName === "INPUT" && (type === "checkbox" || type === "radio")) checked = element.checked === true;
    else if (matches(element, TOGGLE_SELECTOR)) {
      checked = attr(element, "aria-pressed") === "true" || attr(element, "aria-checked") === "true";
    } else if (toggleRowButton(element)) {
      checked = togglePressed(element);
    }
    return { value: values.join("; "), values, typed: shown.typed, checked };
  };

  // Whether a native list cannot be chosen from yet: drawn disabled or busy, or offering no option
  // to choose (a region list that a site loads only once a country is chosen, or one showing only
  // its "Loading…" row).
  const listAwaitingOptions = (element) =>
    isElement(element) &&
    element.tagName === "SELECT" &&
    (element.disabled ||
      attr(element, "aria-busy") === "true" ||
      !Array.from(element.options).some(
        (option) => option.value !== "" && !option.disabled && !listNotice(option.text),
      ));

  // Whether a choice cannot be made yet: a native list awaiting its options, or a lookup or
  // listbox button drawn disabled (a region's cities until the region is chosen).
  const choiceAwaiting = (element) =>
    listAwaitingOptions(element) ||
    (isElement(element) &&
      matches(element, 'input[role="combobox"],[aria-haspopup="listbox"]') &&
      (element.disabled === true || attr(element, "aria-disabled") === "true"));

  // The hidden fields in which a site keeps a box's pick (a place's id or full name beside a box
  // that shows only its name): the hidden inputs of the box's own field, the nearest ancestor that
  // holds them and no other shown control. Read only for a box being written.
  // A hidden field that already holds a value beside a box that shows nothing (neither text nor a
  // pill) keeps no pick of it, since nobody has picked yet: it is a key the site sends with the
  // answer (the question's id, a token), and the box keeps its own text.
  const OTHER_CONTROLS = 'input:not([type=hidden]),select,textarea,[role=combobox],[role=listbox] [role=option]';
  const companionFields = (element) => {
    if (!isElement(element) || !matches(element, "input:not([type=hidden])")) return [];
    let node = parent(element);
    for (let level = 0; node && level < 4; level += 1, node = parent(node)) {
      if (matches(node, "form,body,fieldset")) return [];
      const others = [...node.querySelectorAll(OTHER_CONTROLS)].filter((control) => control !== element && visible(control));
      if (others.length) return [];
      const hidden = [...node.querySelectorAll("input[type=hidden]")];
      if (!hidden.length) continue;
      const blank = !clean(element.value) && selectedPills(element).length === 0;
      return blank ? hidden.filter((field) => !clean(field.value)) : hidden;
    }
    return [];
  };
  // What the site keeps of a box's pick now: its companions' values, one text (empty: nothing).
  const companionRecord = (fields) => fields.map((field) => clean(field.value)).filter(Boolean).join("\n");

  const splitIds = (value) => String(value || "").split(/\s+/).filter(Boolean);

  // The lists a picker controls (its own, its owner's or its inner element's aria-controls and
  // aria-owns), never the page or a form.
  const controlledLists = (element) => {
    if (!isElement(element)) return [];
    const owners = [element];
    const owning = closest(parent(element), "[aria-controls],[aria-owns]");
    if (owning) owners.push(owning);
    owners.push(...all(element, "[aria-controls],[aria-owns]"));
    const roots = [];
    for (const owner of owners) {
      for (const id of [...splitIds(attr(owner, "aria-controls")), ...splitIds(attr(owner, "aria-owns"))]) {
        const root = byId(id, element);
        if (root && !matches(root, "body,form") && !roots.includes(root)) roots.push(root);
      }
    }
    return roots;
  };

  const pickerGridCells = (element) => {
    const GRID = "table,[role=grid],[role=table]";
    const CELL = "td,[role=gridcell],[role=cell]";
    const cells = [];
    for (const root of controlledLists(element)) {
      const grids = [...(matches(root, GRID) ? [root] : []), ...all(root, GRID)];
      for (const grid of grids) {
        for (const cell of all(grid, CELL)) if (!cells.includes(cell)) cells.push(cell);
      }
    }
    return cells.filter((cell) => all(cell, CELL).length === 0);
  };

  // The rows a picker's own list offers to press: the cells of a grid it controls, else the options
  // of a listbox it controls (a lookup of a state's cities drawn as a list of options).
  const pickerRows = (element) => {
    const cells = pickerGridCells(element);
    if (cells.length) return cells;
    const rows = [];
    for (const root of controlledLists(element)) {
      for (const row of [...(matches(root, "[role=option]") ? [root] : []), ...all(root, "[role=option]")]) {
        if (!rows.includes(row)) rows.push(row);
      }
    }
    return rows.filter((row) => all(row, "[role=option]").length === 0);
  };

  // Whether a picker keeps several choices, as a multi-select does: a list it controls says so
  // (aria-multiselectable), or its own frame (its nearest ancestors that hold no other control) is
  // marked as a multi-select's (react-select's "--is-multi" value container, select2's "-multi"
  // container and "--multiple" selection, Choices' "--multiple" list, Tom Select's "multi").
  const SEVERAL_FRAME = /(?:^|[-_])(?:is-)?multi(?:ple|select)?(?:$|[-_])/i;
  const severalChoicePicker = (element) => {
    if (!isElement(element) || matches(element, "select")) return false;
    if (attr(element, "aria-multiselectable") === "true") return true;
    const marked = (root) => attr(root, "aria-multiselectable") === "true" || !!one(root, '[aria-multiselectable="true"]');
    if (controlledLists(element).some(marked)) return true;
    let node = parent(element);
    for (let level = 0; node && level < 5 && !matches(node, "form,body,fieldset,label"); level += 1, node = parent(node)) {
      if ([...node.querySelectorAll(PILL_SCOPE_CONTROLS)].some((other) => other !== element && visible(other))) break;
      if ([...node.classList].some((name) => SEVERAL_FRAME.test(name))) return true;
    }
    return false;
  };

  const ETHNICITY_PROMPT =
    /^(?:(?:are you |do you identify as )?hispanic\s*(?:\/| or )\s*latino|(?:(?:please )?(?:identify|select|indicate|specify|provide) your |what is your )?(?:race(?:\s*\/\s*ethnicity)?|ethnicity\s*\/\s*race))$/i;
  const ethnicityChoicePrompt = (label) => {
    const prompt = String(label ?? "")
      .trim()
      .replace(/[?*.:\s]+$/, "")
      .replace(/\s+/g, " ");
    return ETHNICITY_PROMPT.test(prompt);
  };
