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

  // What the other choices of the page show: every list, listbox button and lookup but those of
  // `elements`. A list or lookup fed by another choice (a region's cities once its region is
  // chosen) can offer something new once this has changed.
  const CHOICE_CONTROLS = 'select,[aria-haspopup="listbox"],[role="combobox"]';
  const choicesShownBeside = (elements) => {
    const own = (Array.isArray(elements) ? elements : []).filter((element) => isElement(element));
    const others = all(document, CHOICE_CONTROLS).filter(
      (control) => !own.some((element) => element === control || contains(control, element) || contains(element, control)),
    );
    return JSON.stringify(others.map((control) => controlShows(control).value));
  };

  // The write-attempt budget of a fill run: a planned answer is written at most twice per run and
  // never twice the same way into the same controls, unless the last such attempt found nothing to
  // choose while the page's other choices showed what they no longer show.
  const fieldWrites = (run) => {
    window.__tavixFieldWrites ||= { run, fields: new Map(), last: null };
    const state = window.__tavixFieldWrites;
    if (state.run !== run) {
      state.run = run;
      state.fields = new Map();
      state.last = null;
    }
    return state;
  };
  const reserveFieldWrite = (run, item, elements, value, method) => {
    if (!run) return true;
    const state = fieldWrites(run);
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
    const repeated = attempts.some(
      (attempt) =>
        attempt.signature === signature && (attempt.waitingOn === null || attempt.waitingOn === choicesShownBeside(controls)),
    );
    if (attempts.length >= 2 || repeated) return false;
    const attempt = { signature, controls, waitingOn: null };
    attempts.push(attempt);
    state.fields.set(key, attempts);
    state.last = attempt;
    return true;
  };
  // The last write reserved in `run` found nothing to choose (its list offered no option): the same
  // write may be tried once more when the page's other choices have changed.
  const fieldWriteOfferedNothing = (run) => {
    if (!run) return;
    const { last } = fieldWrites(run);
    if (last) last.waitingOn = choicesShownBeside(last.controls);
  };
