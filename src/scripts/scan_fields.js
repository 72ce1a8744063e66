(async () => {
  // Field scanner: reads the application form of one frame and returns its questions as a list of
  // fields — every shown text input, select, text area, combobox, button-based picker, radio group
  // and checkbox group, with its prompt, options, requiredness and, for work and education history
  // rows, which entry and which part of it the control is.
  //
  // Every reported control is tagged with an identifier (data-vorn-apply-field, -group,
  // -radio-group) that the plan, the fill script and the widget drivers use to find it again, and
  // identity receipts are left on window so that those scripts can refuse a control that has since
  // changed:
  //   __vornApplyFieldScan              the running scan's token {cancelled}
  //   __vornApplyTextIdentities         text control → does it still have its scanned identity?
  //   __vornApplyTextPlanIdentities     field id → does a candidate have that field's identity?
  //   __tavixScannedFieldIdentities     field id → {element, descriptor, valid} for single controls
  //   __tavixScannedChoiceGroups        group id → {id, label, type, options, url, controls, valid}
  //   __vornApplyComboboxOptionCache    option-cache key → options read from that combobox
  //   __vornApplyAwaitingLists          field id → {element, changed, watch} for native lists read
  //                                     while they waited for their options
  //
  // Arguments (free variables, both optional):
  //   eagerOptionDiscovery  absent or true: open every custom combobox without cached options;
  //                         false: open only the sensitive prompts (demographics, work authorisation)
  //   optionFieldIDs        field ids of the latest full scan: read only their options and return
  //                         [{id, options}] (option-discovery mode)
  //
  // The whole text is one immediately invoked async arrow function; it evaluates to a promise that
  // rejects with "Application field scan cancelled" when a newer scan starts while this one runs.
  /* global optionFieldIDs, eagerOptionDiscovery */
  __PORTAL_SEARCH_GUARD__

  const MAX_FIELDS = 250;
  const CANCELLED = "Application field scan cancelled";

  // --- Scan token -------------------------------------------------------------------------------

  if (window.__vornApplyFieldScan) window.__vornApplyFieldScan.cancelled = true;
  const token = { cancelled: false };
  window.__vornApplyFieldScan = token;
  const checkPoint = () => {
    if (token.cancelled) throw new Error(CANCELLED);
  };
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // The portal guard works out each form's search verdict once in this scan.
  const guardScan = portalSearchScan();

  const requestedFieldIDs =
    typeof optionFieldIDs !== "undefined" && Array.isArray(optionFieldIDs) ? optionFieldIDs : null;
  const discoveryMode = requestedFieldIDs !== null;
  const eager =
    typeof eagerOptionDiscovery === "undefined" || eagerOptionDiscovery === null || eagerOptionDiscovery === true;

  if (!discoveryMode) {
    window.__vornApplyTextPlanIdentities = new Map();
    window.__tavixScannedFieldIdentities = new Map();
    window.__tavixScannedChoiceGroups = new Map();
    for (const entry of window.__vornApplyAwaitingLists?.values() ?? []) entry.watch.disconnect();
    window.__vornApplyAwaitingLists = new Map();
  }
  window.__vornApplyTextIdentities ||= new WeakMap();

  // An embedded Greenhouse application is scanned inside its own frame, through the frame bridge.
  if (dom.greenhouseApplicationFrame(document)) return [];

  window.__vornApplyComboboxOptionCache ||= new Map();
  const optionCache = window.__vornApplyComboboxOptionCache;

  // --- Text helpers ---------------------------------------------------------------------------

  const { clean } = dom;
  const clip = (value, limit = 1000) => clean(value).slice(0, limit);
  const attr = (element, name) => element?.getAttribute?.(name) ?? null;
  const is = (element, selector) => {
    try {
      return !!element && element.nodeType === 1 && element.matches(selector);
    } catch (_) {
      return false;
    }
  };
  // The first of the candidate texts, worked out in order, that is not blank after cleaning.
  const firstWritten = (...candidates) => {
    for (const candidate of candidates) {
      const value = candidate();
      if (clean(value)) return value;
    }
    return undefined;
  };
  // The first child element that passes the test (a plain walk; collections iterate slowly).
  const childWhere = (node, test) => {
    for (let child = node?.firstElementChild; child; child = child.nextElementSibling) {
      if (test(child)) return child;
    }
    return null;
  };
  const host = String(location.hostname || "").toLowerCase();
  const hostIs = (domain) => host === domain || host.endsWith(`.${domain}`);
  const workdayHost = hostIs("myworkdayjobs.com") || hostIs("myworkdaysite.com");
  const smartRecruitersHost = host === "jobs.smartrecruiters.com";
  const greenhouseBoardHost = ["boards.greenhouse.io", "job-boards.greenhouse.io"].includes(host);
  const greenhouseDomain = host.endsWith("greenhouse.io");
  const linkedInPage = host.endsWith("linkedin.com");
  const pageAddress = () => location.href;
  const idTime = () => Date.now().toString(36);
  const HIDDEN_SCOPE = "[hidden],[inert],[aria-hidden=true]";

  const MEANINGLESS =
    /^(?:yes|no|(?:select|choose)(?: one| an option)?(?:[.\s…]*required)?[.\s…]*|required|search|start typing\.\.\.|clear selection|unlabelled field)$/i;
  const meaningful = (value) => {
    const clipped = clip(value);
    return clipped.length > 1 && clipped !== "*" && !MEANINGLESS.test(clipped);
  };

  // --- Scan root ------------------------------------------------------------------------------

  const scanRoot = (() => {
    if (!linkedInPage) return document;
    const candidates = [];
    for (const selector of [
      '[data-testid="dialog-content"], .jobs-easy-apply-modal__content, .artdeco-modal__content',
      '[role="dialog"]',
    ]) {
      for (const found of dom.all(document, selector)) {
        if (!candidates.includes(found) && dom.visible(found)) candidates.push(found);
      }
    }
    const holdsControl = (root) =>
      dom.one(root, 'input, select, textarea, [role="combobox"], [role="radio"], [role="checkbox"]') !== null;
    const holdsStepAction = (root) =>
      dom
        .pressControls(root)
        .some((button) => dom.applicationActionCaption(clip(attr(button, "aria-label") || button.value || dom.text(button))));
    return (
      candidates.find((root) => holdsControl(root) && holdsStepAction(root)) ||
      candidates.find(holdsControl) ||
      document
    );
  })();
  let scanRootText = null;
  const rootText = () => {
    if (scanRootText === null) scanRootText = dom.text(scanRoot === document ? document.body : scanRoot);
    return scanRootText;
  };

  // --- Shown controls -------------------------------------------------------------------------

  const inputType = (control) => String(control?.type || "").toLowerCase();
  const firstLabel = (control) => dom.labels(control)[0] || dom.closest(control, "label");

  // The outermost offset parent of an element in a fixed layer is that layer (a fixed box has no
  // offset parent); of any other element it is the body.
  // The controls of a form share their offset parents, so the answer is kept per first one.
  const outermostFixed = (element) => {
    let outermost = element;
    while (outermost.offsetParent) outermost = outermost.offsetParent;
    try {
      return getComputedStyle(outermost).position === "fixed";
    } catch (_) {
      return false;
    }
  };
  const fixedLayer = (element) => {
    const first = element.offsetParent;
    return first ? dom.heldRead("fixedLayer", first, () => outermostFixed(first)) : outermostFixed(element);
  };
  // Boxes that no person can reach: wholly above or left of the page's origin (moved off-screen,
  // where no scrolling brings them), or in a fixed layer wholly outside the window (a closed
  // slide-in panel). Anti-spam traps hide their fields this way.
  const reachable = (element) => {
    const box = dom.heldRead("box", element, () => element.getBoundingClientRect());
    if (box.right > 0 && box.bottom > 0 && box.left < innerWidth && box.top < innerHeight) return true;
    if (box.right + scrollX <= 0 || box.bottom + scrollY <= 0) return false;
    return !fixedLayer(element);
  };

  // Fields meant for robots, not people: a captcha's response box, and anti-spam traps that say so
  // in their name or label. Filling either gets an application dropped as spam.
  const CAPTCHA_RESPONSE = /^(?:g-recaptcha|h-captcha|cf-turnstile)-response(?:-\d+)?$/i;
  const CAPTCHA_WIDGET = ".g-recaptcha, .h-captcha, .cf-turnstile, .grecaptcha-badge";
  const TRAP_NAME = /honey[\s_-]*pot/i;
  const TRAP_PROMPT =
    /\b(?:leave (?:this|it)(?: field)? (?:blank|empty)|do not (?:fill|enter|type|complete)|don['’]t (?:fill|enter|type|complete)|if you are (?:a )?human)\b/i;
  const robotIdentity = (value) => !!value && (CAPTCHA_RESPONSE.test(value) || TRAP_NAME.test(value));
  const trapPrompt = (value) => !!value && TRAP_PROMPT.test(value);
  // `inMarkedScope`: whether the control has an ancestor that is hidden or a captcha widget.
  const meantForRobots = (control, inMarkedScope) => {
    if (robotIdentity(attr(control, "name")) || robotIdentity(control.id) || robotIdentity(attr(control, "class"))) {
      return true;
    }
    if (inMarkedScope && dom.closest(control, CAPTCHA_WIDGET)) return true;
    if (trapPrompt(attr(control, "aria-label")) || trapPrompt(attr(control, "placeholder"))) return true;
    return dom.labels(control).some((label) => TRAP_PROMPT.test(dom.text(label)));
  };

  const HIDDEN_OR_CAPTCHA_SCOPE = `${HIDDEN_SCOPE},${CAPTCHA_WIDGET}`;
  const shown = (control) => {
    // One walk up for both scopes; most controls are in neither.
    const inMarkedScope = !!dom.closest(control, HIDDEN_OR_CAPTCHA_SCOPE);
    if ((inMarkedScope && dom.closest(control, HIDDEN_SCOPE)) || meantForRobots(control, inMarkedScope)) return false;
    if ((dom.visible(control) || dom.historyMonthVisible(control)) && reachable(control)) return true;
    if (control.tagName === "INPUT" && ["radio", "checkbox"].includes(inputType(control))) {
      // Sites hide the native circle or box (often off-screen) and draw the label instead.
      const label = firstLabel(control);
      return !!label && dom.visible(label) && reachable(label);
    }
    return false;
  };

  // --- Prompts --------------------------------------------------------------------------------

  // A help line under a question's title ("Please give a yearly figure…"): named by the control's
  // aria-describedby, or classed as help, hint or description.
  const DESCRIPTION_CLASS = /(?:^|[\s_-])(?:help|hint|description|instructions?)(?:$|[\s_-])/i;
  const describes = (element, node) => {
    if (DESCRIPTION_CLASS.test(String(attr(element, "class") || ""))) return true;
    if (!element.id) return false;
    const owners = [node, ...dom.all(node, "[aria-describedby]")];
    return owners.some((owner) => String(attr(owner, "aria-describedby") || "").split(/\s+/).includes(element.id));
  };
  const FORM_CONTROL = "input:not([type=hidden]), select, textarea, [role=combobox], [role=radio], [role=checkbox]";
  // An on/off control drawn without an input: an ARIA checkbox or switch (a button or a span).
  const TOGGLE_ELEMENT = '[role="checkbox"]:not(input),[role="switch"]:not(input)';

  // The nearest meaningful text before a node. A help line is passed over when the element right
  // before it is the question's title (text without controls of its own), and kept otherwise.
  const precedingText = (node) => {
    let level = node;
    for (let depth = 0; level && depth < 6; depth += 1, level = dom.parent(level)) {
      if (level.tagName === "BODY") break;
      let help = "";
      let sibling = level.previousElementSibling;
      for (let count = 0; sibling && count < 4; count += 1, sibling = sibling.previousElementSibling) {
        const candidate = clip(dom.text(sibling), 2000);
        if (help) return meaningful(candidate) && !dom.one(sibling, FORM_CONTROL) ? candidate : help;
        if (!meaningful(candidate)) continue;
        if (!describes(sibling, node)) return candidate;
        help = candidate;
      }
      if (help) return help;
    }
    return "";
  };

  const labelText = (label) => {
    if (!label) return "";
    const plain = clip(dom.labelPromptText(label), 2000);
    if (meaningful(plain)) return plain;
    const composed = clip(dom.text(label), 2000);
    return meaningful(composed) ? composed : "";
  };

  const SHOWN_CONTROL = `input:not([type=hidden]),select,textarea,${dom.workdayPickerSelector},[role=combobox]`;
  const STRIPPED_FROM_PROMPT =
    "input,select,textarea,button,[role=button],[role=combobox],[role=listbox],[role=option],[hidden],[inert],[aria-hidden=true]";

  // A file input whose own labels only repeat its button's caption ("Attach") is named by the
  // group around the uploader (Greenhouse: role="group" with aria-labelledby on the question).
  const UPLOAD_CAPTION = /^(?:attach|upload|browse|choose|select)(?: (?:a )?files?)?$/i;
  const uploaderQuestion = (control) => {
    if (inputType(control) !== "file") return "";
    const own = dom.labels(control);
    if (!own.length || !own.every((label) => UPLOAD_CAPTION.test(dom.text(label)))) return "";
    const group = dom.closest(dom.parent(control), '[role="group"],fieldset');
    if (!group) return "";
    const legend = childWhere(group, (child) => child.tagName === "LEGEND");
    const name = clip(dom.labelledBy(group) || attr(group, "aria-label") || (legend ? dom.text(legend) : ""), 2000);
    return meaningful(name) ? name : "";
  };

  // A picker's entry box named by the caption its face shows (select2's offscreen focusser,
  // labelled by the chosen text inside the link a person clicks: "Select a School", then the
  // school chosen) is named by its own label instead, when it has one: the caption is its answer.
  const PICKER_FACE = 'a[href],button,[role="button"],[role="combobox"]';
  const namesOwnChoice = (control, named) => {
    const face = dom.closest(named, PICKER_FACE);
    return !!face && face !== control && dom.labels(control).some((label) => meaningful(labelText(label)));
  };
  // The question an aria-labelledby chain names, without the parts that are the control itself or
  // inside it: a listbox button named "its question, its caption" shows its answer in the caption.
  const ownLabelledBy = (control) => {
    const references = attr(control, "aria-labelledby");
    if (!references) return "";
    return references
      .split(/\s+/)
      .filter((id) => id)
      .map((id) => dom.byId(id, control))
      .filter((named, at, all) => named && all.indexOf(named) === at && named !== control && !dom.contains(control, named))
      .filter((named) => !namesOwnChoice(control, named))
      .map((named) => dom.text(named))
      .join(" ");
  };

  const labelFor = (control) => {
    if (workdayHost) {
      const owner = dom.closest(control, '[data-automation-id^="formField"]');
      const label = owner
        ? dom.one(
            owner,
            'label,legend,[data-automation-id="fieldLabel"],[data-automation-id="questionLabel"]',
          )
        : null;
      const fieldLabel = labelText(label);
      if (
        meaningful(fieldLabel) &&
        (is(control, 'button,[role="button"],[role="combobox"]') ||
          /search/i.test(attr(control, "placeholder") || ""))
      ) {
        return clip(fieldLabel, 2000);
      }
      if (is(control, dom.workdayPickerSelector) || is(control, "[role=combobox]")) {
        let node = dom.parent(control);
        for (let depth = 0; node && depth < 8; depth += 1, node = dom.parent(node)) {
          if (node.tagName === "BODY" || node.tagName === "FORM") break;
          const neighbour = dom
            .all(node, SHOWN_CONTROL)
            .some(
              (other) =>
                other !== control &&
                dom.visible(other) &&
                !dom.closest(other, HIDDEN_SCOPE) &&
                !dom.contains(other, control) &&
                !dom.contains(control, other),
            );
          if (neighbour) break;
          // Copying custom elements runs their constructors, the page's own code.
          dom.releaseReads();
          const copy = node.cloneNode(true);
          for (const stripped of copy.querySelectorAll(STRIPPED_FROM_PROMPT)) stripped.remove();
          const prompt = clip(copy.textContent, 2000);
          if (meaningful(prompt)) return prompt;
        }
      }
    }
    if (is(control, "input[type=checkbox],[role=checkbox]")) {
      const question = dom.closest(control, ".application-question");
      const leverLabel = labelText(question ? dom.one(question, ".application-label") : null);
      if (meaningful(leverLabel)) return clip(leverLabel, 2000);
    }
    const named = clip(ownLabelledBy(control), 2000) || attr(control, "aria-label");
    return clip(
      firstWritten(
        () => (meaningful(named) ? named : ""),
        // A toggle drawn as an element of its own (a switch, an ARIA checkbox) is named by its text.
        () => (is(control, TOGGLE_ELEMENT) ? dom.text(control) : ""),
        () => uploaderQuestion(control),
        () => labelText(dom.labels(control)[0]),
        () => labelText(dom.closest(control, "label")),
        () => precedingText(control),
        () => attr(control, "placeholder"),
        () => attr(control, "name"),
        () => control.id,
        () => "Unlabelled field",
      ),
      2000,
    );
  };

  const rawPromptOf = (control, basePrompt) => {
    if (is(control, 'input[type=checkbox],[role=checkbox]') && /^(?:i accept|i agree|accept|agree)$/i.test(basePrompt)) {
      return clip(`${precedingText(control)} ${basePrompt}`, 2000);
    }
    return basePrompt;
  };

  // --- Choice labels --------------------------------------------------------------------------

  const optionLabel = (control) => dom.heldRead("optionLabel", control, () => optionLabelNow(control));
  const optionLabelNow = (control) => {
    if (is(control, "button[aria-pressed]") || dom.toggleRowButton(control)) {
      return clip(attr(control, "aria-label")) || dom.text(control);
    }
    const wrapper = dom.closest(
      control,
      '[role="radio"], [role="checkbox"], .fb-text-selectable__option, [data-test-text-selectable-option__input]',
    );
    if (wrapper === control) {
      const own = clip(dom.labelledBy(control) || attr(control, "aria-label") || dom.choiceText(control));
      if (own) return own;
    }
    const container = wrapper === control ? dom.parent(control) : wrapper || dom.parent(control);
    return clip(
      firstWritten(
        () => dom.labels(control)[0]?.textContent,
        () => dom.closest(control, "label")?.textContent,
        () => container?.innerText,
        () => container?.textContent,
        () => attr(wrapper, "aria-label"),
        () => attr(control, "aria-label"),
        () => dom.text(control),
        () => control.value,
      ),
    );
  };

  const groupLabel = (container, controls, fallback) => {
    const legend = childWhere(container, (child) => child.tagName === "LEGEND");
    const direct = clip(
      firstWritten(
        () => legend?.textContent,
        () => attr(container, "aria-label"),
        () => dom.labelledBy(container || controls[0]),
      ),
      2000,
    );
    if (meaningful(direct)) return direct;
    if (container) {
      const ashby = childWhere(
        container,
        (child) => is(child, ".ashby-application-form-question-title") && dom.visible(child),
      );
      if (ashby && meaningful(dom.text(ashby))) return clip(dom.text(ashby), 2000);
      let rest = clip(container.innerText || container.textContent, 2000);
      for (const control of controls) {
        const option = optionLabel(control);
        if (option) rest = rest.replace(option, " ");
      }
      rest = clip(rest.replace(/\b(?:clear selection|yes|no)\b/gi, " "), 2000);
      if (meaningful(rest)) return rest;
    }
    const before = precedingText(container || controls[0]);
    if (meaningful(before)) return before;
    return fallback;
  };

  // --- History placement ----------------------------------------------------------------------

  const HISTORY_KEYS = [
    "title", "company", "school", "degree", "field_of_study", "location", "description", "start_date", "end_date", "current",
    "start_month", "start_year", "end_month", "end_year", "completed",
  ];

  const smartRecruitersHistory = (control) => {
    const marked = dom.closest(control, "[data-tavix-history-section]");
    if (!marked) return null;
    const section = marked.dataset.tavixHistorySection;
    const index = Number(marked.dataset.tavixHistoryIndex);
    const key = marked.dataset.tavixHistoryKey;
    if (!["work", "education"].includes(section) || !/^\d+$/.test(marked.dataset.tavixHistoryIndex || "")) return null;
    if (!(index >= 0 && index <= 31) || !HISTORY_KEYS.includes(key)) return null;
    return { historySection: section, historyIndex: index, historyKey: key };
  };

  const GREENHOUSE_WORK_ID = /^(company-name|title|(?:start|end)-date-(?:month|year)|current-role)-(\d+)(?:_\d+)?$/i;
  const GREENHOUSE_WORK_KEYS = {
    "company-name": "company", title: "title", "start-date-month": "start_month", "start-date-year": "start_year",
    "end-date-month": "end_month", "end-date-year": "end_year", "current-role": "current",
  };
  // An education control's id: numbered entries ("school--0") or a single-entry block, whose ids
  // carry no number ("school", "end-year", or with a prefix, "edu_end_year") and stand for the
  // first entry.
  const GREENHOUSE_EDUCATION_ID =
    /^((?:edu(?:cation)?[-_])?)(school|degree|discipline|(?:start|end)[-_](?:date[-_])?(?:month|year))(?:--(\d+))?$/i;

  const greenhouseHistory = (control) => {
    const identity = control.id || attr(control, "name") || "";
    // The older boards name an entry's block "employment-form", the newer "employment--form".
    const EMPLOYMENT_FORM = ".employment-form, .employment--form";
    const form = dom.closest(control, EMPLOYMENT_FORM);
    if (form) {
      const found = GREENHOUSE_WORK_ID.exec(identity);
      if (!found) return null;
      const number = found[2];
      const ownInputs = dom.all(form, "input").filter((input) => dom.closest(input, EMPLOYMENT_FORM) === form);
      const unique = (id, prompt) =>
        ownInputs.filter((input) => input.id === id && prompt.test(labelFor(input))).length === 1;
      if (!unique(`company-name-${number}`, /^company name\s*\**$/i) || !unique(`title-${number}`, /^title\s*\**$/i)) {
        return null;
      }
      // The block's place among the employment blocks is its entry: a board may number its blocks
      // with one counter it shares with its schools ("company-name-2" for the first job).
      const row = dom.all(document, EMPLOYMENT_FORM).filter((block) => !dom.closest(dom.parent(block), EMPLOYMENT_FORM)).indexOf(form);
      if (row < 0) return null;
      return {
        historySection: "work",
        historyIndex: row,
        historyKey: GREENHOUSE_WORK_KEYS[found[1].toLowerCase()],
      };
    }
    const found = GREENHOUSE_EDUCATION_ID.exec(identity);
    if (!found) return null;
    const [, prefix, part, number] = found;
    const numbered = number !== undefined;
    const schoolId = `${prefix}school${numbered ? `--${number}` : ""}`;
    const schoolControls = dom.all(document, "input,select,[role=combobox]");
    const schools = schoolControls.filter((input) => (input.id || attr(input, "name")) === schoolId);
    if (schools.length !== 1 || !/^school\s*\**$/i.test(labelFor(schools[0]))) return null;
    // An entry is the rank of its number among the schools' numbers: a board may count its blocks
    // with one counter it shares with its jobs, from 0 or with gaps.
    const schoolNumber = new RegExp(`^${prefix}school--(\\d+)$`, "i");
    const numbers = [...new Set(schoolControls.map((input) => schoolNumber.exec(input.id || attr(input, "name") || "")?.[1])
      .filter((value) => value !== undefined).map(Number))].sort((a, b) => a - b);
    // A block whose ids carry no number is the first.
    const unnumbered = schoolControls.some((input) => (input.id || attr(input, "name")) === `${prefix}school`);
    const row = numbered ? numbers.indexOf(Number(number)) + (unnumbered ? 1 : 0) : 0;
    if (numbered && !numbers.includes(Number(number))) return null;
    const key = part.toLowerCase().replace(/[-_]date[-_]/, "_").replace(/[-_]/g, "_");
    return {
      historySection: "education",
      historyIndex: row,
      historyKey: key === "discipline" ? "field_of_study" : key,
    };
  };

  const WORKDAY_ROW_HEADING =
    /^(work experience|experience|employment|employment history|work history|professional experience|education)\s+(\d+)$/;
  const WORKDAY_SECTIONS = ["work experience", "education", "languages", "skills", "resume", "certifications"];
  const HEADINGS = 'h2,h3,h4,h5,h6,[role="heading"]';
  const ENTRY_BLOCKS = 'fieldset,[role="group"],[role="region"],section[aria-label],section[aria-labelledby]';
  const ROW_CANDIDATES = `${HEADINGS},${ENTRY_BLOCKS}`;
  // The document's shown headings, read once per stretch of held reads: a popup the scan opens
  // runs the page's code, which may draw, hide or take away headings before the next control.
  const visibleHeadings = () =>
    dom.heldRead("visibleHeadings", document.documentElement, () => dom.all(document, HEADINGS).filter(dom.visible));
  // An entry's number in an identity ("workExperience-2"): in one of the id, name or automation id
  // of a control or its near ancestors.
  const ENTRY_IDENTITY = /(?:workExperience|education)[-_](\d+)/i;
  const IDENTITY_ATTRIBUTES = ["id", "name", "data-automation-id"];
  const ENTRY_IDENTITY_CANDIDATES = IDENTITY_ATTRIBUTES.flatMap((name) =>
    ["workExperience", "education"].map((word) => `[${name}*="${word}" i]`),
  ).join(",");
  const carriesEntryIdentity = (element) =>
    IDENTITY_ATTRIBUTES.some((name) => ENTRY_IDENTITY.test(attr(element, name) || ""));
  // A timeline's open entry form, as the expansion that opened it marks it.
  const ENTRY_FORM_ATTRIBUTE = "data-tavix-history-entry";
  const ENTRY_FORM = `[${ENTRY_FORM_ATTRIBUTE}]`;
  const readEntryIdentityShown = () => dom.all(document, ENTRY_IDENTITY_CANDIDATES).some(carriesEntryIdentity);
  // Three facts of the document's markup that place a control in a history, kept from the scan on
  // until the document changes them: whether any element carries an entry identity, whether any
  // heading is in it at all, and whether any timeline entry form is marked. An identity attribute
  // that held or holds an identity, a role or entry mark that changed, or nodes holding any of them
  // that were added or taken out make them read again. A
  // receipt's check in a later script (the fill's, once per field) so reads the document once,
  // not once per control. The watch sees the document's own tree only: in a document with a
  // shadow root, a slot or a custom element (which may attach one) the facts are read afresh each
  // time. None in a discovery run (its receipts are the scan's), nor where the browser cannot
  // watch. A later scan of the same document goes on with the watch: it has seen every change since
  // (reading afresh whether the document holds a shadow root, slot or custom element costs a look
  // at each of its elements).
  const documentFacts = (() => {
    if (discoveryMode) return null;
    const earlier = window.__tavixHistoryFacts;
    if (earlier?.document === document && typeof earlier.facts?.entryFormsPresent === "function") return earlier.facts;
    window.__tavixHistoryFactsWatch?.disconnect();
    window.__tavixHistoryFactsWatch = null;
    if (typeof MutationObserver !== "function") return null;
    const holdsIdentity = (node) =>
      node.nodeType === 1 && (carriesEntryIdentity(node) || dom.all(node, ENTRY_IDENTITY_CANDIDATES).some(carriesEntryIdentity));
    const holdsHeading = (node) => node.nodeType === 1 && (node.matches(ROW_CANDIDATES) || !!node.querySelector(ROW_CANDIDATES));
    const holdsEntryForm = (node) => node.nodeType === 1 && (node.matches(ENTRY_FORM) || !!node.querySelector(ENTRY_FORM));
    const unwatched = (element) =>
      !!element.shadowRoot || element.tagName === "SLOT" || element.tagName.includes("-");
    const holdsUnwatched = (node) => {
      if (node.nodeType !== 1) return false;
      if (unwatched(node)) return true;
      const inner = node.getElementsByTagName("*");
      for (let index = 0; index < inner.length; index += 1) if (unwatched(inner[index])) return true;
      return false;
    };
    let watchable = null;
    let identity = null;
    let headings = null;
    let entryForms = null;
    const note = (records) => {
      if (watchable === false) return;
      for (const record of records) {
        if (watchable && record.type === "childList" && [...record.addedNodes].some(holdsUnwatched)) watchable = false;
        if (record.type === "attributes") {
          if (record.attributeName === "role") headings = null;
          else if (record.attributeName === ENTRY_FORM_ATTRIBUTE) entryForms = null;
          else if (ENTRY_IDENTITY.test(record.oldValue || "") || ENTRY_IDENTITY.test(attr(record.target, record.attributeName) || "")) {
            identity = null;
          }
          continue;
        }
        const nodes = [...record.addedNodes, ...record.removedNodes];
        if (identity !== null && nodes.some(holdsIdentity)) identity = null;
        if (headings !== null && nodes.some(holdsHeading)) headings = null;
        if (entryForms !== null && nodes.some(holdsEntryForm)) entryForms = null;
      }
    };
    let observer;
    try {
      observer = new MutationObserver(note);
      observer.observe(document, {
        subtree: true,
        childList: true,
        attributes: true,
        attributeOldValue: true,
        attributeFilter: [...IDENTITY_ATTRIBUTES, "role", ENTRY_FORM_ATTRIBUTE],
      });
    } catch (_) {
      return null;
    }
    window.__tavixHistoryFactsWatch = observer;
    // Whether the kept facts can be trusted now; where they cannot, each is read once per stretch.
    const kept = () => {
      note(observer.takeRecords());
      watchable ??= !holdsUnwatched(document.documentElement);
      return watchable && window.__tavixHistoryFactsWatch === observer;
    };
    const facts = {
      entryIdentity: () => {
        if (!kept()) return dom.heldRead("historyEntryIdentity", document.documentElement, readEntryIdentityShown);
        if (identity === null) identity = readEntryIdentityShown();
        return identity;
      },
      // False only when no heading, and no block that may be named as an entry, is in the document.
      headingsPresent: () => {
        if (!kept()) return true;
        if (headings === null) headings = !!document.querySelector(ROW_CANDIDATES);
        return headings;
      },
      // False only when no element of the document is marked as a timeline's entry form.
      entryFormsPresent: () => {
        if (!kept()) return true;
        if (entryForms === null) entryForms = !!document.querySelector(ENTRY_FORM);
        return entryForms;
      },
    };
    window.__tavixHistoryFacts = { document, facts };
    return facts;
  })();
  // The document's shown row headings ("Work Experience 2"), each with its entry, worked out once
  // per stretch of held reads (once per scan between its popups) rather than once per control: a
  // page without such rows, most of them, then costs a control nothing here.
  const rowHeadings = () =>
    documentFacts && !documentFacts.headingsPresent()
      ? []
      : dom.heldRead("historyRowHeadings", document.documentElement, () => {
      const rows = [];
      for (const heading of dom.all(document, HEADINGS)) {
        if (!dom.visible(heading)) continue;
        const row = WORKDAY_ROW_HEADING.exec(dom.workdaySectionName(dom.headingText(heading)));
        if (row) rows.push({ heading, kind: row[1] === "education" ? "education" : "work", index: Number(row[2]) - 1 });
      }
      // An entry drawn as a block named by its number ("Employment 1"): a group or region by its own
      // name, a fieldset by its legend. The block holds its entry's controls.
      for (const block of dom.all(document, ENTRY_BLOCKS)) {
        if (!dom.visible(block)) continue;
        const legend = block.tagName === "FIELDSET" ? [...block.children].find((child) => child.tagName === "LEGEND") : null;
        const name = attr(block, "aria-label") || dom.labelledBy(block) || (legend ? dom.text(legend) : "");
        const row = WORKDAY_ROW_HEADING.exec(dom.workdaySectionName(name));
        if (row) rows.push({ heading: block, block: true, kind: row[1] === "education" ? "education" : "work", index: Number(row[2]) - 1 });
      }
      return rows;
    });
  // A heading's rank: 2 for an h2 (or a heading role of level 2), more for lower ones.
  const headingRank = (heading) => {
    const tag = /^H([1-6])$/.exec(heading.tagName);
    if (tag) return Number(tag[1]);
    return Number(attr(heading, "aria-level")) || 2;
  };
  // Whether any element of the document carries such an identity.
  const entryIdentityShown = () =>
    documentFacts ? documentFacts.entryIdentity() : dom.heldRead("historyEntryIdentity", document.documentElement, readEntryIdentityShown);
  // The number of inputs whose identity marks a history entry's own first control (its job title
  // or school), once per stretch and kind.
  const markedEntryInputs = (kind) =>
    dom.heldRead(`historyMarked-${kind}`, document.documentElement, () => {
      const marker = kind === "work" ? /jobTitle/i : /school/i;
      return dom
        .all(document, "input")
        .filter((input) => [input.id, attr(input, "name"), attr(input, "data-automation-id")].some((v) => v && marker.test(v)))
        .length;
    });
  // The Workday section (a WORKDAY_SECTIONS name) whose heading last comes before the control.
  const sectionBefore = (control) => {
    let section = null;
    for (const heading of visibleHeadings()) {
      if (!(heading.compareDocumentPosition(control) & Node.DOCUMENT_POSITION_FOLLOWING)) continue;
      const name = dom.workdaySectionName(dom.headingText(heading));
      if (WORKDAY_SECTIONS.includes(name)) section = name;
    }
    return section;
  };

  // A history section under its own heading ("Education", "Employment", "Work History"), whose
  // entries are blocks drawn alike, told apart by the number their fields' ids end in ("school--1",
  // "education_school_name_1", "company-name-1"). The section is the heading's nearest ancestor
  // around the control that holds no other heading of its level; an entry is placed by the rank
  // of its number among the section's numbers, so that entries counted from 0, from 1 or with a
  // gap all stand for the résumé's entries in their order.
  const SECTION_KINDS = [
    [/^(?:education|educational background|schooling|academic (?:background|history))$/, "education"],
    [/^(?:work experience|experience|employment|employment history|work history|professional experience)$/, "work"],
  ];
  const sectionKind = (heading) => {
    const name = dom.workdaySectionName(dom.headingText(heading)).replace(/[\s:*]+$/, "");
    return SECTION_KINDS.find(([pattern]) => pattern.test(name))?.[1] ?? null;
  };
  const historyHeadings = () =>
    dom.heldRead("historySectionHeadings", document.documentElement, () =>
      visibleHeadings().filter((heading) => sectionKind(heading)),
    );
  const TRAILING_ENTRY_NUMBER = /(?:^|\D)(\d{1,2})(?:_\d{1,2})?$/;
  // The number an entry's control carries: the first of its own id or name, or an ancestor's within
  // the section, that ends in one.
  const entryNumber = (control, section) => {
    for (let node = control; node && node !== section; node = dom.parent(node)) {
      for (const value of [node.id, attr(node, "name")]) {
        const found = TRAILING_ENTRY_NUMBER.exec(value || "");
        if (found) return Number(found[1]);
      }
    }
    return null;
  };
  // The section's entry numbers, in order; none unless each number is carried by at least two
  // fields (an entry is a block of fields; ids that merely end in digits, one a field, are not).
  const sectionNumbers = (section) =>
    dom.heldRead("historySectionNumbers", section, () => {
      const counts = new Map();
      for (const field of dom.all(section, 'input:not([type="hidden"]),select,textarea,[role="combobox"]')) {
        const number = entryNumber(field, section);
        if (number !== null) counts.set(number, (counts.get(number) || 0) + 1);
      }
      if ([...counts.values()].some((count) => count < 2)) return [];
      return [...counts.keys()].sort((a, b) => a - b);
    });
  const numberedSectionEntry = (control) => {
    let heading = null;
    for (const candidate of historyHeadings()) {
      if (candidate.compareDocumentPosition(control) & Node.DOCUMENT_POSITION_FOLLOWING) heading = candidate;
    }
    if (!heading) return null;
    let section = dom.parent(heading);
    while (section && section.tagName !== "BODY" && !dom.contains(section, control)) section = dom.parent(section);
    if (!section || section.tagName === "BODY") return null;
    const level = heading.tagName;
    if (visibleHeadings().some((other) => other !== heading && other.tagName === level && dom.contains(section, other))) {
      return null;
    }
    const number = entryNumber(control, section);
    if (number === null) return null;
    const index = sectionNumbers(section).indexOf(number);
    return index < 0 ? null : { kind: sectionKind(heading), index };
  };
  // Entries named by their identity are counted from 1 ("workExperience-1"), unless the page shows
  // an entry of that kind numbered 0: then from 0.
  const entryIdentityBase = (kind) =>
    dom.heldRead(`historyIdentityBase-${kind}`, document.documentElement, () => {
      const word = kind === "work" ? /^workExperience$/i : /^education$/i;
      const zero = dom.all(document, ENTRY_IDENTITY_CANDIDATES).some((element) =>
        IDENTITY_ATTRIBUTES.some((name) => {
          const found = /(workExperience|education)[-_](\d+)/i.exec(attr(element, name) || "");
          return found && word.test(found[1]) && Number(found[2]) === 0;
        }),
      );
      return zero ? 0 : 1;
    });

  // The placement of a control in a history entry drawn as a numbered row ("Work Experience 2") or
  // named by its entry ("workExperience-2"). On a Workday tenant a control under the section's own
  // heading counts too (`underSection`); elsewhere only a control of such a row does. The prompt
  // may be given as a function, asked only of a control that is in an entry.
  const rowHistory = (control, prompt, underSection) => {
    // A timeline's open form, marked by the expansion that opened it with the entry it stands for.
    const entryForm = documentFacts && !documentFacts.entryFormsPresent() ? null : dom.closest(control, ENTRY_FORM);
    // Off a Workday tenant, a page with no entry form, row heading or entry identity places nothing.
    const plain = !underSection && !entryForm && !rowHeadings().length && !entryIdentityShown();
    if (plain && !historyHeadings().length) return null;
    const chain = [];
    for (let node = control; node && chain.length < 12 && node.tagName !== "BODY"; node = dom.parent(node)) {
      chain.push(node);
    }
    const identityText = chain
      .map((node) => [node.id, attr(node, "name"), attr(node, "data-automation-id")].filter(Boolean).join(" "))
      .filter(Boolean)
      .join(" ");
    let kind = null;
    let index = null;
    const entryIndex = entryForm ? attr(entryForm, "data-tavix-history-index") || "" : "";
    const identified = ENTRY_IDENTITY.exec(identityText);
    if (entryForm && /^\d{1,2}$/.test(entryIndex)) {
      kind = attr(entryForm, "data-tavix-history-entry") === "education" ? "education" : "work";
      index = Number(entryIndex);
    } else if (identified && !plain) {
      kind = /^workExperience/i.test(identified[0]) ? "work" : "education";
      index = Number(identified[1]) - entryIdentityBase(kind);
    } else if (!plain) {
      // The nearest ancestor holding a row heading: its entry when it holds only the one, and no
      // heading that ranks with it or above it (the section's own heading, another section's): a
      // block around more than the entry is not the entry.
      const rows = rowHeadings();
      for (let at = 0; rows.length && at < chain.length; at += 1) {
        const node = chain[at];
        // A block named by its number is its entry.
        const own = rows.find((row) => row.block && row.heading === node);
        if (own) {
          ({ kind, index } = own);
          break;
        }
        const held = rows.filter((row) => row.heading !== node && dom.contains(node, row.heading));
        if (held.length > 1) break;
        if (held.length === 1) {
          const rank = headingRank(held[0].heading);
          const beyond = visibleHeadings().some(
            (other) => other !== held[0].heading && other !== node && dom.contains(node, other) && headingRank(other) <= rank,
          );
          if (beyond) break;
          ({ kind, index } = held[0]);
          break;
        }
      }
    }
    if (!kind && !underSection) {
      const numbered = numberedSectionEntry(control);
      if (numbered) ({ kind, index } = numbered);
    }
    if (!kind && underSection) {
      const section = sectionBefore(control);
      if (section === "work experience") kind = "work";
      else if (section === "education") kind = "education";
    }
    if (!kind) return null;
    if (index === null && markedEntryInputs(kind) === 1) index = 0;
    if (index === null || index < 0) return null;
    if (typeof prompt === "function") prompt = prompt();

    const owner = dom.closest(control, '[data-automation-id^="formField"]');
    const ownerLabel = owner ? dom.one(owner, "label") : null;
    const description = clip([prompt, identityText, ownerLabel ? dom.text(ownerLabel) : ""].join(" ")).toLowerCase();
    const key = dom.historyFieldKey({ work: kind === "work", asked: prompt, description, control });
    const placement = { historySection: kind, historyIndex: index };
    if (key) placement.historyKey = key;
    return placement;
  };


  const historyFor = (control, prompt) => {
    // SmartRecruiters' own editor marks its fields; any other history of its pages is read as
    // every family's is.
    if (smartRecruitersHost) return smartRecruitersHistory(control) ?? rowHistory(control, prompt, false);
    if (greenhouseBoardHost) return greenhouseHistory(control) ?? rowHistory(control, prompt, false);
    return rowHistory(control, prompt, workdayHost);
  };

  // --- Phone country codes --------------------------------------------------------------------

  const PHONE_WORDS = /phone|telephone|mobile/;
  // A dial code the control shows, or the code a select's chosen option stands for.
  const DIAL_CODE = /^\+\d{1,4}\b/;
  const showsDialCode = (control) =>
    DIAL_CODE.test(dom.controlShows(control).value) || (control.tagName === "SELECT" && DIAL_CODE.test(clip(control.value)));
  // A native list whose every choice is a dial code ("+1 (US)", "United States (+1)"), whatever its
  // question says: the code picker beside a phone box, named by the phone's own question ("Mobile
  // Phone") before any code is chosen.
  const DIAL_CODE_OPTION = /^\+\d{1,4}\b|\(\+\d{1,4}\)/;
  const dialCodeOptions = (control) => {
    if (control.tagName !== "SELECT") return false;
    const choices = [...control.options].filter((option) => option.value !== "" && !option.disabled);
    return choices.length >= 2 && choices.every((option) => DIAL_CODE_OPTION.test(clip(option.text).trim()));
  };
  const phoneFieldset = (control) => {
    const fieldset = dom.closest(control, "fieldset");
    if (!fieldset) return false;
    const legend = childWhere(fieldset, (child) => child.tagName === "LEGEND");
    const marked = fieldset.classList.contains("phone-input") || /phone/i.test(legend?.textContent || "");
    return marked && !!dom.one(fieldset, 'input[type="tel"]');
  };
  const phonePrompt = (input) => PHONE_WORDS.test(labelFor(input).toLowerCase());
  const phoneGroup = (control) => {
    let group = dom.closest(control, "spl-phone-field");
    let node = dom.parent(control);
    for (let depth = 0; node && depth < 5 && node.tagName !== "BODY"; depth += 1, node = dom.parent(node)) {
      if (!PHONE_WORDS.test(clip(dom.text(node, 500), 500).toLowerCase())) continue;
      const other = dom
        .all(node, "input")
        .some(
          (input) =>
            input !== control &&
            (["tel", "tel-national"].includes(attr(input, "autocomplete")) || phonePrompt(input)),
        );
      if (other) {
        group = node;
        break;
      }
    }
    return group;
  };
  // The phone's own group of controls (its code, number, extension, device type), not a step or
  // page that holds the phone among its other questions: a list named only "Country" there is the
  // phone's code only when its group is the phone's own.
  const ownPhoneGroup = (control) => {
    const group = phoneGroup(control);
    if (!group) return false;
    if (group.tagName === "SPL-PHONE-FIELD") return true;
    // Another question's box in it (a name, an e-mail, a street) says it holds more than the phone.
    return !dom
      .all(group, 'input:not([type="hidden"]):not([type="tel"]),textarea')
      .some((each) => each !== control && shown(each) && !phonePrompt(each) && !/\bext(?:ension)?\b/i.test(labelFor(each)));
  };
  const phoneInputAdjacent = (control) => {
    const box = control.getBoundingClientRect();
    return dom
      .all(scanRoot, "input")
      .some((input) => {
        if (input === control || !shown(input) || !phonePrompt(input)) return false;
        const other = input.getBoundingClientRect();
        return Math.abs(other.top - box.top) < 90 && other.left > box.left;
      });
  };
  // Whether the one other control of the smallest wrapper the control shares with another is the
  // phone box: a code picker drawn with the number it dials (a flag button inside the box's frame).
  const phoneBoxBeside = (control) => {
    let node = dom.parent(control);
    for (let depth = 0; node && depth < 4; depth += 1, node = dom.parent(node)) {
      if (is(node, "body,form,fieldset")) return false;
      const others = dom
        .all(node, "input:not([type=hidden]),select,textarea,button,[role=combobox]")
        .filter((other) => other !== control && !dom.contains(control, other) && shown(other));
      if (!others.length) continue;
      if (others.length !== 1 || others[0].tagName !== "INPUT") return false;
      const box = others[0];
      return attr(box, "type") === "tel" || /^tel\b/.test(attr(box, "autocomplete") || "") || phonePrompt(box);
    }
    return false;
  };
  // A picker's name that says what it holds now rather than what it asks ("Selected country", "No
  // country selected", "Select country for phone number", "Phone country code: none selected").
  const COUNTRY_NAMED = /\b(?:country|dial(?:ing)? code)\b/;
  const CODE_CAPTION = /^(?:(?:phone )?country(?: \/ region)?(?: code)?|(?:international )?dial(?:ing)? code|code)$/;
  const phoneCountryCode = (control, combobox, rawPrompt) => {
    if (!combobox && control.tagName !== "SELECT") return false;
    if (greenhouseDomain && control.id === "country" && combobox) return true;
    const prompt = rawPrompt.toLowerCase();
    const dialed = showsDialCode(control);
    if (/^(?:phone )?country code$|^(?:international )?dial(?:ing)? code$/.test(prompt)) {
      if (dialed || phoneFieldset(control) || phoneGroup(control) || phoneInputAdjacent(control)) return true;
    }
    if (["country", "phone country", "country code", "phone country code"].includes(prompt)) {
      if (phoneFieldset(control) || (prompt === "country" ? ownPhoneGroup(control) : phoneGroup(control))) return true;
    }
    if (prompt === "search" && (phoneGroup(control) || phoneInputAdjacent(control))) return true;
    // A country picker inside the phone box's own frame, its only other control the box, whatever its
    // name says of its state.
    if (COUNTRY_NAMED.test(prompt) && phoneBoxBeside(control)) return true;
    // A code picker named by the phone's own question that says what it holds in the caption it
    // shows before a choice ("Country code"), as a listbox button labelled by the question and itself.
    const caption = is(control, 'button,[role="button"]') ? clip(dom.text(control)).toLowerCase() : "";
    if (PHONE_WORDS.test(prompt) && CODE_CAPTION.test(caption) && (phoneGroup(control) || phoneInputAdjacent(control))) {
      return true;
    }
    // A code list that carries the phone's own question ("Mobile Phone *"), having none of its own.
    const phonesQuestion = PHONE_WORDS.test(prompt) && !/\bcode\b/.test(prompt) && dialCodeOptions(control);
    return (dialed || phonesQuestion) && !!phoneGroup(control);
  };

  // --- Combobox option reading ----------------------------------------------------------------

  const SENSITIVE_PROMPT =
    /\b(?:gender identity|(?:military )?veteran or (?:military )?service member|lgbt[qia]* community|(?:authori[sz]ed|eligible|right) to work)\b/i;

  const optionCacheKey = (control, rawPrompt) =>
    [pageAddress(), attr(control, "name"), rawPrompt, control.tagName, control.type]
      .map((part) => clip(part).toLowerCase())
      .join("\u0000");

  const dispatchPointerSequence = (target) => {
    const box = target.getBoundingClientRect();
    const x = box.width < 24 ? box.left + box.width / 2 : box.left + 12;
    const y = box.height < 24 ? box.top + box.height / 2 : box.top + 12;
    const common = { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, button: 0 };
    const pointer = { ...common, pointerId: 1, pointerType: "mouse", isPrimary: true };
    if (typeof PointerEvent === "function") target.dispatchEvent(new PointerEvent("pointerdown", { ...pointer, buttons: 1 }));
    target.dispatchEvent(new MouseEvent("mousedown", { ...common, buttons: 1 }));
    if (typeof PointerEvent === "function") target.dispatchEvent(new PointerEvent("pointerup", { ...pointer, buttons: 0 }));
    target.dispatchEvent(new MouseEvent("mouseup", { ...common, buttons: 0 }));
    target.dispatchEvent(new MouseEvent("click", { ...common, buttons: 0 }));
  };

  const openCombobox = async (control) => {
    if (attr(control, "aria-expanded") === "true" || isPortalSearchControl(control, guardScan)) return;
    // Scrolling, focusing and pressing the control run the page's own code.
    dom.releaseReads();
    control.scrollIntoView({ block: "nearest" });
    const input = is(control, "input,textarea")
      ? control
      : dom.one(control, 'input[role="combobox"], input:not([type="hidden"]), textarea') || control;
    input.focus?.({ preventScroll: true });
    const target = dom.closest(control, '[class*="select__control"], [aria-haspopup="listbox"]') || control;
    if (typeof window.__vornApplyPointAt === "function") await window.__vornApplyPointAt(target);
    checkPoint();
    if (isPortalSearchControl(control, guardScan) || (target !== control && isPortalSearchControl(target, guardScan))) return;
    dispatchPointerSequence(target);
    await wait(120);
  };

  const splitIds = (value) => String(value || "").split(/\s+/).filter(Boolean);

  const comboboxRoots = (control) => {
    const workdayRoot = activeWorkdayChoiceRoot(control);
    if (workdayRoot) return [workdayRoot];
    const owners = [control];
    const owning = dom.closest(dom.parent(control), "[aria-controls],[aria-owns]");
    if (owning) owners.push(owning);
    owners.push(...dom.all(control, "[aria-controls],[aria-owns]"));
    const roots = [];
    for (const owner of owners) {
      for (const id of [...splitIds(attr(owner, "aria-controls")), ...splitIds(attr(owner, "aria-owns"))]) {
        const root = dom.byId(id, control);
        if (root && !roots.includes(root)) roots.push(root);
      }
    }
    if (roots.length) return roots;
    if (isExpandedWorkdayChoice(control)) return [];
    return dom
      .all(document, '[role="listbox"]')
      .filter((list) => dom.visible(list) && !is(list, '[data-automation-id="selectedItemList"]'));
  };

  const OPTION_SELECTOR =
    '[role="option"], li, [data-value], .basic-typeahead__selectable, spl-select-option, [data-automation-id="promptOption"]';

  // The options shown now; `texts`, when given, receives each option's choice text.
  const comboboxOptions = (control, roots, texts) => {
    let found = [];
    for (const root of roots) {
      if (is(root, '[role="option"]')) found.push(root);
      found.push(...dom.all(root, OPTION_SELECTOR));
    }
    found.push(...dom.pickerGridCells(control));
    found.push(...dom.all(document, ".basic-typeahead__selectable"));
    if (!found.length && !isExpandedWorkdayChoice(control)) found = dom.all(document, '[role="option"]');
    const result = [];
    const taken = new Set();
    for (let option of found) {
      if (option.tagName === "SPL-SELECT-OPTION") option = dom.one(option, '[role="option"]') || option;
      if (taken.has(option)) continue;
      taken.add(option);
      if (!choiceIsActionable(option, control)) continue;
      const text = dom.choiceText(option);
      // A loading or empty-result row is the list speaking of itself, never a choice.
      if (dom.listNotice(text)) continue;
      result.push(option);
      texts?.set(option, text);
    }
    return result;
  };

  // Scrolls each scrollable list past what it already shows: `moved` when some list moved,
  // `touched` when some list was scrolled at all (its position set and a scroll event sent).
  const scrollLists = (control, roots) => {
    const nodes = [];
    for (const root of roots) {
      for (const node of [root, ...dom.all(root, '[role="listbox"], [class*="menu"], [class*="list"]')]) {
        if (!nodes.includes(node) && node.scrollHeight - node.clientHeight > 2) nodes.push(node);
      }
    }
    let moved = false;
    let touched = false;
    for (const node of nodes) {
      const box = node.getBoundingClientRect();
      const style = getComputedStyle(node);
      const borderTop = parseFloat(style.borderTopWidth) || 0;
      const paddingTop = parseFloat(style.paddingTop) || 0;
      const current = node.scrollTop;
      const ranges = comboboxOptions(control, [node])
        .filter((option) => dom.contains(node, option))
        .map((option) => {
          const rect = option.getBoundingClientRect();
          return {
            start: rect.top - box.top - borderTop + current,
            end: rect.bottom - box.top - borderTop + current,
          };
        })
        .sort((a, b) => a.start - b.start);
      let covered = current + paddingTop;
      for (const range of ranges) {
        if (range.start > covered + 2) break;
        covered = Math.max(covered, range.end);
      }
      const maximum = node.scrollHeight - node.clientHeight;
      const next = Math.min(
        maximum,
        Math.max(current + Math.max(120, node.clientHeight * 0.8), covered - node.clientHeight * 0.2),
      );
      if (next > current + 1) {
        touched = true;
        node.scrollTop = next;
        node.dispatchEvent(new Event("scroll", { bubbles: true, composed: true }));
        if (node.scrollTop > current + 1) moved = true;
      }
    }
    return { moved, touched };
  };

  // Reads the open popup's options in rounds, a wait apart, until four rounds in a row bring no new
  // option and move no list. A round after one that scrolled no list, when the page has not changed
  // at all since that one read it, would read the same options and scroll nothing: it is counted
  // as quiet without reading again. A round's reads are held up to its scrolling of the lists, which
  // runs the page's scroll handlers. While a list is still loading its choices (marked busy or
  // showing only a loading row) no round counts as quiet, for up to LOADING_LIMIT ms: its choices
  // are read once it has drawn them.
  const LOADING_LIMIT = 6000;
  const collectComboboxOptions = async (control) => {
    const kept = new Map();
    const watch = dom.stillnessWatch(document);
    const openedAt = performance.now();
    try {
      let quietRounds = 0;
      let lastTouchedNothing = false;
      while (quietRounds < 4) {
        checkPoint();
        dom.holdReads();
        const loading =
          performance.now() - openedAt < LOADING_LIMIT && comboboxRoots(control).some((root) => dom.listLoading(root));
        if (loading) {
          dom.releaseReads();
          quietRounds = 0;
          lastTouchedNothing = false;
          await wait(160);
          continue;
        }
        const unchanged = watch.unchanged();
        if (lastTouchedNothing && unchanged) {
          quietRounds += 1;
          await wait(160);
          continue;
        }
        const roots = comboboxRoots(control);
        let foundNew = false;
        const texts = new Map();
        for (const option of comboboxOptions(control, roots, texts)) {
          const label = clip(texts.get(option));
          if (!label) continue;
          const value = clip(attr(option, "data-value")) || label;
          const key = `${label.toLowerCase()}\u0000${value.toLowerCase()}`;
          if (!kept.has(key)) foundNew = true;
          kept.set(key, { label, value });
        }
        dom.releaseReads();
        const { moved, touched } = scrollLists(control, roots);
        lastTouchedNothing = !touched;
        quietRounds = moved || foundNew ? 0 : quietRounds + 1;
        await wait(moved ? 55 : 160);
      }
    } finally {
      watch.stop();
    }
    return [...kept.values()];
  };

  const closeCombobox = async (control) => {
    if (attr(control, "aria-expanded") === "false") {
      control.blur?.();
      return;
    }
    const target = activeWorkdayChoiceRoot(control) && document.activeElement ? document.activeElement : control;
    // Composed as a person's key press is: a component inside a shadow root hears it on its host.
    const escape = { key: "Escape", code: "Escape", keyCode: 27, which: 27, bubbles: true, cancelable: true, composed: true };
    target.dispatchEvent(new KeyboardEvent("keydown", escape));
    target.dispatchEvent(new KeyboardEvent("keyup", escape));
    // Many lists ignore Escape and close only as a person closes them otherwise: by pressing the
    // button that opened them again, or by pressing somewhere else on the page. A list the reading
    // opened is left closed, as it was found: one left open covers the form, and the next press on
    // its button closes it instead of opening it.
    // Waited on the page only while it still says open: a list that closed asks for no wait.
    const stillOpen = async () =>
      attr(control, "aria-expanded") === "true" &&
      (await dom.untilPage(() => attr(control, "aria-expanded"), (expanded) => expanded !== "true", 250)) === "true";
    if (await stillOpen()) {
      const opener = dom.closest(control, '[aria-haspopup="listbox"]') || control;
      if (is(opener, 'button,[role="button"]') || (is(opener, '[aria-haspopup="listbox"]') && !is(opener, "input,textarea"))) {
        dispatchPointerSequence(opener);
      }
      if (await stillOpen()) {
        const common = { bubbles: true, cancelable: true, composed: true, clientX: 1, clientY: 1, button: 0 };
        const outside = document.body || document.documentElement;
        if (typeof PointerEvent === "function") outside.dispatchEvent(new PointerEvent("pointerdown", { ...common, pointerId: 1, isPrimary: true }));
        outside.dispatchEvent(new MouseEvent("mousedown", { ...common, buttons: 1 }));
        if (typeof PointerEvent === "function") outside.dispatchEvent(new PointerEvent("pointerup", { ...common, pointerId: 1, isPrimary: true }));
        outside.dispatchEvent(new MouseEvent("mouseup", common));
        await stillOpen();
      }
    }
    target.blur?.();
    await wait(20);
  };

  // Within a scan's stretch of held reads: the page's code runs from the opening on, and the reads
  // are held again once the popup is closed, for the rest of the stretch that follows.
  // The pickers whose open list said it keeps several choices.
  const severalWhenOpen = new WeakSet();
  const readOptions = async (control) => {
    await openCombobox(control);
    checkPoint();
    const options = await collectComboboxOptions(control);
    if (dom.severalChoicePicker(control)) severalWhenOpen.add(control);
    await closeCombobox(control);
    checkPoint();
    dom.holdReads();
    return options;
  };

  const copies = (options) => options.map((option) => ({ label: option.label, value: option.value }));

  // --- Option-discovery mode ------------------------------------------------------------------

  if (discoveryMode) {
    const results = [];
    const receipts = window.__tavixScannedFieldIdentities;
    const current = (id, control) => {
      if (!control.isConnected) return false;
      if (!receipts) return true;
      const receipt = receipts.get(id);
      return !!receipt && receipt.element === control && receipt.valid();
    };
    for (const id of requestedFieldIDs) {
      checkPoint();
      const control = dom.one(document, `[data-vorn-apply-field="${CSS.escape(String(id))}"]`);
      if (!control || !dom.visible(control) || control.disabled || isPortalSearchControl(control, guardScan)) continue;
      if (!current(id, control)) continue;
      await openCombobox(control);
      checkPoint();
      let options = [];
      if (current(id, control)) options = await collectComboboxOptions(control);
      if (!token.cancelled && current(id, control)) await closeCombobox(control);
      checkPoint();
      if (!current(id, control)) continue;
      const key = attr(control, "data-vorn-apply-option-cache-key") || "";
      if (options.length && key.startsWith(`${pageAddress().toLowerCase()}\u0000`)) optionCache.set(key, copies(options));
      results.push({ id, options });
    }
    return results;
  }

  // --- Checkbox groups ------------------------------------------------------------------------

  // From here the scan changes nothing on the page but its own tags until it opens a popup, so the
  // library holds its reads of labels and text, and the scan its option labels, for each stretch
  // between the scan's waits (see holdReads): on a long form every control's labels are otherwise
  // read again by each rule that asks.
  dom.holdReads();
  const fields = [];
  const groupMembers = new Set();
  const groupRecords = [];

  const uniqueElements = (lists) => {
    const result = [];
    const seen = new Set();
    for (const list of lists) {
      for (const element of list) {
        if (!seen.has(element)) {
          seen.add(element);
          result.push(element);
        }
      }
    }
    return result;
  };

  let checkboxCandidates = dom
    .all(scanRoot, 'input[type="checkbox"], [role="checkbox"], [role="switch"]')
    // Whether it is shown first: the portal guard queries the control's whole form.
    .filter(
      (candidate) =>
        shown(candidate) &&
        !isPortalSearchControl(candidate, guardScan) &&
        (candidate.tagName === "INPUT" || !candidate.querySelector('input[type="checkbox"]')),
    );
  // A history row's current-position box is placed by its prompt: a field of its own.
  const currentPositionToggles = checkboxCandidates.filter(
    (candidate) => historyFor(candidate, () => labelFor(candidate))?.historyKey === "current",
  );
  // A switch is a question of its own only as such a toggle.
  checkboxCandidates = checkboxCandidates.filter(
    (candidate) => !currentPositionToggles.includes(candidate) && attr(candidate, "role") !== "switch",
  );

  // The first ancestor, at most maxLevels up, that holds between low and high of the members. When
  // `ownQuestion` refuses that ancestor the search ends there: climbing on only gets wider.
  const ancestorHolding = (control, maxLevels, stopAtForm, members, low, high, ownQuestion = () => true) => {
    let node = dom.parent(control);
    for (let depth = 0; node && depth < maxLevels; depth += 1, node = dom.parent(node)) {
      if (node.tagName === "BODY" || (stopAtForm && node.tagName === "FORM")) break;
      const count = members.filter((member) => dom.contains(node, member)).length;
      if (count >= low && count <= high) return ownQuestion(node) ? node : null;
    }
    return null;
  };

  // A box of checkboxes is one question only while it holds at most one shown control of another
  // kind (an "Other, please specify" field); more mean it is a section of the form, whose unrelated
  // boxes (a consent and a newsletter opt-in) must not become one question.
  const OTHER_KIND_CONTROL =
    'input:not([type=checkbox]):not([type=hidden]):not([type=submit]):not([type=reset]):not([type=image]):not([type=button]), select, textarea, [role="combobox"], [role="radio"]';
  const checkboxQuestionBox = (node) => {
    let others = 0;
    for (const control of dom.all(node, OTHER_KIND_CONTROL)) {
      if (shown(control) && ++others > 1) return false;
    }
    return true;
  };

  const checkboxContainer = (control) =>
    dom.closest(control, ".application-question") ||
    dom.closest(control, 'fieldset, [role="group"]') ||
    ancestorHolding(control, 7, true, checkboxCandidates, 2, 24, checkboxQuestionBox) ||
    dom.parent(control);

  const nameOf = (control) => attr(control, "name") || "";
  const nameCounts = new Map();
  for (const candidate of checkboxCandidates) {
    const name = nameOf(candidate);
    if (name) nameCounts.set(name, (nameCounts.get(name) || 0) + 1);
  }

  const groupBy = (candidates, keyOf, containerOf) => {
    const groups = new Map();
    for (const candidate of candidates) {
      const container = containerOf(candidate);
      const key = keyOf(candidate, container);
      if (!groups.has(key)) groups.set(key, { container, members: [] });
      groups.get(key).members.push(candidate);
    }
    return [...groups.values()];
  };

  const choiceOptions = (members) =>
    members.map((member) => {
      const label = optionLabel(member);
      const value = clip(member.value ?? "");
      return { label, value: !value || value.toLowerCase() === "on" ? label : value };
    });

  const checkboxGroups = groupBy(
    checkboxCandidates,
    (candidate, container) => {
      const name = nameOf(candidate);
      return name && nameCounts.get(name) > 1 ? `name:${name}` : container;
    },
    checkboxContainer,
  );
  let checkboxIndex = 0;
  for (const group of checkboxGroups) {
    if (group.members.length < 2) continue;
    if (fields.length >= MAX_FIELDS) break;
    const id = `vorn-group-${idTime()}-${checkboxIndex}`;
    checkboxIndex += 1;
    for (const member of group.members) {
      member.setAttribute("data-vorn-apply-group", id);
      groupMembers.add(member);
    }
    const label = groupLabel(group.container, group.members, "Checkbox choices");
    const field = {
      id,
      label,
      name: clip(nameOf(group.members[0]), 240),
      tag: group.container ? group.container.tagName.toLowerCase() : "group",
      type: "checkbox-group",
      required:
        attr(group.container, "aria-required") === "true" || group.members.some((member) => member.required === true),
      options: choiceOptions(group.members),
    };
    fields.push(field);
    groupRecords.push({ field, attribute: "data-vorn-apply-group", containerOf: checkboxContainer, fallback: "Checkbox choices" });
  }

  // --- Radio groups ---------------------------------------------------------------------------

  // Buttons of a row of toggles under one question count as its choices also before any of them
  // carries a pressed state (the pressed one may be marked only by a class).
  const radioCandidates = dom.toggleRowCandidates(scanRoot, 'input[type="radio"]').filter(
    (candidate) =>
      shown(candidate) &&
      !isPortalSearchControl(candidate, guardScan) &&
      ((candidate.tagName === "INPUT" && inputType(candidate) === "radio") ||
        is(candidate, "button[aria-pressed]") ||
        dom.toggleRowButton(candidate) ||
        !candidate.querySelector('input[type="radio"]')),
  );
  // The nearest group that holds a row: a fieldset, a radio group, a role=group named by its own
  // question (two such rows under one fieldset are two questions), a Workday form field.
  const radioContainer = (control) =>
    dom.closest(
      control,
      'fieldset, [role="radiogroup"], [role="group"][aria-labelledby], [role="group"][aria-label], [data-automation-id^="formField"]',
    ) ||
    ancestorHolding(control, 6, false, radioCandidates, 2, 12) ||
    dom.parent(control);
  // The group around a row of choices that names their question by aria-labelledby (its title and,
  // often, a required mark of its own), while it holds no other question's choices.
  const namingGroup = (container, members) => {
    const group = container && dom.closest(container, '[role="group"][aria-labelledby],[role="radiogroup"][aria-labelledby]');
    if (!group || group === container) return null;
    return radioCandidates.every((candidate) => members.includes(candidate) || !dom.contains(group, candidate)) ? group : null;
  };
  const radioLabel = (container, members) =>
    groupLabel(namingGroup(container, members) || container, members, "Choose an option");
  const radioGroups = groupBy(
    radioCandidates,
    (candidate, container) => (nameOf(candidate) ? `name:${nameOf(candidate)}` : container),
    radioContainer,
  );
  let radioIndex = 0;
  for (const group of radioGroups) {
    if (group.members.length < 2) continue;
    if (fields.length >= MAX_FIELDS) break;
    const id = `vorn-radio-${idTime()}-${radioIndex}`;
    radioIndex += 1;
    for (const member of group.members) {
      member.setAttribute("data-vorn-apply-radio-group", id);
      groupMembers.add(member);
    }
    const named = namingGroup(group.container, group.members);
    const field = {
      id,
      label: groupLabel(named || group.container, group.members, "Choose an option"),
      name: clip(nameOf(group.members[0]), 240),
      tag: group.container ? group.container.tagName.toLowerCase() : "group",
      type: "radio-group",
      required:
        dom.choiceGroupRequired(group.container, group.members) ||
        (!!named && dom.choiceGroupRequired(named, group.members)),
      options: choiceOptions(group.members),
    };
    // A question of a history entry that the entry answers ("Degree Completed?" of a school) is
    // placed in that entry; any other choice drawn inside an entry stays the applicant's question.
    const placed = historyFor(group.members[0], () => field.label.replace(/\s*\*+\s*$/, ""));
    if (placed?.historyKey) {
      Object.assign(field, {
        historySection: placed.historySection,
        historyIndex: placed.historyIndex,
        historyKey: placed.historyKey,
      });
    }
    fields.push(field);
    groupRecords.push({ field, attribute: "data-vorn-apply-radio-group", containerOf: radioContainer, labelOf: radioLabel });
  }

  // --- Single controls ------------------------------------------------------------------------

  // An "Autofill from resume" uploader reads the résumé to fill the form for the applicant; it is
  // a tool of the site, not a question (the résumé question has its own uploader).
  const RESUME_IMPORT = /auto[\s-]*fill|apply[\s-]*with[\s-]*resume|import\s+(?:your\s+)?profile/;
  const resumeImportUpload = (control) => inputType(control) === "file" && RESUME_IMPORT.test(dom.uploadLabel(control));

  const LISTBOX_PICKER = 'button[aria-haspopup="listbox"],[role="button"][aria-haspopup="listbox"]';
  const singleCandidate = (control) => {
    // Cheap exclusions first: the portal guard queries the control's whole form.
    if (groupMembers.has(control)) return false;
    const workdayPicker = workdayHost && is(control, dom.workdayPickerSelector);
    if (
      control.tagName === "INPUT" &&
      ["submit", "reset", "image", "button"].includes(inputType(control)) &&
      attr(control, "role") !== "combobox" &&
      !workdayPicker
    ) {
      return false;
    }
    if (dom.closest(dom.parent(control), '[role="combobox"]')) return false;
    return shown(control) && !isPortalSearchControl(control, guardScan) && !resumeImportUpload(control);
  };
  // The first candidates that pass, as many as the fields still allowed; the rest are not tested.
  const kept = [];
  const room = Math.max(0, MAX_FIELDS - fields.length);
  for (const control of uniqueElements([
    dom.all(scanRoot, "input, select, textarea"),
    dom.all(scanRoot, '[role="combobox"]'),
    // A picker is a question by what it is, on every host: a button that opens a listbox (in the
    // page or inside a component's shadow root) shows its choice as its caption.
    dom.all(scanRoot, workdayHost ? dom.workdayPickerSelector : LISTBOX_PICKER),
    // A tenant's date part drawn as a spinbutton of its own (no input element): the native date
    // keyboard types into it as into an input.
    workdayHost ? dom.all(scanRoot, '[role="spinbutton"]:not(input)') : [],
    // A current-position toggle drawn without an input (an "I currently work here" switch).
    currentPositionToggles.filter((toggle) => is(toggle, TOGGLE_ELEMENT)),
  ])) {
    if (kept.length >= room) break;
    if (singleCandidate(control)) kept.push(control);
  }
  // A native list kept out of sight under a picker drawn for it (select2 and its kind keep the
  // site's own list offscreen beside the picker a person uses, and follow its changes) is that
  // picker's store, not a question of its own: the picker is asked.
  const outOfSight = (control) => {
    const box = control.getBoundingClientRect();
    return box.width <= 2 && box.height <= 2;
  };
  const pickerEntry = (control) =>
    control.tagName !== "SELECT" && (attr(control, "role") === "combobox" || !!attr(control, "aria-haspopup"));
  const storeOfPicker = (select) => {
    if (select.tagName !== "SELECT" || select.multiple || !outOfSight(select)) return false;
    let node = dom.parent(select);
    for (let depth = 0; node && depth < 3 && !is(node, "body,form,fieldset"); depth += 1, node = dom.parent(node)) {
      const others = kept.filter((other) => other !== select && dom.contains(node, other));
      if (!others.length) continue;
      return others.length === 1 && pickerEntry(others[0]);
    }
    return false;
  };
  for (const store of kept.filter(storeOfPicker)) kept.splice(kept.indexOf(store), 1);

  const TEXT_TYPES = ["text", "email", "tel", "url", "search", "textarea"];
  const isTextInput = (control) =>
    is(control, 'input:not([role="combobox"]),textarea') && TEXT_TYPES.includes(inputType(control));

  const isCombobox = (control, basePrompt) => {
    if (attr(control, "role") === "combobox") return true;
    if (workdayHost && is(control, dom.workdayPickerSelector)) return true;
    if (dom.workdayMonikerInput(control)) return true;
    if (["list", "both"].includes(String(attr(control, "aria-autocomplete") || "").toLowerCase())) return true;
    if (attr(control, "aria-haspopup") === "listbox") return true;
    // A picker's offscreen entry box that takes its keys and opens its list (select2's focusser).
    if (control.tagName === "INPUT" && attr(control, "role") === "button" && attr(control, "aria-haspopup") === "true") {
      return true;
    }
    if (linkedInPage && is(control, "input,textarea")) {
      if (dom.closest(control, '[class*="typeahead"], [data-test*="typeahead"]')) return true;
      if (/location|city|school|university|company|degree/i.test(basePrompt)) return true;
    }
    if (workdayHost && control.tagName === "INPUT") {
      if (/^(?:type to add )?skills$/i.test(basePrompt)) return true;
      if (
        /^(?:school(?: or university)?|field of study)\s*\**$/i.test(basePrompt) &&
        (/search/i.test(attr(control, "placeholder") || "") ||
          dom.workdayPromptContainer(control))
      ) {
        return true;
      }
    }
    return false;
  };

  const roleOf = (control) => attr(control, "role") || "";

  // The identity of a single control: what the field was when it was scanned. The scan passes the
  // prompt and history placement it has just worked out; later checks work them out afresh.
  const controlIdentity = (control, prompt = labelFor(control), history = historyFor(control, rawPromptOf(control, prompt))) =>
    JSON.stringify([
      pageAddress(),
      prompt,
      nameOf(control),
      control.type ?? null,
      roleOf(control),
      history?.historySection ?? null,
      history?.historyIndex ?? null,
      history?.historyKey ?? null,
    ]);
  const textIdentity = (control, prompt = labelFor(control)) =>
    JSON.stringify([pageAddress(), prompt, nameOf(control), control.type ?? null, roleOf(control)]);

  // A native list read while it waits for its options (drawn disabled or busy, or with no option to
  // choose: a region list that the site loads once a country is chosen), or a lookup or listbox
  // button read while drawn disabled (a region's cities), is remembered with a watch
  // on its own changes. The page observation reports it as read before its time once its options
  // have come, and the fill waits for one the page changed while its options load.
  const OWN_ATTRIBUTE = /^data-(?:vorn-apply|tavix)-/;
  const rememberAwaitingList = (id, control) => {
    if (discoveryMode || !dom.choiceAwaiting(control)) return;
    const entry = { element: control, changed: false, watch: null };
    entry.watch = new MutationObserver((records) => {
      if (records.some((record) => record.type !== "attributes" || !OWN_ATTRIBUTE.test(record.attributeName))) {
        entry.changed = true;
      }
    });
    entry.watch.observe(control, { attributes: true, childList: true, subtree: true });
    window.__vornApplyAwaitingLists.set(id, entry);
  };

  for (let index = 0; index < kept.length; index += 1) {
    checkPoint();
    dom.holdReads();
    const control = kept[index];
    const id = `vorn-${idTime()}-${index}`;
    control.setAttribute("data-vorn-apply-field", id);
    const basePrompt = labelFor(control);

    if (isTextInput(control)) {
      const scanned = textIdentity(control, basePrompt);
      window.__vornApplyTextIdentities.set(control, () => textIdentity(control) === scanned);
      window.__vornApplyTextPlanIdentities.set(id, (candidate) => {
        try {
          return !!candidate && textIdentity(candidate) === scanned;
        } catch (_) {
          return false;
        }
      });
    }

    const combobox = isCombobox(control, basePrompt);
    const rawPrompt = rawPromptOf(control, basePrompt);
    const phoneCode = phoneCountryCode(control, combobox, rawPrompt);

    let options = [];
    let popupOpened = false;
    if (control.tagName === "SELECT") {
      const all = control.options;
      for (let at = 0; at < all.length; at += 1) {
        const option = all[at];
        if (dom.closest(option, "[disabled],[hidden],[aria-disabled=true],[aria-hidden=true]")) continue;
        options.push({ label: clip(option.label || option.text), value: option.value });
      }
      rememberAwaitingList(id, control);
    } else if (combobox) {
      rememberAwaitingList(id, control);
    }

    const history = historyFor(control, rawPrompt);
    const datePart = dom.currentApplicationDatePart(control);
    const historyKey = history?.historyKey;
    const smartFreeText =
      smartRecruitersHost &&
      !!history &&
      ["title", "company", "school", "location"].includes(historyKey) &&
      is(control, "input[type=text],input[type=search],input:not([type])");
    const smartMonth =
      smartRecruitersHost &&
      !!history &&
      ["start_date", "end_date"].includes(historyKey) &&
      String(attr(control, "type") || "").toLowerCase() === "month";
    const streetLine = dom.freeTextStreetAddress(control, rawPrompt);

    if (
      combobox &&
      !streetLine &&
      !smartFreeText &&
      !phoneCode &&
      !control.disabled &&
      !control.readOnly &&
      attr(control, "aria-disabled") !== "true"
    ) {
      const cacheKey = optionCacheKey(control, rawPrompt);
      control.setAttribute("data-vorn-apply-option-cache-key", cacheKey);
      const cached = optionCache.get(cacheKey);
      if (cached && cached.length) {
        options = copies(cached);
      } else if (
        eager ||
        // A list of several choices is planned by the choices it offers (the résumé's skills
        // among them), which it draws only once opened.
        (dom.severalChoicePicker(control) && !dom.workdayPromptContainer(control)) ||
        dom.ethnicityChoicePrompt(rawPrompt) ||
        SENSITIVE_PROMPT.test(rawPrompt.replace(/\+/g, "")) ||
        (!history && /\S\s+employment history[\s*✱?:]*$/i.test(rawPrompt))
      ) {
        popupOpened = true;
        const read = await readOptions(control);
        if (read.length) optionCache.set(cacheKey, copies(read));
        options = read;
      }
    }

    // An opened popup may have changed the page; otherwise nothing has since the prompt was read.
    const descriptor = popupOpened ? controlIdentity(control) : controlIdentity(control, basePrompt, history);
    window.__tavixScannedFieldIdentities.set(id, {
      element: control,
      descriptor,
      // Pure reads: held for the check, so that its queries and label reads are each made once.
      valid: () => {
        const holding = dom.holdReads();
        try {
          return control.isConnected && attr(control, "data-vorn-apply-field") === id && controlIdentity(control) === descriptor;
        } finally {
          if (holding) dom.releaseReads();
        }
      },
    });

    let label = clip(rawPrompt, 2000);
    let type;
    if (datePart) {
      type = `workday-current-date-${datePart}`;
      label = `Application date – ${datePart}`;
    } else if (attr(control, "data-tavix-history-format") === "month-picker" && history) {
      type = "smart-history-month";
    } else if (smartMonth) {
      type = "month";
    } else if (workdayHost && /^(?:type to add )?skills$/i.test(rawPrompt)) {
      type = "workday-skills";
    } else if (phoneCode) {
      type = "phone-country-code";
      label = "Phone country code";
    } else if (control.tagName === "TEXTAREA" && /your own original,\s*unassisted writing/i.test(rootText())) {
      type = "manual-writing";
    } else if (smartFreeText || streetLine) {
      type = "text";
    } else if (!workdayHost && !history && dom.dateFormatBox(control)) {
      // A box for a whole date ("MM/DD/YYYY") asks a date, as a date input does.
      type = "date";
    } else if (!workdayHost && dom.tokenBox(control)) {
      // Its entries become tokens beside it, one by one: a list, however its box is drawn.
      type = "token-list";
    } else if (combobox) {
      // A picker that keeps several choices (a multi-select of skills) is a list of several
      // choices, as a native one is; a Workday prompt is its family's own.
      const several =
        (severalWhenOpen.has(control) || dom.severalChoicePicker(control)) && !dom.workdayPromptContainer(control);
      type = several ? "select-multiple" : "combobox";
    } else if (attr(control, "role") === "spinbutton" && control.tagName !== "INPUT") {
      type = "text";
    } else if (is(control, TOGGLE_ELEMENT)) {
      type = "checkbox";
    } else {
      type = String(control.type || control.tagName).toLowerCase().slice(0, 100);
    }

    const field = { id, label };
    if (history) {
      field.historySection = history.historySection;
      field.historyIndex = history.historyIndex;
      if (history.historyKey) field.historyKey = history.historyKey;
    }
    Object.assign(field, {
      name: clip(nameOf(control), 240),
      tag: control.tagName.toLowerCase(),
      type,
      required: dom.required(control),
      options,
    });
    fields.push(field);
  }

  // --- LinkedIn merge -------------------------------------------------------------------------

  if (linkedInPage) {
    const questionKey = (field) => `${field.type}\u0000${field.label.replace(/\*+\s*$/, "").trim().toLowerCase()}`;
    const firstByKey = new Map();
    for (let index = 0; index < fields.length; index += 1) {
      const field = fields[index];
      if (field.type !== "radio-group" && field.type !== "checkbox-group") continue;
      const key = questionKey(field);
      const earlier = firstByKey.get(key);
      if (!earlier) {
        firstByKey.set(key, field);
        continue;
      }
      const attribute = field.type === "radio-group" ? "data-vorn-apply-radio-group" : "data-vorn-apply-group";
      for (const member of dom.all(scanRoot, `[${attribute}="${CSS.escape(field.id)}"]`)) {
        member.setAttribute(attribute, earlier.id);
      }
      for (const option of field.options) {
        if (!option.label) continue;
        const at = earlier.options.findIndex((known) => known.label.toLowerCase() === option.label.toLowerCase());
        if (at >= 0) earlier.options[at] = option;
        else earlier.options.push(option);
      }
      earlier.required = earlier.required || field.required;
      fields.splice(index, 1);
      index -= 1;
    }
  }

  // --- Choice-group receipts ------------------------------------------------------------------

  // The tagged members of every group, from one deep query: each group's members in the order a
  // query for its own tag would give (the scopes are walked in the same order for any selector).
  const GROUP_ATTRIBUTES = ["data-vorn-apply-group", "data-vorn-apply-radio-group"];
  const taggedMembers = new Map();
  if (groupRecords.length) {
    for (const element of dom.all(scanRoot, GROUP_ATTRIBUTES.map((name) => `[${name}]`).join(","))) {
      for (const name of GROUP_ATTRIBUTES) {
        const value = attr(element, name);
        if (value === null) continue;
        const key = `${name}\u0000${value}`;
        if (!taggedMembers.has(key)) taggedMembers.set(key, []);
        taggedMembers.get(key).push(element);
      }
    }
  }
  const groupReceipts = new Map();
  dom.holdReads();
  for (const record of groupRecords) {
    const { field, attribute, containerOf, fallback } = record;
    const labelOf = record.labelOf || ((container, members) => groupLabel(container, members, fallback));
    if (!fields.includes(field)) continue;
    const members = taggedMembers.get(`${attribute}\u0000${field.id}`) || [];
    if (!members.length) continue;
    const shape = (member) => {
      const container = containerOf(member);
      return {
        label: optionLabel(member),
        value: member.value,
        container,
        name: nameOf(member),
        form: member.form ?? null,
        type: member.type,
        role: roleOf(member),
      };
    };
    const scanned = members.map(shape);
    const containers = [...new Set(scanned.map((entry) => entry.container))];
    const scannedLabel = field.label;
    const url = pageAddress();
    groupReceipts.set(field.id, {
      id: field.id,
      label: field.label,
      type: field.type,
      options: field.options,
      url,
      controls: members,
      valid: () => {
        const same = members.every((member, index) => {
          if (!member.isConnected || attr(member, attribute) !== field.id) return false;
          const now = shape(member);
          const then = scanned[index];
          return Object.keys(then).every((key) => now[key] === then[key]);
        });
        if (!same) return false;
        const tagged = dom.all(scanRoot, `[${attribute}="${CSS.escape(field.id)}"]`);
        if (tagged.length !== members.length || tagged.some((element) => !members.includes(element))) return false;
        return containers.every((container) => labelOf(container, members) === scannedLabel);
      },
    });
  }
  window.__tavixScannedChoiceGroups = groupReceipts;
  dom.releaseReads();

  return fields;
})()
