  // ---------------------------------------------------------------------------------------------
  // Application frames and steps

  const frameURL = (frame) => parseURL(frame.getAttribute("src") || "about:blank", document.baseURI);

  const applicationFrames = (root) =>
    all(root, "iframe").filter((frame) => {
      if (!visible(frame)) return false;
      const url = frameURL(frame);
      if (!url) return false;
      const host = url.hostname;
      if (hostIs(host, WORKDAY_GADGETS_DOMAIN) || hostIn(host, LINKEDIN_DOMAINS) || hostIn(host, CAPTCHA_DOMAINS)) {
        return false;
      }
      return !/\/recaptcha\//i.test(url.pathname);
    });

  const HOSTED_APPLICATION_DOMAINS = [
    ...GREENHOUSE_DOMAINS,
    ASHBY_DOMAIN,
    LEVER_DOMAIN,
    ...WORKDAY_JOB_SITE_DOMAINS,
    ICIMS_DOMAIN,
  ];
  const hostedApplicationFrame = (frame) => {
    const url = parseURL(frame?.getAttribute?.("src") ?? frame?.src ?? "");
    return !!url && hostIn(url.hostname, HOSTED_APPLICATION_DOMAINS);
  };

  const greenhouseApplicationFrame = (root) => {
    const found = applicationFrames(root).filter((frame) => {
      const url = frameURL(frame);
      if (!url || url.protocol !== "https:") return false;
      if (!GREENHOUSE_BOARD_HOSTS.includes(url.hostname.toLowerCase())) return false;
      if (url.pathname !== "/embed/job_app") return false;
      return url.searchParams.has("for") && /^\d+$/.test(url.searchParams.get("token") || "");
    });
    return found.length === 1 ? found[0] : null;
  };

  const STEP_TITLE =
    /^(?:my information|my experience|application questions|voluntary disclosures|self identif|review|step \d)/i;
  const applicationStep = () => {
    const candidates = all(
      document,
      '[aria-current="step"],[data-automation-id="progressBarActiveStep"],h1,h2,h3,[role=heading]',
    );
    for (const candidate of candidates) {
      if (!visible(candidate)) continue;
      const title = text(candidate);
      if (STEP_TITLE.test(title)) return title;
    }
    return "";
  };

  const controlGeneration = (element) => {
    window.__tavixControlGenerations ||= { elements: new WeakMap(), next: 0 };
    const generations = window.__tavixControlGenerations;
    if (!generations.elements.has(element)) {
      generations.next += 1;
      generations.elements.set(element, generations.next);
    }
    return generations.elements.get(element);
  };

  // The write-attempt budget of a fill run: a planned answer is written at most twice per run and
  // never twice the same way into the same controls.
  const reserveFieldWrite = (run, item, elements, value, method) => {
    if (!run) return true;
    window.__tavixFieldWrites ||= { run, fields: new Map() };
    const state = window.__tavixFieldWrites;
    if (state.run !== run) {
      state.run = run;
      state.fields = new Map();
    }
    const controls = Array.isArray(elements) ? elements : [];
    const options = Array.isArray(item?.options) ? item.options : [];
    const sameValue = options.filter((option) => option?.value === value);
    const valueLabel = sameValue.length === 1 ? sameValue[0].label : value;
    const optionLabels = [...new Set(options.map((option) => option?.label))].sort();
    const first = controls[0];
    const key = JSON.stringify([
      location.pathname,
      applicationStep(),
      item?.label,
      item?.historySection,
      item?.historyIndex,
      item?.historyKey,
      first ? (first.name ?? attr(first, "name")) : undefined,
      valueLabel,
      optionLabels,
    ]);
    const signature = JSON.stringify([method, controls.map(controlGeneration).sort((a, b) => a - b)]);
    const attempts = state.fields.get(key) || [];
    if (attempts.length >= 2 || attempts.includes(signature)) return false;
    attempts.push(signature);
    state.fields.set(key, attempts);
    return true;
  };
