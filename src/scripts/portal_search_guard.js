// Portal search guard: appended directly to the DOM library, it tells portal chrome — a job-search
// box, a keyword form, a site-wide search, an account or settings menu, a footer language picker —
// from application questions, and decides which options of an open Workday choice list may be read
// or clicked. Every script that enumerates or fills controls starts with it, so no applicant answer
// is ever typed into a job search. The functions never throw; a non-element is never chrome.
/* exported isPortalSearchControl, portalSearchScan, isExpandedWorkdayChoice,
   activeWorkdayChoiceRoot, choiceIsActionable */

// The rules live in one scope so that the carrying script sees only the functions below.
const portalSearchGuardRules = (() => {
  const ALREADY_CLEAN = /^[a-z0-9]*$/;
  // What the cleaning below changes besides letter case: a lower-case letter before a capital,
  // underscores and hyphens, and white space other than single spaces between words.
  const NEEDS_SPACING = /[a-z][A-Z]|[_-]|[^\S ]|\s\s|^\s|\s$/;
  // Lower-case words of a name or label: "jobSearch" and "job_search" both read "job search".
  function searchCleaned(value) {
    const text = String(value ?? "");
    if (ALREADY_CLEAN.test(text)) return text;
    if (!NEEDS_SPACING.test(text)) return text.toLowerCase();
    return text
      .replace(/([a-z])([A-Z])/g, "$1 $2")
      .replace(/[_-]+/g, " ")
      .replace(/\s+/g, " ")
      .trim()
      .toLowerCase();
  }

  const onWorkdayHost = (() => {
    const host = String(location.hostname || "").toLowerCase();
    return ["myworkdayjobs.com", "myworkdaysite.com"].some((domain) => host === domain || host.endsWith(`.${domain}`));
  })();
  function guardOnWorkdayHost() {
    return onWorkdayHost;
  }

  function guardClosest(element, selector) {
    try {
      return dom.closest(element, selector);
    } catch (_) {
      return null;
    }
  }

  function guardMatches(element, selector) {
    try {
      return element.matches(selector);
    } catch (_) {
      return false;
    }
  }

  // The label a button shows: aria-label, else value, else text.
  function buttonCaption(button) {
    return button.getAttribute("aria-label") || button.value || dom.text(button);
  }

  const LANDMARKS =
    'search, [role="search"], header, nav, [role="banner"], [role="navigation"], footer, [role="contentinfo"]';
  const SEARCH_FORM_NAME = /^(?:(?:job|career|site|global) )?search(?: form)?$/;
  const SEARCH_FORM_ACTION = /(?:^|\/)(?:search|job-search|search-jobs)(?:\/|\?|$)/i;
  const QUERY_FIELD_NAME = /^(?:q|query|keywords?)$/;
  const DECIDING_CONTROLS =
    'input:is([name*="q" i], [name*="keyword" i], [id*="q" i], [id*="keyword" i], [type^="s" i]), ' +
    'button:not([type="reset" i]):not([type="button" i])';
  const APPLICANT_WORDS = /\b(?:first name|last name|full name|email|phone|resume)\b/;
  const SEARCH_SUBMIT = /^(?:search(?: (?:jobs|careers|opportunities))?|find (?:jobs|opportunities))$/;
  const LANGUAGE_LABEL = /^(?:choose|select)(?: your)? language(?:$| )/;
  const LANGUAGE_PROMPT = /^(?:choose|select)(?: your)? language$/;
  const SEARCH_LABEL =
    /^(?:search (?:for )?(?:jobs?|careers?|opportunities|openings|positions|site)|find (?:jobs|opportunities)|keywords?|query)$/;
  const SEARCH_IDENTITY = /^(?:(?:job|career|site|global) search|search (?:jobs?|careers?|query)|keywords?|query|q)$/;

  // Whether the control's own form is a search form rather than an application. The answer
  // depends on the form alone: a scan that passes its own memo (see portalSearchScan) works it out
  // once per form.
  function searchForm(element, scan) {
    const form = element.form || guardClosest(element, "form");
    if (!form) return false;
    if (!scan) return searchFormVerdict(form);
    let verdict = scan.forms.get(form);
    if (verdict === undefined) {
      verdict = searchFormVerdict(form);
      scan.forms.set(form, verdict);
    }
    return verdict;
  }

  function searchFormVerdict(form) {
    if (guardMatches(form, ".newsletter-signup__form")) return true;
    const formName = searchCleaned(form.getAttribute("id") || form.getAttribute("name"));
    if (SEARCH_FORM_NAME.test(formName) || SEARCH_FORM_ACTION.test(form.getAttribute("action") || "")) return true;

    // One deep query of the form finds the controls that can decide the tests below: inputs whose
    // name or id holds the letters of a query name (cleaning only splits words and lower-cases,
    // so no other name cleans to one), inputs whose type begins with an s (search and submit;
    // one test costs each input less than two, and the tests below read the type itself) and
    // submit buttons. A form of many plain fields yields none of them. The rarer second steps
    // enumerate what they need again.
    const deciding = dom.all(form, DECIDING_CONTROLS);
    const queryField = deciding.some((input) => {
      if (input.tagName !== "INPUT") return false;
      const name = searchCleaned(input.getAttribute("name") || input.id);
      if (QUERY_FIELD_NAME.test(name)) return true;
      return (
        String(input.type).toLowerCase() === "search" &&
        !dom.workdayMonikerInput(input) &&
        !guardMatches(input, '[role="combobox"], [aria-autocomplete="list"], [aria-autocomplete="both"], [list]')
      );
    });
    if (queryField) {
      const applicantField = dom.all(form, "input, textarea").some((input) => {
        const type = String(input.type).toLowerCase();
        if (input.tagName === "TEXTAREA" || ["file", "email", "tel"].includes(type)) return true;
        const words = [input.getAttribute("name"), input.id, input.getAttribute("autocomplete")].map(searchCleaned).join(" ");
        return APPLICANT_WORDS.test(words);
      });
      if (!applicantField) return true;
    }

    const searchSubmit = deciding.some(
      (button) =>
        (button.tagName === "BUTTON" || button.tagName === "INPUT") &&
        String(button.type).toLowerCase() === "submit" &&
        SEARCH_SUBMIT.test(searchCleaned(buttonCaption(button))),
    );
    if (searchSubmit) {
      const buttons = dom.all(form, 'button, input[type="submit" i]');
      const stepAction = buttons.some((button) => dom.applicationActionCaption(buttonCaption(button)));
      if (!stepAction) return true;
    }
    return false;
  }

  // Whether a URL-ish option value navigates (a site path or an absolute web address).
  function navigatingValue(value) {
    return /^\/(?!\/)/.test(value) || /^https?:\/\//i.test(value);
  }

  function portalChrome(element, scan) {
    if (!element || typeof element.closest !== "function") return false;
    const workday = guardOnWorkdayHost();

    if (workday && `${element.id || ""} ${element.getAttribute("data-automation-id") || ""}`.toLowerCase().includes("settingsselector")) {
      return true;
    }
    if (workday && guardMatches(element, "button,[role=button],[role=combobox],a[aria-haspopup]")) {
      const menuLabel = String(element.getAttribute("aria-label") || dom.text(element)).replace(/\s+/g, " ").trim();
      if (menuLabel.toLowerCase() === "settings" || /^[^\s@]+@[^\s@]*\.[^\s@]*$/.test(menuLabel)) return true;
      if (element.hasAttribute("aria-haspopup") && guardClosest(element, "header,nav,[role=banner],[role=navigation]")) {
        return true;
      }
    }
    // One walk tells whether the control sits in any of the landmarks the tests below look for;
    // application questions usually sit in none, and the three narrower walks are then skipped.
    const inLandmark = !!guardClosest(element, LANDMARKS);
    if (inLandmark && guardClosest(element, 'search, [role="search"]')) return true;

    const chrome = inLandmark ? guardClosest(element, 'header, nav, [role="banner"], [role="navigation"]') : null;
    if (chrome && guardMatches(element, 'input, select, textarea, [role="combobox"], [role="radio"], [role="checkbox"]')) {
      const dialog = guardClosest(element, 'dialog, [role="dialog"], [data-testid="dialog-content"]');
      if (!(dialog && !dom.contains(dialog, chrome))) return true;
    }

    if (searchForm(element, scan)) return true;

    const labelTexts = [];
    const identities = [];
    const addCleaned = (list, value) => {
      const cleaned = searchCleaned(value);
      if (cleaned) list.push(cleaned);
    };
    addCleaned(labelTexts, element.getAttribute("aria-label"));
    addCleaned(labelTexts, dom.labelledBy(element));
    addCleaned(labelTexts, element.getAttribute("placeholder"));
    for (const label of dom.labels(element)) addCleaned(labelTexts, dom.text(label));
    if (guardMatches(element, 'button, [role="button"]')) addCleaned(labelTexts, dom.text(element));
    addCleaned(identities, element.getAttribute("name"));
    addCleaned(identities, element.id);

    const footer = inLandmark ? guardClosest(element, 'footer,[role="contentinfo"]') : null;
    if (footer && labelTexts.some((label) => LANGUAGE_LABEL.test(label))) return true;
    if (footer && element.tagName === "SELECT") {
      const options = [...element.options];
      const prompt = options.some((option) => option.disabled && LANGUAGE_PROMPT.test(searchCleaned(option.text)));
      const valued = options.filter((option) => !option.disabled && option.value);
      if (prompt && valued.length > 0 && valued.every((option) => navigatingValue(option.value))) return true;
    }

    if (labelTexts.some((label) => SEARCH_LABEL.test(label)) || identities.some((identity) => SEARCH_IDENTITY.test(identity))) {
      return true;
    }

    const autocomplete = String(element.getAttribute("aria-autocomplete") || "").toLowerCase();
    const choicePicker =
      guardMatches(element, 'select, [role="combobox"], [aria-haspopup="listbox"]') ||
      autocomplete === "list" ||
      autocomplete === "both" ||
      element.hasAttribute("list");
    if (choicePicker || dom.workdayMonikerInput(element)) return false;

    if (workday) {
      const field = guardClosest(element, "[data-automation-id^=formField]");
      const fieldLabel = field ? dom.one(field, "label") : null;
      if (fieldLabel && /school|university|field.?of.?study/i.test(dom.text(fieldLabel))) return false;
      if (labelTexts.some((label) => /^(?:type to add )?skills$/.test(label))) return false;
    }

    return (
      String(element.type || "").toLowerCase() === "search" ||
      element.getAttribute("role") === "searchbox" ||
      labelTexts.includes("search") ||
      identities.includes("search")
    );
  }

  function expandedWorkdayChoice(element) {
    if (!element || typeof element.closest !== "function" || !guardOnWorkdayHost()) return false;
    const picker =
      guardMatches(element, dom.workdayPickerSelector) ||
      guardMatches(element, '[role="combobox"]') ||
      dom.workdayMonikerInput(element);
    return picker && element.getAttribute("aria-expanded") === "true";
  }

  // Whether an option may be read or clicked: any visible, enabled option; an invisible one only
  // inside the focused open Workday list of this picker (which fades in, so opacity is not tested).
  function actionableChoice(candidate, picker) {
    if (!candidate || typeof candidate.closest !== "function") return false;
    if (dom.visible(candidate)) return !guardClosest(candidate, '[aria-disabled="true"],[disabled]');
    const root = dom.workdayFocusedChoiceRoot(picker);
    if (!root || !dom.contains(root, candidate) || !candidate.isConnected) return false;
    if (guardClosest(candidate, '[inert],[hidden],[aria-hidden="true"],[aria-disabled="true"],[disabled]')) return false;
    for (let node = candidate; node; node = dom.parent(node)) {
      const style = getComputedStyle(node);
      if (style.display === "none" || style.visibility !== "visible" || style.contentVisibility === "hidden") return false;
    }
    if (getComputedStyle(candidate).pointerEvents === "none") return false;
    if (typeof candidate.checkVisibility === "function" &&
        !candidate.checkVisibility({ visibilityProperty: true, opacityProperty: false })) {
      return false;
    }
    const box = candidate.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  }

  return { portalChrome, expandedWorkdayChoice, actionableChoice };
})();

// `scan`, optional: the memo of one scan (portalSearchScan()), for a caller that asks about many
// controls in one run and takes each form's verdict as fixed for that run. Never kept from one
// script run to the next.
function isPortalSearchControl(element, scan) {
  try {
    return portalSearchGuardRules.portalChrome(element, scan);
  } catch (_) {
    return false;
  }
}

function portalSearchScan() {
  return { forms: new Map() };
}

function isExpandedWorkdayChoice(element) {
  try {
    return portalSearchGuardRules.expandedWorkdayChoice(element);
  } catch (_) {
    return false;
  }
}

function activeWorkdayChoiceRoot(element) {
  return dom.workdayFocusedChoiceRoot(element);
}

function choiceIsActionable(candidate, picker) {
  try {
    return portalSearchGuardRules.actionableChoice(candidate, picker);
  } catch (_) {
    return false;
  }
}
