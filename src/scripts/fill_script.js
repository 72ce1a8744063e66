(async () => {
  // Fill script: writes the approved answers of a plan into the application form of this frame,
  // the way the site's own components accept them, and reads each one back.
  //
  // Every run value arrives as an argument of the call (a JSON literal bound to a free variable of
  // this text), never spliced into the text, so no answer can ever become code:
  //   plan                    list of planned fields {id, label, type, value?, source?, options?,
  //                           historySection?, historyIndex?, historyKey?, referralSources?}
  //   attemptScope            text naming the preparation attempt, or null: scopes the write limit
  //                           and the already-set shortcuts
  //   inspectChoices          true: collect choice diagnostics (default false)
  //   nativeDates             true: hand fields that need real key presses to the native lists
  //                           (default true)
  //   requireCurrentIdentity  true: write only controls that still show their scanned identity
  //                           (default true)
  //   phenomCareersHost       the host of the employer's careers site whose Phenom apply pages take
  //                           their text inputs from native keys, on any path (default empty: only
  //                           the pages whose markup is Phenom's)
  //
  // Each planned field ends in exactly one way: counted in `filled`; its label in `failed` (with a
  // count in `retryLimitCount` when the write limit refused it); appended to one native list for the
  // native widget drivers; or, for a plain radio input whose caption is not the answer, passed over.
  // The result has fourteen keys: filled, retryLimitCount, failed, choiceDiagnostics, the nine
  // native lists and filledIds, the plan ids of the fields counted in `filled`, in plan order. A newer fill in the same document stops this one at its next checkpoint with
  // "Preparation stopped".
  /* global plan, attemptScope, inspectChoices, nativeDates, requireCurrentIdentity,
     phenomCareersHost, itemLabel, heldPage, elementMatches,
     CHOICE_SELECTOR, fillItem, resolveField */
  /* exported inspecting, nativeHandOff, requireIdentity, wait, untilFillPage, WORKDAY_RECRUITING_DOMAIN,
     phenomPage, workdayHost, smartRecruitersHost, ashbyHost, counted, handOff,
     allowWrite, choiceLaterInPlan, awaitOtherChoices, deferringChoices, fillTally, restoreTally */
  __PORTAL_SEARCH_GUARD__

  const fillPlan = typeof plan !== "undefined" && Array.isArray(plan) ? plan : null;
  if (!fillPlan || fillPlan.some((item) => !item || typeof item !== "object" || Array.isArray(item))) {
    throw new Error("The fill plan must be a list of field records");
  }
  const fillScope = typeof attemptScope === "string" && attemptScope !== "" ? attemptScope : null;
  const inspecting = typeof inspectChoices === "boolean" ? inspectChoices : false;
  const nativeHandOff = typeof nativeDates === "boolean" ? nativeDates : true;
  const requireIdentity = typeof requireCurrentIdentity === "boolean" ? requireCurrentIdentity : true;

  // --- Cancellation token ---------------------------------------------------------------------

  // A later fill, or the application, stops this one by setting `cancelled`; a wait on the page
  // hears it at once through `stopped`.
  if (window.__vornApplyFieldFill) window.__vornApplyFieldFill.cancelled = true;
  let fillCancelled = false;
  let stop = () => {};
  const stopped = new Promise((resolve) => {
    stop = resolve;
  });
  const fillToken = {
    get cancelled() {
      return fillCancelled;
    },
    set cancelled(value) {
      if (value !== true) return;
      fillCancelled = true;
      stop();
    },
  };
  window.__vornApplyFieldFill = fillToken;
  const checkFill = () => {
    if (fillToken.cancelled) throw new Error("Preparation stopped");
  };
  // Every pause hands the thread back to the page and ends with a checkpoint.
  const wait = (ms) =>
    new Promise((resolve) => setTimeout(resolve, ms)).then(() => {
      checkFill();
    });
  // Waits on the page's own change (dom.untilPage) for `look()` to give what `holds` accepts, up to
  // `limit` ms; a stopped fill ends the wait at once with its checkpoint's error.
  const untilFillPage = async (look, holds, limit) => {
    const view = await dom.untilPage(
      () => {
        checkFill();
        return look();
      },
      holds,
      limit,
      stopped,
    );
    checkFill();
    return view;
  };

  __SMART_HISTORY_MONTH_FILL__

  // --- Sites ----------------------------------------------------------------------------------

  const FILL_HOST = String(location.hostname || "").toLowerCase();
  const WORKDAY_TENANT_DOMAINS = ["myworkdayjobs.com", "myworkdaysite.com"];
  // The tenant domain whose paths name the tenant after a "recruiting" segment.
  const WORKDAY_RECRUITING_DOMAIN = "myworkdaysite.com";
  const SMARTRECRUITERS_JOB_HOST = "jobs.smartrecruiters.com";
  const ASHBY_JOB_HOST = "jobs.ashbyhq.com";
  // The employer whose Phenom-hosted careers site validates a keyboard-backed model; any other
  // Phenom site is known by its markup.
  const PHENOM_CAREERS_HOST =
    typeof phenomCareersHost === "string" ? phenomCareersHost.trim().toLowerCase() : "";
  let phenomVerdict = null;
  const phenomPage = () =>
    (phenomVerdict ??= (PHENOM_CAREERS_HOST !== "" && FILL_HOST === PHENOM_CAREERS_HOST) || dom.phenomSite());
  const workdayHost = WORKDAY_TENANT_DOMAINS.some((domain) => FILL_HOST.endsWith(`.${domain}`));
  const smartRecruitersHost = FILL_HOST === SMARTRECRUITERS_JOB_HOST;
  const ashbyHost = FILL_HOST === ASHBY_JOB_HOST;

  __FILL_WRITES__

  __FILL_CHOICE_RULES__

  __FILL_CHOICES__

  // --- Result lists ---------------------------------------------------------------------------

  const choiceDiagnostics = [];
  const nativeLists = {
    nativeDates: [],
    nativeSkills: [],
    nativeLocations: [],
    nativeSmartHistory: [],
    nativeSmartQuestions: [],
    nativeTextInputs: [],
    nativeCareerSources: [],
    nativeWorkdayTextareas: [],
    nativeCountries: [],
  };

  __WORKDAY_SKILLS_FILL__

  let filled = 0;
  const failed = [];
  let retryLimitCount = 0;

  const counted = () => {
    filled += 1;
  };
  // The fill's count of answers taken and failed, and setting it back: the picks of an answer of
  // several lines in one picker are that one answer.
  const fillTally = () => ({ filled, failures: failed.length });
  const restoreTally = (tally) => {
    filled = tally.filled;
    failed.splice(tally.failures);
  };
  const fail = (label) => {
    failed.push(String(label));
  };
  // Choices that wait on others of this plan: a list or lookup drawn disabled, or offering nothing,
  // until another choice is made (a region's list once its country is chosen, a region's cities
  // once the region is). Each is written once the rest of the plan is, when the page's other
  // choices then show something new (or, never tried yet, in any case).
  const waitingChoices = [];
  let deferringChoices = true;
  const awaitOtherChoices = (item, index, control, tried) => {
    if (tried) dom.fieldWriteOfferedNothing(fillScope);
    const failure = tried ? failed[failed.length - 1] : null;
    waitingChoices.push({ item, index, tried, failure, context: dom.choicesShownBeside([control]) });
  };
  // Whether the plan holds a choice after `index`, which may be the one a waiting list waits on.
  const choiceLaterInPlan = (index) =>
    fillPlan.slice(index + 1).some((later) => /^(?:select|combobox)/.test(String(later?.type ?? "")));
  const handOff = (list, record) => {
    nativeLists[list].push(record);
  };
  // The write limit of this attempt: a field is written at most twice, never twice the same way.
  const allowWrite = (item, elements, value) => {
    if (dom.reserveFieldWrite(fillScope, item, elements, value, item.type)) return true;
    retryLimitCount += 1;
    fail(itemLabel(item) || "Application field");
    return false;
  };

  // Plan id → element id, as the page shows them before anything is written.
  const observedIDs = new Map();
  const scanned = dom.all(document, "[data-vorn-apply-field],[data-vorn-apply-group],[data-vorn-apply-radio-group]");
  for (const control of scanned) {
    const id = control.getAttribute("data-vorn-apply-field");
    if (id && control.id && !observedIDs.has(id)) observedIDs.set(id, control.id);
  }

  const filledIds = [];
  // How long the fill waits at most for the lists its choices made the page load.
  const LIST_LOAD_LIMIT_MS = 6000;
  heldPage.begin();
  try {
    // What every scanned control shows is read in one layout, before the first write.
    for (const control of scanned) {
      if (!heldPage.shown(control) && elementMatches(control, CHOICE_SELECTOR)) {
        for (const label of dom.labels(control)) heldPage.shown(label);
      }
    }
    const fillAt = async (index) => {
      checkFill();
      const before = filled;
      await fillItem(fillPlan[index], index);
      if (filled > before && typeof fillPlan[index].id === "string") filledIds.push(fillPlan[index].id);
    };
    for (let index = 0; index < fillPlan.length; index += 1) await fillAt(index);
    deferringChoices = false;
    for (const waiting of waitingChoices.splice(0)) {
      const control = resolveField(waiting.item);
      if (waiting.tried && (!control || dom.choicesShownBeside([control]) === waiting.context)) continue;
      const failure = waiting.tried ? failed.lastIndexOf(waiting.failure) : -1;
      if (failure >= 0) failed.splice(failure, 1);
      await fillAt(waiting.index);
    }
  } finally {
    heldPage.end();
  }

  // A list the scan found waiting for its options that the page has changed since (a region list
  // emptied and loading once this fill chose its country) is waited for, up to seconds, so that the
  // page read after the fill finds its options.
  const loadingLists = () =>
    [...(window.__vornApplyAwaitingLists?.values() ?? [])].filter(
      (entry) => entry.changed && entry.element.isConnected && dom.listAwaitingOptions(entry.element),
    );
  if (filled > 0 && loadingLists().length) {
    await untilFillPage(() => loadingLists().length, (count) => count === 0, LIST_LOAD_LIMIT_MS);
  }

  return {
    filled,
    retryLimitCount,
    failed: [...new Set(failed)],
    choiceDiagnostics,
    nativeDates: nativeLists.nativeDates,
    nativeSkills: nativeLists.nativeSkills,
    nativeLocations: nativeLists.nativeLocations,
    nativeSmartHistory: nativeLists.nativeSmartHistory,
    nativeSmartQuestions: nativeLists.nativeSmartQuestions,
    nativeTextInputs: nativeLists.nativeTextInputs,
    nativeCareerSources: nativeLists.nativeCareerSources,
    nativeWorkdayTextareas: nativeLists.nativeWorkdayTextareas,
    nativeCountries: nativeLists.nativeCountries,
    filledIds,
  };
})()
