  // ---------------------------------------------------------------------------------------------
  // Workday

  const WORKDAY_PICKER_SELECTOR =
    'button[aria-haspopup="listbox"],button[aria-haspopup="true"],button[data-automation-id="selectWidget"],[role="button"][aria-haspopup="listbox"],[role="button"][aria-haspopup="true"],[role="button"][data-automation-id="selectWidget"]';

  const workdaySectionName = (headingText) =>
    clean(headingText)
      .toLowerCase()
      .replace(/^(?:education|schooling)\s*\(\s*completed degrees only\s*\)(?=\s+\d+$|$)/, "education")
      .replace(/^schooling(?=\s+\d+$|$)/, "education");

  const SPONSORSHIP_DETAILS =
    /^(?:(?:if yes|in the text box below),? )?(?:please )?(?:(?:provide|give) (?:additional )?details (?:on|about)|describe|explain) your (?:required |employment |visa )?sponsorship(?: (?:requirements|needs))?[\s?.:*✱]*$/i;
  const workdaySponsorshipDetails = (label) => SPONSORSHIP_DETAILS.test(clean(label));

  const SEARCH_ONLY_LABEL =
    /^(?:search(?: (?:for )?(?:jobs?|careers?|opportunities))?|find jobs?|keywords?|query)\s*\**$/i;

  const workdayMonikerInput = (element) => {
    if (!workdayHost()) return false;
    if (!matches(element, 'input:not([type]),input[type="text"],input[type="search"]')) return false;
    if (closest(element, 'header,nav,[role="banner"],[role="navigation"],[role="search"]')) return false;
    const container = closest(element, '[data-automation-id="multiSelectContainer"]');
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
