  // ---------------------------------------------------------------------------------------------
  // Workday

  const WORKDAY_PICKER_SELECTOR =
    'button[aria-haspopup="listbox"],button[aria-haspopup="true"],button[data-automation-id="selectWidget"],[role="button"][aria-haspopup="listbox"],[role="button"][aria-haspopup="true"],[role="button"][data-automation-id="selectWidget"]';

  // A section of past work under a word that places it in the past or outside the employer
  // ("Previous Employment", "Prior Work Experience", "Outside Work Experience") is that section.
  const workdaySectionName = (headingText) =>
    clean(headingText)
      .toLowerCase()
      .replace(/^(?:education|schooling)\s*\(\s*completed degrees only\s*\)(?=\s+\d+$|$)/, "education")
      .replace(/^schooling(?=\s+\d+$|$)/, "education")
      .replace(/^(?:previous|prior|past|former|outside)\s+(?=(?:employment(?: history)?|work experience|work history|experience)(?=\s+\d+$|$))/, "");

  const SPONSORSHIP_DETAILS =
    /^(?:(?:if yes|in the text box below),? )?(?:please )?(?:(?:provide|give) (?:additional )?details (?:on|about)|describe|explain) your (?:required |employment |visa )?sponsorship(?: (?:requirements|needs))?[\s?.:*✱]*$/i;
  const workdaySponsorshipDetails = (label) => SPONSORSHIP_DETAILS.test(clean(label));

  const SEARCH_ONLY_LABEL =
    /^(?:search(?: (?:for )?(?:jobs?|careers?|opportunities))?|find jobs?|keywords?|query)\s*\**$/i;

  // The container of a Workday prompt (a search box that keeps its picks as selected-item pills): the
  // tenant marks it "multiSelectContainer", "multiselectInputContainer" or as a multiselect widget,
  // or leaves it unmarked around a search box and its selected-item list. Every reading of a
  // prompt's pills and every driver of a prompt finds it here.
  const PROMPT_CONTAINER_MARKS =
    '[data-automation-id="multiselectInputContainer"],[data-uxi-widget-type="multiselect"],[data-automation-id="multiselectContainer"]';
  const workdayPromptContainer = (element) => {
    if (!isElement(element)) return null;
    const marked = closest(element, '[data-automation-id="multiSelectContainer"]') || closest(element, PROMPT_CONTAINER_MARKS);
    if (marked) return marked;
    if (!matches(element, 'input[data-automation-id="searchBox"],input[role="combobox"]')) return null;
    let node = parent(element);
    for (let level = 0; node && level < 4 && !matches(node, "form,body,fieldset"); level += 1, node = parent(node)) {
      if (matches(node, '[data-automation-id^="formField"]')) return null;
      if (one(node, '[data-automation-id="selectedItemList"]')) return node;
    }
    return null;
  };

  const workdayMonikerInput = (element) => {
    if (!workdayHost()) return false;
    if (!matches(element, 'input:not([type]),input[type="text"],input[type="search"]')) return false;
    if (closest(element, 'header,nav,[role="banner"],[role="navigation"],[role="search"]')) return false;
    const container = workdayPromptContainer(element);
    if (!container) return false;
    const field = closest(container, '[data-automation-id^="formField"]') || container;
    const firstLabel = one(field, "label");
    const label = (
      labels(element)
        .map((found) => text(found))
        .join(" ") ||
      labelledBy(element) ||
      (firstLabel ? text(firstLabel) : "")
    ).trim();
    return !!label && !SEARCH_ONLY_LABEL.test(label);
  };

  // Whether a row of a prompt's list opens a further list instead of being chosen: the row says so
  // (aria-haspopup, a category's automation id), or the list tells its leaves apart (rows marked as
  // leaves, or leaves drawn with a checkbox as a multiple-choice prompt draws them) and this row is
  // none of them ("Online" beside "Employee Referral" and "Recruiter Contacted Me" with their boxes).
  // A row is read as the option around it (its label may be a part of it), inside `root`.
  const PROMPT_LEAF_BOX = 'input[type="checkbox"],[role="checkbox"],[aria-checked]';
  const promptRowOf = (row, root) => {
    const outer = closest(row, '[role="option"],[role="treeitem"],li');
    return outer && outer !== root && (!root || root.contains(outer)) ? outer : row;
  };
  const promptRowMarkedLeaf = (row, root) => {
    if (!isElement(row)) return false;
    const own = promptRowOf(row, root);
    return [row, own].some((element) => attr(element, "data-automation-id") === "promptLeafNode") ||
      matches(own, PROMPT_LEAF_BOX) || !!one(own, PROMPT_LEAF_BOX);
  };
  const promptRowOpensLevel = (row, rows, root) => {
    if (!isElement(row)) return false;
    const own = promptRowOf(row, root);
    for (const element of new Set([row, own])) {
      if (["true", "listbox", "menu", "tree"].includes(String(attr(element, "aria-haspopup") || "").toLowerCase())) return true;
      if (attr(element, "data-automation-id") === "promptCategory") return true;
    }
    if (promptRowMarkedLeaf(row, root)) return false;
    return (rows || []).some((other) => other !== row && promptRowMarkedLeaf(other, root));
  };

  const workdayFocusedChoiceRoot = (element) => {
    if (!workdayHost() || !isElement(element)) return null;
    const picker =
      matches(element, WORKDAY_PICKER_SELECTOR) || matches(element, '[role="combobox"]') || workdayMonikerInput(element);
    if (!picker || attr(element, "aria-expanded") !== "true") return null;
    const root = closest(document.activeElement, '[role="listbox"],[role="list"],ul[tabindex],ol[tabindex]');
    if (!root) return null;
    if (
      closest(
        root,
        '[data-automation-id="selectedItemList"],header,[role="banner"],nav,[role="navigation"],[role="search"],footer,[role="contentinfo"],[hidden],[inert],[aria-hidden="true"]',
      )
    ) {
      return null;
    }
    for (let node = root; node; node = parent(node)) {
      const style = styleOf(node);
      if (!style) continue;
      if (style.display === "none" || style.visibility !== "visible" || style.contentVisibility === "hidden") {
        return null;
      }
    }
    const owned = [...splitIds(attr(element, "aria-controls")), ...splitIds(attr(element, "aria-owns"))];
    return !owned.length || (root.id && owned.includes(root.id)) ? root : null;
  };
