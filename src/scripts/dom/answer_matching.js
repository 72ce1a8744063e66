  // ---------------------------------------------------------------------------------------------
  // Answer matching

  const RESIDENCE_PROMPT = /^country(?:\s+of\s+residence|\s*\/\s*region)?(?:\s|[*:✱]|$)/i;
  const NOT_RESIDENCE = /phone|dial|code|citizen|nationality|birth|relocat|work author|eligible/i;
  const UNITED_STATES = ["us", "usa", "united states", "united states of america"];

  const residenceCountryAliases = (label, value) => {
    const prompt = String(label ?? "").trim();
    if (!RESIDENCE_PROMPT.test(prompt) || NOT_RESIDENCE.test(prompt)) return [];
    const key = String(value ?? "")
      .trim()
      .toLowerCase()
      .replace(/\./g, "")
      .replace(/\s+/g, " ");
    if (UNITED_STATES.includes(key)) return [...UNITED_STATES];
    return key ? [key] : [];
  };

  const residenceCountryMatches = (element, field) => {
    // A list's option planned by its value ("country-3") stands for the option's caption.
    const planned = String(field?.value ?? "");
    const byValue =
      element?.tagName === "SELECT" && planned !== "" ? [...element.options].filter((option) => option.value === planned) : [];
    const wanted = residenceCountryAliases(field?.label, byValue.length === 1 ? byValue[0].label || byValue[0].text : planned);
    if (!wanted.length) return null;
    const candidates = [];
    if (element?.tagName === "SELECT") {
      for (const option of chosenOptions(element)) candidates.push(option.label || option.text);
    } else if (isElement(element)) {
      candidates.push(...committedChoiceValues(element));
      candidates.push(attr(element, "aria-valuetext"));
      if (element.tagName === "BUTTON" || matches(element, WORKDAY_PICKER_SELECTOR)) candidates.push(text(element));
      if (element.tagName === "INPUT" && !matches(element, '[role="combobox"]')) candidates.push(element.value);
    }
    return candidates.some((candidate) => {
      if (!String(candidate ?? "").trim()) return false;
      return residenceCountryAliases(field?.label, candidate).some((alias) => wanted.includes(alias));
    });
  };

  const STATE_SHORT_PROMPT =
    /^(?:(?:what is|enter|select|choose|provide)\s+)?(?:your\s+)?(?:(?:current|home|residential|mailing)\s+)?(?:state|province)(?:\s*(?:\/|or)\s*(?:state|province))?[\s?*:✱]*$/i;
  const STATE_RESIDENCE_PROMPT =
    /^(?:which|what)\s+(?:(?:u\.s\.|us|united states)\s+)?state(?:\s+or\s+(?:canadian\s+)?province|\s*,\s*province\s*,?\s+or\s+region)?\s+do\s+you\s+(?:currently\s+)?(?:reside|live)\s+in[\s?*:✱]*$/i;
  // USPS Publication 28, Appendix B: states, the District of Columbia, possessions and freely
  // associated states (armed-forces codes left out).
  const US_STATES = [
    ["alabama", "al"], ["alaska", "ak"], ["american samoa", "as"], ["arizona", "az"], ["arkansas", "ar"],
    ["california", "ca"], ["colorado", "co"], ["connecticut", "ct"], ["delaware", "de"],
    ["district of columbia", "dc"], ["federated states of micronesia", "fm"], ["florida", "fl"],
    ["georgia", "ga"], ["guam", "gu"], ["hawaii", "hi"], ["idaho", "id"], ["illinois", "il"],
    ["indiana", "in"], ["iowa", "ia"], ["kansas", "ks"], ["kentucky", "ky"], ["louisiana", "la"],
    ["maine", "me"], ["marshall islands", "mh"], ["maryland", "md"], ["massachusetts", "ma"],
    ["michigan", "mi"], ["minnesota", "mn"], ["mississippi", "ms"], ["missouri", "mo"], ["montana", "mt"],
    ["nebraska", "ne"], ["nevada", "nv"], ["new hampshire", "nh"], ["new jersey", "nj"],
    ["new mexico", "nm"], ["new york", "ny"], ["north carolina", "nc"], ["north dakota", "nd"],
    ["northern mariana islands", "mp"], ["ohio", "oh"], ["oklahoma", "ok"], ["oregon", "or"],
    ["palau", "pw"], ["pennsylvania", "pa"], ["puerto rico", "pr"], ["rhode island", "ri"],
    ["south carolina", "sc"], ["south dakota", "sd"], ["tennessee", "tn"], ["texas", "tx"], ["utah", "ut"],
    ["vermont", "vt"], ["virgin islands", "vi"], ["virginia", "va"], ["washington", "wa"],
    ["west virginia", "wv"], ["wisconsin", "wi"], ["wyoming", "wy"],
  ];

  const addressStateAliases = (label, value) => {
    const prompt = String(label ?? "").trim();
    if (!STATE_SHORT_PROMPT.test(prompt) && !STATE_RESIDENCE_PROMPT.test(prompt)) return [];
    const key = String(value ?? "").trim().toLowerCase();
    const pair = US_STATES.find((entry) => entry.includes(key));
    return pair ? [...pair] : [];
  };

  const PRIOR_EMPLOYMENT_PROMPT =
    /^have you (?:ever|previously) (?:been employed (?:at|by)|worked (?:at|for)) (.+?)(?: for any length of time)?[\s?*:✱]*$/i;
  const PRIOR_EMPLOYMENT_NEGATIVE = /^I have (?:not (?:previously )?|never )been employed (?:at|by) (.+?)[.!]?$/i;
  const companyKey = (name) => String(name ?? "").toLowerCase().replace(/[^a-z0-9]/g, "");

  const priorEmploymentChoiceLabels = (label, value, choices) => {
    if (String(value ?? "").trim().toLowerCase() !== "no") return [];
    const prompt = PRIOR_EMPLOYMENT_PROMPT.exec(String(label ?? "").trim());
    if (!prompt) return [];
    const company = companyKey(prompt[1]);
    const kept = (Array.isArray(choices) ? choices : []).filter((choice) => {
      const found = PRIOR_EMPLOYMENT_NEGATIVE.exec(String(choice ?? "").trim());
      return !!found && companyKey(found[1]) === company;
    });
    return kept.length === 1 ? kept : [];
  };

  const oracleCXHost = ORACLE_FUSION_HOST.test(pageHost());

  const freeTextStreetAddress = (element, label) => {
    if (!oracleCXHost || !matches(element, "input[role=combobox]") || element.readOnly) return false;
    const prompt =
      label ||
      labelledBy(element) ||
      attr(element, "aria-label") ||
      labels(element)
        .map((found) => text(found))
        .join(" ");
    return /^(?:address line 1|street address|street address line 1)[\s*:✱]*$/i.test(String(prompt ?? "").trim());
  };

  const DATE_PROMPT = /^(?:date|today[’']s date|current date|date signed|date completed)\s*\*?$/i;

  const currentApplicationDatePart = (element) => {
    if (!workdayHost() || attr(element, "role") !== "spinbutton") return null;
    const selfIdentify = all(document, "h3,[role=heading]").some(
      (heading) => visible(heading) && text(heading).toLowerCase() === "self identify",
    );
    if (!selfIdentify) return null;
    const part = String(attr(element, "aria-label") ?? "").trim().toLowerCase();
    if (!["month", "day", "year"].includes(part)) return null;
    let node = parent(element);
    for (let level = 0; node && level < 8; level += 1, node = parent(node)) {
      if (node.tagName === "BODY" || node.tagName === "FORM") break;
      const spinners = all(node, '[role="spinbutton"]').filter(visible);
      if (spinners.length > 3) return null;
      if (spinners.length === 3) {
        const parts = spinners.map((spinner) => String(attr(spinner, "aria-label") ?? "").trim().toLowerCase());
        const eachOnce = ["month", "day", "year"].every((name) => parts.filter((p) => p === name).length === 1);
        const dated = [node, ...all(node, "label,span,div")].some(
          (candidate) => visible(candidate) && DATE_PROMPT.test(text(candidate)),
        );
        if (eachOnce && dated) return part;
      }
    }
    return null;
  };
