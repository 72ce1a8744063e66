// --- Fill script: degree and referral-source rules, and the choice diagnostics ----------------
//
// Degree menus write one degree many ways, and a wrong match claims a degree the applicant does not
// hold; Workday referral questions hide the employer's own careers page in a tree of sources. The
// rules below decide those captions for the combobox procedure. Uses normalized, itemLabel,
// directLabel, workdayHost and the procedure's roots and options.
/* global normalized, itemLabel, optionCaption, workdayHost, elementMatches, FILL_HOST,
   WORKDAY_RECRUITING_DOMAIN, inspecting, choiceDiagnostics, scannedReceipt, plannedText,
   comboboxOptions, receiptValid, comboboxRoots */
/* exported degreeOf, degreeCaptionMatches, degreeChoice, careerSourceQuestion, careerSourceHandOff,
   referralChoice, committedWorkdayToken, careerToken, inspectStage */

const SHORT_DEGREES = {
  "master of science": ["ms", "msc"],
  "bachelor of science": ["bs", "bsc"],
  "master of arts": ["ma"],
  "bachelor of arts": ["ba"],
  "master of engineering": ["meng"],
  "bachelor of engineering": ["beng"],
  "master of business administration": ["mba"],
};
const DEGREE_LEVELS = ["master", "bachelor", "doctor", "associate"];
const DEGREE_ONGOING = /progress|pursu|enrolled|expected|candidate|studying/i;
const DEGREE_ONGOING_GENERIC = /progress|pursu|enrolled|expected|studying/i;
const DEGREE_STATUS_SUFFIX =
  /\s*[([]?\s*(?:earned|completed|in progress|pursuing|enrolled|expected|candidate|studying)\s*[)\]]?\s*$/;

function withoutDegreeStatus(text) {
  return normalized(text).replace(DEGREE_STATUS_SUFFIX, "").trim();
}

// The title a value's leading abbreviation stands for ("B.S. Computer Science", "MSc in Physics"),
// or null: a résumé often writes its degree that way, and a menu writes it out.
function abbreviatedDegreeTitle(value) {
  const first = /^\s*([a-z]{1,4}(?:\.\s?[a-z]{1,3})*\.?)(?=\s|,|$)/i.exec(String(value));
  if (!first) return null;
  const bare = first[1].replace(/[.\s]/g, "").toLowerCase();
  const titles = Object.keys(SHORT_DEGREES).filter((title) => SHORT_DEGREES[title].includes(bare));
  return titles.length === 1 ? titles[0] : null;
}

// The degree a value names: null unless the question asks for a degree and the value has a level,
// written out or through its title's abbreviation.
function degreeOf(item, value) {
  if (!/\bdegree\b/i.test(itemLabel(item))) return null;
  const abbreviated = abbreviatedDegreeTitle(value);
  const lower = String(abbreviated ?? value).toLowerCase();
  const level = DEGREE_LEVELS.find((name) => new RegExp(`\\b${name}`).test(lower));
  if (!level) return null;
  return {
    level,
    ongoing: DEGREE_ONGOING.test(value),
    title: abbreviated ?? withoutDegreeStatus(String(value).split(/\s+in\s+/i)[0]),
  };
}

function genericDegreeMatch(degree, caption) {
  if (!degree || DEGREE_ONGOING_GENERIC.test(caption) !== degree.ongoing) return false;
  const bare = normalized(caption).replace(/['’()[\].,]/g, "").replace(/\s+/g, " ").trim();
  // "Doctorate" is the doctor's level as a list of levels names it.
  return new RegExp(`^${degree.level}(?:s|ate)?(?: degree)?(?: (?:earned|completed|in progress|pursuing))?$`).test(bare);
}

function equivalentDegreeTitle(degree, caption) {
  if (!degree || DEGREE_ONGOING.test(caption) !== degree.ongoing) return false;
  if (degree.title && withoutDegreeStatus(caption) === degree.title) return true;
  // "MS - Master of Science": only the two abbreviations of that very title may prefix it.
  const parts = /^([^-]+?)\s*-\s*(.+)$/.exec(normalized(caption));
  if (!parts || degree.title !== "master of science") return false;
  const abbreviation = parts[1].replace(/\./g, "").trim();
  return (abbreviation === "ms" || abbreviation === "msc") && withoutDegreeStatus(parts[2]) === "master of science";
}

function shortDegreeMatch(degree, caption) {
  if (!degree || DEGREE_ONGOING.test(caption) !== degree.ongoing) return false;
  return (SHORT_DEGREES[degree.title] || []).includes(withoutDegreeStatus(caption).replace(/\./g, ""));
}

function degreeCaptionMatches(degree, caption) {
  return (
    equivalentDegreeTitle(degree, caption) || shortDegreeMatch(degree, caption) || genericDegreeMatch(degree, caption)
  );
}

// One row of a degree menu, or none: an exact title first, then each abbreviation, then a bare
// level; at every stage two rows are ambiguity, never a guess.
function degreeChoice(state, candidates) {
  const { degree, desired } = state;
  const caption = (row) => optionCaption(row);
  const rows = candidates.filter(
    (row) =>
      !candidates.some(
        (other) => other !== row && row.contains(other) && normalized(caption(other)) === normalized(caption(row)),
      ),
  );
  const sameStatus = (row) => DEGREE_ONGOING.test(caption(row)) === degree.ongoing;
  const exact = rows.filter(
    (row) =>
      sameStatus(row) &&
      (desired.has(normalized(caption(row))) ||
        desired.has(normalized(row.getAttribute("data-value"))) ||
        equivalentDegreeTitle(degree, caption(row))),
  );
  if (exact.length) return exact.length === 1 ? exact[0] : null;
  for (const abbreviation of SHORT_DEGREES[degree.title] || []) {
    const hits = rows.filter(
      (row) => sameStatus(row) && withoutDegreeStatus(caption(row)).replace(/\./g, "") === abbreviation,
    );
    if (hits.length) return hits.length === 1 ? hits[0] : null;
  }
  const generic = rows.filter((row) => genericDegreeMatch(degree, caption(row)));
  if (generic.length) return generic.length === 1 ? generic[0] : null;
  // A level named after a qualifier ("Undergraduate/Bachelors"), by the answer fitting's table.
  const at = dom.fitChoice(state.value, rows.map(caption));
  return at >= 0 ? rows[at] : null;
}

// --- Referral sources -------------------------------------------------------------------------

const CAREER_QUESTION = /(?:how|where).{0,50}(?:hear|learn|find|found|discover)|(?:application|referral|recruiting)\s+source/i;
const CAREER_ANSWER = /(?:^|\s)careers?\s*(?:page|website|site)$/i;
const CAREERS_PAGE = /\bcareers?\s*(?:page|website|site)\b/i;
const WEBSITE_OR_CAREERS = /^(?:(?:company|corporate|employer|our)(?:'s)?\s+)?website$|^careers?$/i;
const COMPANY_WEBSITE = /^(?:(?:company|corporate|employer|our)(?:'s)?\s+)?website$/i;
const BOARD_PREFIX = "^(?:(?:job board|social network|social media)\\s*[:\\-]\\s*)?";
const REFERRAL_PATTERNS = {
  LinkedIn: new RegExp(`${BOARD_PREFIX}linkedin(?:\\.com)?(?:\\s+jobs)?$`, "i"),
  Indeed: new RegExp(`${BOARD_PREFIX}indeed(?:\\.com)?(?:\\s+jobs)?$`, "i"),
  Glassdoor: new RegExp(`${BOARD_PREFIX}glassdoor(?:\\.com)?(?:\\s+jobs)?$`, "i"),
  "Networking Event": /^networking(?:\s+events?)?$/i,
};

function careerSourceQuestion(item, value) {
  return CAREER_QUESTION.test(itemLabel(item)) && CAREER_ANSWER.test(String(value).trim());
}

// H6: a Workday referral question that the career-source driver answers with real clicks.
function careerSourceHandOff(item, value, control) {
  if (!workdayHost || !CAREER_QUESTION.test(itemLabel(item))) return false;
  const source = String(item.source ?? "").toLowerCase();
  // The applicant's own answer (the questions popup, an edit) names the source as a preference
  // does, on the site's source picker; her words for a text question are typed as they are.
  if (source === "human popup" || source === "human edit") {
    const picker =
      item.type === "combobox" ||
      (!!control && (dom.workdayMonikerInput(control) || elementMatches(control, dom.workdayPickerSelector)));
    return picker && !!String(value).trim();
  }
  const preference = source === "referral source preference";
  const options = Array.isArray(item.options) ? item.options.filter((option) => option && typeof option === "object") : [];
  const approved = (option) =>
    String(option.value ?? "") === value || String(option.label ?? "").toLowerCase() === value.toLowerCase();
  if (preference) {
    const chosen = options.filter(approved);
    const caption = chosen.length === 1 ? String(chosen[0].label ?? "").trim() : "";
    if (caption && !/\bcareers?\b|^(?:select|choose)(?:\s+(?:one|an?\s+option))?[\s.*…]*$/i.test(caption)) return true;
  }
  if (/^(?:(?:company|corporate|employer|our)\s+)?careers?\s*(?:page|website|site)$/i.test(value.trim())) return true;
  if (!preference) return false;
  const pool = options.length ? options : [{ label: value, value }];
  return pool.some((option) => {
    const caption = String(option.label ?? "");
    return approved(option) && (/\bcareers?\b/i.test(caption) || COMPANY_WEBSITE.test(caption));
  });
}

function referralLabel(option) {
  const raw =
    option.getAttribute("data-automation-label") || dom.choiceText(option) || option.getAttribute("aria-label") || "";
  return String(raw)
    .replace(/\s+(?:not checked|checked|not selected|selected)$/i, "")
    .trim();
}

function workdayTenant() {
  if (FILL_HOST.endsWith(`.${WORKDAY_RECRUITING_DOMAIN}`)) {
    const segments = location.pathname.split("/").filter((segment) => segment);
    const at = segments.findIndex((segment) => segment.toLowerCase() === "recruiting");
    return at >= 0 && segments[at + 1] ? segments[at + 1] : "";
  }
  return workdayHost ? FILL_HOST.split(".")[0] : "";
}

const letterKey = (text) => String(text ?? "").toLowerCase().replace(/[^a-z0-9]/g, "");

// The employer's own careers page or web address, named after the Workday tenant.
function employerWebsiteCaption(state, caption) {
  if (!state.careerSource || !workdayHost) return false;
  const tenant = letterKey(workdayTenant());
  if (!tenant) return false;
  const named = /^(.+?)\s+careers?\s*(?:page|website|site)$/i.exec(caption);
  if (named) {
    const name = named[1];
    if (letterKey(name) === tenant) return true;
    if (letterKey(name.replace(/\s+(?:corporate|company|employer|jobs)$/i, "")) === tenant) return true;
  }
  if (!/^(?:https?:\/\/)?(?:www\.)?[a-z0-9-]+(?:\.[a-z0-9-]+)+(?:\/\S*)?$/i.test(caption)) return false;
  try {
    const url = new URL(/^https?:\/\//i.test(caption) ? caption : `https://${caption}`);
    return letterKey(url.hostname.replace(/^www\./i, "").split(".")[0]) === tenant;
  } catch (_) {
    return false;
  }
}

function employerWebsiteChoice(state, option) {
  return employerWebsiteCaption(state, referralLabel(option));
}

function referralChoice(state, candidates) {
  const sources =
    Array.isArray(state.item.referralSources) && state.item.referralSources.length
      ? state.item.referralSources.map((source) => String(source))
      : ["Company careers page"];
  for (const source of sources) {
    let found = [];
    if (source === "Company careers page") {
      found = candidates.filter((option) => CAREERS_PAGE.test(referralLabel(option)));
      const own = found.filter((option) => employerWebsiteChoice(state, option));
      if (own.length === 1) found = own;
      if (!found.length) found = candidates.filter((option) => WEBSITE_OR_CAREERS.test(referralLabel(option)));
    } else if (REFERRAL_PATTERNS[source]) {
      found = candidates.filter((option) => REFERRAL_PATTERNS[source].test(referralLabel(option)));
    } else {
      continue;
    }
    if (!found.length) continue;
    if (found.length > 1) return null;
    state.desired.add(normalized(referralLabel(found[0])));
    return found[0];
  }
  return null;
}

// Visible Workday selected-item tokens of the control's field, without their "press delete" tail.
function workdayTokenTexts(control) {
  if (!workdayHost || !control) return [];
  const field =
    dom.workdayPromptContainer(control) ||
    dom.closest(control, '[data-automation-id^="formField"]');
  if (!field) return [];
  return dom
    .all(field, '[data-automation-id="selectedItem"]')
    .filter((token) => dom.visible(token))
    .map((token) =>
      String(dom.text(token) || token.getAttribute("aria-label") || "")
        .replace(/,?\s*press delete to clear value\.?$/i, "")
        .trim(),
    )
    .filter((text) => text);
}

function committedWorkdayToken(control, value) {
  const wanted = normalized(value);
  return !!wanted && workdayTokenTexts(control).some((text) => normalized(text) === wanted);
}

function careerToken(state, control) {
  const fitting = workdayTokenTexts(control).filter(
    (text) => CAREERS_PAGE.test(text) || COMPANY_WEBSITE.test(text) || employerWebsiteCaption(state, text),
  );
  return fitting.length === 1;
}

// --- Diagnostics ------------------------------------------------------------------------------

const DIAGNOSTICS_RECEIPT_LIMIT = 128;

function inspectChoice(stage, item, index, control) {
  if (!inspecting || !workdayHost || (item.type !== "combobox" && item.type !== "select")) return;
  if (choiceDiagnostics.length >= DIAGNOSTICS_RECEIPT_LIMIT) return;
  const receipt = scannedReceipt(item);
  const value = plannedText(item);
  const candidates = control ? comboboxOptions(control) : [];
  const shown = control ? dom.controlShows(control).values.map(normalized) : [];
  choiceDiagnostics.push({
    kind: "choice-receipt",
    stage,
    planIndex: index,
    connected: !!control && control.isConnected,
    identityValid: !!control && !!receipt && receipt.element === control && receiptValid(receipt),
    expanded: !!control && control.getAttribute("aria-expanded") === "true",
    invalid: !!control && control.getAttribute("aria-invalid") === "true",
    rootCount: control ? comboboxRoots(control).length : 0,
    candidateCount: candidates.length,
    exactCaptionCount: candidates.filter((option) => normalized(optionCaption(option)) === normalized(value)).length,
    captionCommitted: !!normalized(value) && shown.includes(normalized(value)),
  });
}

function describeElement(element) {
  const style = getComputedStyle(element);
  const box = element.getBoundingClientRect();
  const hiddenAncestors = [];
  for (let node = element; node; node = dom.parent(node)) {
    const own = getComputedStyle(node);
    if (
      node.inert ||
      own.opacity === "0" ||
      own.visibility !== "visible" ||
      own.display === "none" ||
      own.contentVisibility === "hidden"
    ) {
      hiddenAncestors.push({
        tag: node.tagName,
        id: node.id || "",
        automation: node.getAttribute("data-automation-id") || "",
        classes: String(node.className?.baseVal ?? node.className ?? ""),
        inert: !!node.inert,
        opacity: own.opacity,
        visibility: own.visibility,
        display: own.display,
        contentVisibility: own.contentVisibility || "",
      });
    }
  }
  return {
    tag: element.tagName,
    id: element.id || "",
    role: element.getAttribute("role") || "",
    automation: element.getAttribute("data-automation-id") || "",
    visible: dom.visible(element),
    expanded: element.getAttribute("aria-expanded"),
    documentFocus: document.hasFocus(),
    activeID: document.activeElement?.id || "",
    opacity: style.opacity,
    visibility: style.visibility,
    display: style.display,
    checkVisibility:
      typeof element.checkVisibility === "function"
        ? element.checkVisibility({ opacityProperty: true, visibilityProperty: true })
        : null,
    hiddenAncestors,
    x: box.x,
    y: box.y,
    width: box.width,
    height: box.height,
  };
}

const DEGREE_CAPTION = /^(?:select one|masters?|bachelors?|associates?|doctorate|hs\/ged)(?:\b|[ (])/i;

function inspectDegree(stage, state) {
  const { item, control } = state;
  if (!inspecting || item.type !== "combobox" || !/\bdegree\b/i.test(itemLabel(item)) || !control) return;
  const active = document.activeElement;
  const nodes = [];
  const add = (node) => {
    if (nodes.length < 100 && !nodes.includes(node)) nodes.push(node);
  };
  const menu = activeWorkdayChoiceRoot(control);
  if (menu) {
    add(menu);
    for (const node of dom.all(menu, 'li,[role="option"],[data-automation-id="promptOption"]')) add(node);
  }
  for (const node of dom.all(document, '[role="listbox"],[role="option"],[data-automation-id="promptOption"]')) {
    if (!dom.closest(node, '[data-automation-id="selectedItemList"]')) add(node);
  }
  choiceDiagnostics.push({
    stage,
    field: describeElement(control),
    active: {
      tag: active?.tagName || "",
      role: active?.getAttribute?.("role") || "",
      automation: active?.getAttribute?.("data-automation-id") || "",
      tabindex: active?.getAttribute?.("tabindex") || "",
    },
    choices: nodes.map((node) => {
      const text = dom.choiceText(node);
      const parent = dom.parent(node);
      return {
        ...describeElement(node),
        degreeLabel: DEGREE_CAPTION.test(text) ? text.slice(0, 200) : "",
        parent: parent ? describeElement(parent) : null,
      };
    }),
  });
}

function metaOf(element, withValue) {
  const meta = {
    tag: element.tagName,
    id: element.id || "",
    role: element.getAttribute("role") || "",
    classes: String(element.className?.baseVal ?? element.className ?? ""),
    controls: element.getAttribute("aria-controls"),
    owns: element.getAttribute("aria-owns"),
    expanded: element.getAttribute("aria-expanded"),
    invalid: element.getAttribute("aria-invalid"),
    type: element.getAttribute("type"),
    visible: dom.visible(element),
    connected: element.isConnected,
  };
  if (withValue) meta.value = String(element.value ?? "");
  return meta;
}

function inspectCountry(stage, state) {
  const { item, control } = state;
  if (!inspecting || item.type !== "combobox" || !state.countryAliases.length || !control) return;
  const ancestors = [];
  for (let node = dom.parent(control), level = 0; level < 3; level += 1, node = node ? dom.parent(node) : null) {
    ancestors.push(node ? metaOf(node, false) : null);
  }
  choiceDiagnostics.push({
    kind: "country",
    stage,
    field: metaOf(control, true),
    ancestors,
    roots: comboboxRoots(control).map((root) => ({
      node: metaOf(root, false),
      nodes: [...root.querySelectorAll("*")].slice(0, 80).map((node) => {
        const meta = metaOf(node, false);
        if (["TD", "LI"].includes(node.tagName) || ["option", "gridcell", "cell"].includes(node.getAttribute("role"))) {
          meta.label = dom.choiceText(node).slice(0, 80);
        }
        return meta;
      }),
    })),
    gridCells: dom.pickerGridCells(control).length,
  });
}

// The diagnostics of one stage of the combobox procedure.
function inspectStage(stage, state) {
  if (!inspecting) return;
  if (["before-open", "after-open", "option-matched", "no-option", "committed", "uncommitted"].includes(stage)) {
    inspectChoice(stage, state.item, state.index, state.control);
  }
  if (["before-open", "after-open", "option-matched", "no-option", "after-point", "after-click"].includes(stage)) {
    inspectDegree(stage, state);
  }
  if (["before-open", "after-open", "option-matched", "no-option", "after-click"].includes(stage)) {
    inspectCountry(stage, state);
  }
}
