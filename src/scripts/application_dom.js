// The shared DOM library of the application's page scripts.
//
// Every script that reads or fills an application page carries its own copy of this text and
// evaluates it afresh on each run; it declares one constant, `dom`, whose members answer the
// questions every script asks of a job site's page with one set of rules: where an element's
// parent is across shadow roots and slots, what text and label it shows, whether it is really
// visible, whether a question is required or already answered, which file input takes the résumé
// and which iframe holds the application. Site rules are told by site kind (Workday,
// SmartRecruiters, Oracle Candidate Experience, Greenhouse, Ashby, Lever, iCIMS, LinkedIn),
// never by one employer's host.
//
// No member throws for page content: parsing that can fail is guarded and answers negatively.
// Nothing survives a run except four window globals, each created on first use:
//   __tavixCommittedGridChoices  element → {value, label} committed into a grid-backed combobox
//   __tavixObservedGridChoices   inputs that already carry the listeners forgetting that choice
//   __tavixControlGenerations    {elements: element → serial, next}: stable per-page serials
//   __tavixFieldWrites           {run, fields: key → attempt signatures} of the current fill run
const dom = (() => {
  // ---------------------------------------------------------------------------------------------
  // Site kinds

  const WORKDAY_JOB_SITE_DOMAINS = ["myworkdayjobs.com", "myworkdaysite.com"];
  const WORKDAY_GADGETS_DOMAIN = "myworkday.com";
  const LINKEDIN_DOMAINS = ["linkedin.com", "licdn.com"];
  const CAPTCHA_DOMAINS = ["recaptcha.net", "hcaptcha.com"];
  const GREENHOUSE_DOMAINS = ["greenhouse.io", "greenhouse.com"];
  const GREENHOUSE_BOARD_HOSTS = ["boards.greenhouse.io", "job-boards.greenhouse.io"];
  const ASHBY_DOMAIN = "ashbyhq.com";
  const LEVER_DOMAIN = "lever.co";
  const ICIMS_DOMAIN = "icims.com";
  const SMARTRECRUITERS_JOBS_HOST = "jobs.smartrecruiters.com";
  const ORACLE_FUSION_HOST = /(?:^|\.)fa(?:\.[a-z0-9-]+)?\.oraclecloud\.com$/i;

  const hostIs = (host, domain) => {
    const h = String(host || "").toLowerCase();
    return h === domain || h.endsWith(`.${domain}`);
  };
  const hostIn = (host, domains) => domains.some((domain) => hostIs(host, domain));
  const pageHost = () => String(location.hostname || "").toLowerCase();
  // The page's site kind cannot change while a script runs: it is worked out once.
  const onWorkdayHost = hostIn(pageHost(), WORKDAY_JOB_SITE_DOMAINS);
  const workdayHost = () => onWorkdayHost;
  const parseURL = (value, base) => {
    try {
      return new URL(value, base ?? document.baseURI);
    } catch (_) {
      return null;
    }
  };

  // ---------------------------------------------------------------------------------------------
  // Small guarded helpers

  // Text that is already clean (white space only as single spaces between words) is kept as it is.
  const UNCLEAN = /^\s|\s$|\s\s|[^\S ]/;
  const clean = (value) => {
    const text = String(value ?? "");
    return UNCLEAN.test(text) ? text.replace(/\s+/g, " ").trim() : text;
  };
  const isElement = (value) => !!value && value.nodeType === 1;
  const matches = (element, selector) => {
    try {
      return isElement(element) && element.matches(selector);
    } catch (_) {
      return false;
    }
  };
  const styleOf = (element) => {
    try {
      return getComputedStyle(element);
    } catch (_) {
      return null;
    }
  };
  const rectOf = (element) => {
    try {
      return element.getBoundingClientRect();
    } catch (_) {
      return null;
    }
  };
  const attr = (element, name) => (isElement(element) ? element.getAttribute(name) : null);

  // ---------------------------------------------------------------------------------------------
  // Tree and query

  // The flat-tree parent: the assigned slot, else the parent element, else the shadow host.
  const parent = (element) => {
    if (!element) return null;
    if (element.assignedSlot) return element.assignedSlot;
    if (element.parentElement) return element.parentElement;
    const node = element.parentNode;
    if (node && node.nodeType === 11 && node.host) return node.host;
    return null;
  };

  // The element itself or its nearest flat-tree ancestor matching the selector. Up to the next
  // slotted node or the top of a shadow tree the flat tree follows the DOM, so the browser's own
  // closest() answers for that stretch; the walk only checks where the stretch ends.
  const closest = (element, selector) => {
    if (heldReads && isElement(element) && flatDocument(element.ownerDocument)) {
      // A miss may still have flat-tree ancestors past the top of a closed shadow tree.
      let hit;
      try {
        hit = element.closest(selector);
      } catch (_) {
        return null;
      }
      if (hit || element.getRootNode() === element.ownerDocument) return hit;
    }
    if (!isElement(element)) {
      for (let node = element; node; node = parent(node)) {
        if (matches(node, selector)) return node;
      }
      return null;
    }
    for (let node = element; node; ) {
      let hit;
      try {
        hit = node.closest(selector);
      } catch (_) {
        return null;
      }
      let step = node;
      for (let up = step.parentElement; step !== hit && up && !step.assignedSlot; up = step.parentElement) step = up;
      if (step === hit) return hit;
      node = parent(step);
    }
    return null;
  };

  // Whether root is the element or one of its flat-tree ancestors. For a root in its document's
  // own tree, the flat-tree ancestors of an element that are in that tree are exactly the DOM
  // ancestors of the element, or of the outermost shadow host around it; the browser's contains()
  // answers that.
  const contains = (root, element) => {
    if (!root || !element) return false;
    if (root.nodeType === 9) return element.ownerDocument === root && element.isConnected;
    const doc = root.ownerDocument;
    if (isElement(root) && typeof element.getRootNode === "function" && root.getRootNode() === doc) {
      let node = element;
      for (let top = node.getRootNode(); top.nodeType === 11 && top.host; top = node.getRootNode()) node = top.host;
      if (node.getRootNode() === doc) return root.contains(node);
    }
    for (let node = element; node; node = parent(node)) {
      if (node === root) return true;
    }
    return false;
  };

  // Elements that can never carry a shadow root (only custom elements and article, aside,
  // blockquote, body, div, footer, h1–h6, header, main, nav, p, section and span can): the most
  // frequent ones in forms are left out by one native query (a longer list costs every element
  // more), and every other element found is checked for an open shadow root. Slots are not in the
  // list, so the same query finds them, in document order. (One :not() rather than ":not(…),slot":
  // the engine matches a single compound selector much faster than a list.)
  const HOSTS_AND_SLOTS =
    ":not(option,input,label,li,a,button,select,textarea,svg,path,g,img,br,fieldset,legend,ul,ol,i,b,strong,em," +
    "small,td,tr,th,tbody,table,form)";

  // The text a native query runs for a selector: a list ("a, b") runs as one ":is(a, b)", which
  // matches the same elements in the same order at about half the engine's cost per element. :is()
  // would silently drop an invalid part of a list, so an invalid selector runs as written and its
  // query throws as before. Worked out once per selector text and run.
  const queryTexts = new Map();
  const emptyScope = document.createDocumentFragment();
  const queryText = (selector) => {
    let text = queryTexts.get(selector);
    if (text === undefined) {
      text = selector;
      if (typeof selector === "string" && selector.includes(",")) {
        try {
          emptyScope.querySelector(selector);
          text = `:is(${selector})`;
        } catch (_) {
          // Invalid: the query itself reports it.
        }
      }
      queryTexts.set(selector, text);
    }
    return text;
  };

  // Every match in the root's subtree, inside open shadow roots and slotted content, each once,
  // in the order found. The root itself is never a match of its own.
  const all = (root, selector) => {
    if (!root || typeof root.querySelectorAll !== "function") return [];
    let matched;
    const query = queryText(selector);
    try {
      matched = root.querySelectorAll(query);
    } catch (_) {
      return [];
    }
    const found = [];
    for (let index = 0; index < matched.length; index += 1) found.push(matched[index]);
    if (heldReads) {
      const doc = root.nodeType === 9 ? root : root.ownerDocument;
      if (flatDocument(doc) && (root === doc || (isElement(root) && root.getRootNode() === doc))) return found;
    }
    const hosts = root.querySelectorAll(HOSTS_AND_SLOTS);
    if (!hosts.length && !(isElement(root) && (root.shadowRoot || root.tagName === "SLOT"))) return found;
    return deeper(root, selector, query, found, hosts);
  };

  // The scopes below the root: its own shadow root or assigned elements, then those of every
  // candidate host and slot in document order, each scope once.
  const deeper = (root, selector, query, found, hosts) => {
    const seen = new Set(found);
    const visited = new Set([root]);
    const visit = (scope, includeSelf) => {
      if (!scope || visited.has(scope)) return;
      visited.add(scope);
      let descendants;
      try {
        descendants = scope.querySelectorAll(query);
      } catch (_) {
        return;
      }
      if (includeSelf && matches(scope, selector) && !seen.has(scope)) {
        seen.add(scope);
        found.push(scope);
      }
      for (let index = 0; index < descendants.length; index += 1) {
        const element = descendants[index];
        if (!seen.has(element)) {
          seen.add(element);
          found.push(element);
        }
      }
      if (isElement(scope)) visitHosts(scope);
      const inner = scope.querySelectorAll(HOSTS_AND_SLOTS);
      for (let index = 0; index < inner.length; index += 1) visitHosts(inner[index]);
    };
    const visitHosts = (node) => {
      if (node.shadowRoot) visit(node.shadowRoot, false);
      if (node.tagName === "SLOT" && typeof node.assignedElements === "function") {
        const assigned = node.assignedElements({ flatten: true });
        for (let index = 0; index < assigned.length; index += 1) visit(assigned[index], true);
      }
    };
    if (isElement(root)) visitHosts(root);
    for (let index = 0; index < hosts.length; index += 1) visitHosts(hosts[index]);
    return found;
  };

  const one = (root, selector) => all(root, selector)[0] || null;

  const cssEscape = (value) => (typeof CSS !== "undefined" && CSS.escape ? CSS.escape(value) : value);

  // The element with that id as seen from `near`: its own shadow roots outward, then the document.
  const byId = (id, near) => {
    if (!id) return null;
    try {
      let root = near?.getRootNode?.() || document;
      while (root && root !== document && root.nodeType !== 9) {
        const hit = root.getElementById?.(id) || root.querySelector?.(`#${cssEscape(id)}`);
        if (hit) return hit;
        root = root.host?.getRootNode?.() || document;
      }
      return document.getElementById(id) || one(document, `#${cssEscape(id)}`);
    } catch (_) {
      return null;
    }
  };

  // ---------------------------------------------------------------------------------------------
  // Reads held for one stretch

  // A script that asks many questions of a page it does not change meanwhile (a field scan between
  // its popups) holds the answers of its costliest pure reads: each answer is worked out once per
  // element and kind until the script's current synchronous stretch ends, that is until its next
  // await, when the page's own code may run again. The script lets go earlier itself, before
  // anything of its own that runs page code (focusing, scrolling or pressing a control). Nothing
  // is held unless a script asks, so every other read is as fresh as before.
  let heldReads = null;
  const holdReads = () => {
    if (heldReads) return;
    const held = new Map();
    heldReads = held;
    queueMicrotask(() => {
      if (heldReads === held) heldReads = null;
    });
  };
  const releaseReads = () => {
    heldReads = null;
  };
  // Whether, while reads are held, the document's flat tree is its DOM tree: no element in it hosts
  // an open shadow root or is a slot. For an element in the document's own tree the browser's tree
  // walks and queries then answer for the flat tree. Worked out once per document and stretch.
  const flatDocument = (doc) => {
    if (!heldReads || !doc?.documentElement) return false;
    return heldRead("flatDocument", doc.documentElement, () => flatNow(doc));
  };
  const flatNow = (doc) => {
    const found = doc.querySelectorAll(HOSTS_AND_SLOTS);
    for (let index = 0; index < found.length; index += 1) {
      if (found[index].shadowRoot || found[index].tagName === "SLOT") return false;
    }
    return true;
  };
  // A watch over whether a document stays as it was between a script's looks at it (the reading
  // rounds of an open popup, with the page's own code running in the waits between them).
  // `unchanged()` is true when, since its previous call, no node, attribute or text of the
  // document changed, the focus stayed, the window was not resized and no animation or transition
  // ran at either look. The observer sees the document's own tree only, so a document with an open shadow
  // root or a slot is never taken as unchanged, nor is any document where the browser cannot
  // observe it or list its animations. Nothing here lays the page out. `stop()` ends the watch.
  const stillnessWatch = (doc) => {
    const view = doc?.defaultView;
    let observer = null;
    // A change is noted when the observer is told of it (at the page's next microtask), and one not
    // yet told is taken from its queue when asked.
    let changed = false;
    const onChange = () => {
      changed = true;
    };
    try {
      if (typeof view?.MutationObserver === "function" && typeof doc.getAnimations === "function") {
        observer = new view.MutationObserver(onChange);
        observer.observe(doc, { subtree: true, childList: true, attributes: true, characterData: true });
        view.addEventListener("resize", onChange, true);
      }
    } catch (_) {
      observer = null;
    }
    let focused = doc?.activeElement;
    // An animation running at either look may have moved the page between them.
    let animating = true;
    const unchanged = () => {
      if (!observer) return false;
      const same = observer.takeRecords().length === 0 && !changed && doc.activeElement === focused;
      const animatingNow = doc.getAnimations().some((animation) => animation.playState === "running");
      const still = same && !animating && !animatingNow;
      changed = false;
      focused = doc.activeElement;
      animating = animatingNow;
      // Within a stretch of held reads the document's shape is worked out once for the stretch.
      return still && (heldReads ? flatDocument(doc) : flatNow(doc));
    };
    const stop = () => {
      observer?.disconnect();
      view?.removeEventListener("resize", onChange, true);
    };
    return { unchanged, stop };
  };
  // The answer of `read` for the element, kept under `kind` while reads are held.
  const heldRead = (kind, element, read) => {
    if (!heldReads || !isElement(element)) return read();
    let kept = heldReads.get(kind);
    if (!kept) {
      kept = new WeakMap();
      heldReads.set(kind, kept);
    }
    if (kept.has(element)) return kept.get(element);
    const answer = read();
    kept.set(element, answer);
    return answer;
  };

  // ---------------------------------------------------------------------------------------------
  // Text and labels

  const CHOICE_SKIPPED = '[role="tooltip"],[aria-hidden="true"],[hidden]';

  // Whether the flat tree below the element is its DOM subtree: no shadow root and no slot in it.
  // Only in an HTML document, where no CDATA section (which the walk below does not read) can be.
  const plainSubtree = (element) => {
    if (element.shadowRoot || element.tagName === "SLOT" || element.ownerDocument?.contentType !== "text/html") {
      return false;
    }
    if (heldReads && flatDocument(element.ownerDocument) && element.getRootNode() === element.ownerDocument) return true;
    if (!element.firstElementChild) return true;
    const found = element.querySelectorAll(HOSTS_AND_SLOTS);
    for (let index = 0; index < found.length; index += 1) {
      if (found[index].shadowRoot || found[index].tagName === "SLOT") return false;
    }
    return true;
  };

  // With a limit, reading stops once the cleaned text is that long: its first `limit` characters
  // are then those of the whole text. Without one, a plain subtree's text is read natively.
  const flatText = (element, choiceMode, limit = Infinity) => {
    if (limit === Infinity && isElement(element) && plainSubtree(element)) {
      if (!choiceMode) return clean(element.textContent);
      if (matches(element, CHOICE_SKIPPED)) return "";
      if (!element.querySelector(CHOICE_SKIPPED)) return clean(element.textContent);
    }
    const seen = new Set();
    let result = "";
    let enough = false;
    let nextCheck = limit;
    const readChildren = (node) => {
      for (let child = node.firstChild; child && !enough; child = child.nextSibling) read(child);
    };
    const read = (node) => {
      if (!node || enough || seen.has(node)) return;
      seen.add(node);
      if (node.nodeType === 3) {
        result += node.data;
        if (result.length >= nextCheck) {
          if (clean(result).length >= limit) enough = true;
          else nextCheck = result.length * 2;
        }
      } else if (node.nodeType === 1) {
        if (choiceMode && matches(node, CHOICE_SKIPPED)) return;
        if (node.tagName === "SLOT" && typeof node.assignedNodes === "function") {
          const assigned = node.assignedNodes({ flatten: true });
          if (!assigned.length) return readChildren(node);
          for (let index = 0; index < assigned.length && !enough; index += 1) read(assigned[index]);
          return;
        }
        readChildren(node.shadowRoot || node);
      } else if (node.nodeType === 11) {
        readChildren(node);
      }
    };
    read(element);
    return clean(result);
  };
  const text = (element, limit) =>
    limit === undefined || limit === Infinity
      ? heldRead("text", element, () => flatText(element, false))
      : flatText(element, false, limit);
  const choiceText = (element) => flatText(element, true);

  // Elements named by an ARIA reference attribute, looked up in the element's own root node.
  const ariaReferences = (element, attribute) => {
    try {
      const value = attr(element, attribute);
      if (!value) return [];
      const root = element.getRootNode();
      const result = [];
      for (const id of value.split(/[ \t\n\f\r]+/)) {
        if (!id) continue;
        const found = root.querySelector(`#${cssEscape(id)}`);
        if (found && !result.includes(found)) result.push(found);
      }
      return result;
    } catch (_) {
      return [];
    }
  };

  const labelledBy = (element) => {
    if (!attr(element, "aria-labelledby")) return "";
    return ariaReferences(element, "aria-labelledby")
      .map((referenced) => text(referenced))
      .join(" ");
  };

  // A fresh array each call: callers may change what they are given.
  const labels = (element) => (heldReads ? heldRead("labels", element, () => labelsNow(element)).slice() : labelsNow(element));
  const labelsNow = (element) => {
    if (!isElement(element)) return [];
    const result = [];
    let own = null;
    try {
      own = element.labels;
      // The native collection holds each label once.
      for (let index = 0; own && index < own.length; index += 1) result.push(own[index]);
    } catch (_) {
      // Elements without a labels collection.
    }
    if (element.id) {
      try {
        const root = element.getRootNode();
        // A labelable element that is the first with its id is the control of every label for
        // that id in its tree: the native collection already holds the first of them.
        if (!(own && root.getElementById?.(element.id) === element)) {
          const named = root.querySelector(`label[for="${cssEscape(element.id)}"]`);
          if (named && !result.includes(named)) result.push(named);
        }
      } catch (_) {
        // Detached nodes.
      }
    }
    const around = closest(element, "label");
    if (around && !result.includes(around)) result.push(around);
    return result.length ? result : ariaReferences(element, "aria-labelledby");
  };

  // The words a label shows, without its own controls. Parts of the label that are not rendered
  // are left out too: uploaders and pickers keep their status lines ("Analyzing resume…",
  // "No location found") inside the label and only show them while that state lasts. The label
  // element itself is always read, even when a site hides it and names the control through it.
  const LABEL_CONTROLS = 'input,select,textarea,button,[role="listbox"]';
  const labelPromptText = (label) => {
    if (!isElement(label)) return "";
    let labelShown = null; // read once, only when a part of the label is not visible
    let result = "";
    const read = (element, textShown) => {
      for (let child = element.firstChild; child; child = child.nextSibling) {
        if (child.nodeType === 3) {
          if (textShown) result += child.data;
        } else if (child.nodeType === 1 && !matches(child, LABEL_CONTROLS) && !child.hasAttribute("hidden")) {
          const style = styleOf(child);
          if (style?.display === "none") continue;
          let shown = !style || style.visibility === "visible";
          if (!shown) {
            if (labelShown === null) {
              const labelStyle = styleOf(label);
              labelShown = !labelStyle || labelStyle.visibility === "visible";
            }
            shown = !labelShown;
          }
          read(child, shown);
        }
      }
    };
    read(label, true);
    return result;
  };

  // One range per document, collapsed after each measure so it keeps no node alive.
  const ranges = new WeakMap();
  const visibleText = (node) => {
    try {
      const doc = node.ownerDocument || document;
      let range = ranges.get(doc);
      if (!range) {
        range = doc.createRange();
        ranges.set(doc, range);
      }
      range.selectNodeContents(node);
      const box = range.getBoundingClientRect();
      range.setStart(doc, 0);
      range.collapse(true);
      return box.width > 0 && box.height > 0;
    } catch (_) {
      return false;
    }
  };

  const CHECK_VISIBILITY = { checkOpacity: true, opacityProperty: true, checkVisibilityCSS: true, visibilityProperty: true };

  const visible = (element) => {
    if (!isElement(element) || !element.isConnected) return false;
    const own = styleOf(element);
    const display = own?.display;
    if (!own || display === "none" || own.visibility !== "visible" || own.contentVisibility === "hidden") return false;
    if (closest(element, "[inert]")) return false;
    if (display !== "contents" && typeof element.checkVisibility === "function") {
      // The browser's check walks the flat tree itself: it fails for an element without a box
      // (under display: none), under content-visibility: hidden, or with opacity 0 on the element
      // or an ancestor; so when it passes, those ancestor tests hold too.
      if (!element.checkVisibility(CHECK_VISIBILITY)) return false;
      const box = heldRead("box", element, () => rectOf(element));
      return !!box && box.width > 0 && box.height > 0;
    }
    // Without the browser's check (or for a box-less display: contents element): one walk up the
    // flat tree reads each ancestor's style once.
    for (let node = parent(element); node; node = parent(node)) {
      const style = styleOf(node);
      if (!style) continue;
      if (style.opacity === "0" || style.display === "none" || style.contentVisibility === "hidden") return false;
    }
    if (own.opacity === "0") return false;
    if (display === "contents") {
      const children = element.shadowRoot ? element.shadowRoot.childNodes : element.childNodes;
      for (const child of children) {
        if (child.nodeType === 1 && visible(child)) return true;
        if (child.nodeType === 3 && visibleText(child)) return true;
      }
      return false;
    }
    const box = rectOf(element);
    return !!box && box.width > 0 && box.height > 0;
  };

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

  // ---------------------------------------------------------------------------------------------
  // Requiredness, validity and choices

  const ASHBY_REQUIRED_CLASS = /(?:^|[\s_-])required(?:$|[\s_-])/;
  // Sites mark a required question with an asterisk, Lever with a heavy asterisk (U+2731).
  const REQUIRED_STAR = /[*✱]/;
  const LONE_STAR = /^\s*(["']?)[*✱]\1\s*$/;
  // A label's own class that says required: "required", "is-required" or a BEM "…--required".
  const REQUIRED_LABEL_CLASS = /(?:^|\s)(?:(?:is-)?required|[\w-]+--required)(?=\s|$)/;
  const classOf = (element) => String(element?.className?.baseVal ?? element?.className ?? "");

  // Whether some style rule may draw a lone star before or after an element of the document: a
  // rule for ::before or ::after whose content is a star or comes from an attribute or a variable,
  // or a sheet that cannot be read. Most pages have none, and then no element's pseudo-elements
  // need their style worked out. Read again whenever the document's sheets change.
  const PSEUDO_CONTENT = /:(?::)?(?:before|after)\b/i;
  const FED_CONTENT = /\b(?:attr|var)\(/i;
  let starRules = { print: null, maybe: true };
  // A print of the document's style sheets that changes when a sheet or a top-level rule is added or
  // removed.
  const sheetsPrint = () => {
    const sheets = document.styleSheets;
    let print = `${sheets.length}/${document.adoptedStyleSheets?.length ?? 0}`;
    for (let index = 0; index < sheets.length; index += 1) {
      try {
        print += `/${sheets[index].cssRules.length}`;
      } catch (_) {
        print += "/?";
      }
    }
    return print;
  };
  // Whether some rule of the document's style sheets (imported sheets and the rules inside
  // grouping and nested rules included) passes the test; true as well when a sheet cannot be read.
  const anyStyleRule = (test) => {
    const inRules = (rules) => {
      for (let index = 0; index < rules.length; index += 1) {
        const rule = rules[index];
        if (rule instanceof CSSImportRule) {
          if (inSheet(rule.styleSheet)) return true;
          continue;
        }
        if (test(rule) || (rule.cssRules && inRules(rule.cssRules))) return true;
      }
      return false;
    };
    const inSheet = (sheet) => {
      try {
        return !sheet || inRules(sheet.cssRules);
      } catch (_) {
        return true;
      }
    };
    return [...document.styleSheets, ...(document.adoptedStyleSheets || [])].some(inSheet);
  };
  const drawsStar = (rule) => {
    if (!(rule instanceof CSSStyleRule) || !PSEUDO_CONTENT.test(rule.selectorText || "")) return false;
    const content = rule.style.getPropertyValue("content");
    return !!content && (LONE_STAR.test(content) || FED_CONTENT.test(content));
  };
  const documentMayDrawStar = () => {
    // A script's held reads change no style sheet.
    const print = heldReads ? heldRead("sheetsPrint", document.documentElement, sheetsPrint) : sheetsPrint();
    if (starRules.print !== print) starRules = { print, maybe: anyStyleRule(drawsStar) };
    return starRules.maybe;
  };
  // Elements styled by the document's sheets alone (no shadow tree of their own, not slotted).
  const documentStyled = (element) =>
    element.ownerDocument === document && !element.shadowRoot && !element.assignedSlot && element.getRootNode() === document;

  // A lone star that a style sheet draws before or after the element.
  const drawnStar = (element) => {
    if (documentStyled(element) && !documentMayDrawStar()) return false;
    for (const pseudo of ["::before", "::after"]) {
      try {
        const style = getComputedStyle(element, pseudo);
        if (LONE_STAR.test(style.content || "") && style.display !== "none") return styleOf(element)?.display !== "none";
      } catch (_) {
        // Elements without pseudo-elements.
      }
    }
    return false;
  };

  // A label that marks its control required: a star in its text, a required class on it, or a
  // star drawn by the style sheet on it or on an (often empty) element inside it.
  const labelMarksRequired = (label) => {
    if (REQUIRED_STAR.test(text(label))) return true;
    if (REQUIRED_LABEL_CLASS.test(classOf(label))) return true;
    if (drawnStar(label)) return true;
    const inner = label.querySelectorAll?.("*") || [];
    for (let index = 0; index < inner.length; index += 1) {
      if (drawnStar(inner[index])) return true;
    }
    return false;
  };

  // Uploaders often label their file input with the caption of their button ("Attach") and name
  // the question on the group around it (Greenhouse: role="group" with aria-labelledby).
  const UPLOAD_CAPTION = /^(?:attach|upload|browse|choose|select)(?: (?:a )?files?)?$/i;
  const uploaderQuestionName = (control) => {
    if (String(control?.type || "").toLowerCase() !== "file") return "";
    const own = labels(control);
    if (!own.length || !own.every((label) => UPLOAD_CAPTION.test(text(label)))) return "";
    const group = closest(parent(control), '[role="group"],fieldset');
    if (!group) return "";
    const legend = [...group.children].find((child) => child.tagName === "LEGEND");
    return clean(labelledBy(group) || attr(group, "aria-label") || (legend ? text(legend) : ""));
  };

  const SITE_QUESTION_ROWS = ".ashby-application-form-field-entry, .application-question";
  const choiceGroupRequired = (container, controls) => {
    const members = Array.isArray(controls) ? controls : [];
    if (attr(container, "aria-required") === "true") return true;
    // A group named by an aria-labelledby chain whose ids hold the title and the required mark.
    if (isElement(container) && ariaReferences(container, "aria-labelledby").some(labelMarksRequired)) return true;
    for (const control of members) {
      if (control?.required === true || attr(control, "aria-required") === "true") return true;
      if (labels(control).some(labelMarksRequired)) return true;
      if (REQUIRED_STAR.test(uploaderQuestionName(control))) return true;
    }
    if (workdayHost()) {
      const owner = closest(container, '[data-automation-id^="formField"]');
      if (owner) {
        const label = one(owner, 'label,legend,[data-automation-id="fieldLabel"]');
        if (label && text(label).includes("*")) return true;
        if (attr(owner, "aria-required") === "true") return true;
        if (one(owner, '[aria-label="Required"],[title="Required"]')) return true;
      }
    }
    // One walk up tells whether either site's question row is around the container at all.
    const siteRow = closest(container, SITE_QUESTION_ROWS);
    const entry = siteRow && closest(container, ".ashby-application-form-field-entry");
    if (entry) {
      const title = one(entry, ".ashby-application-form-question-title");
      if (title && visible(title)) {
        if (ASHBY_REQUIRED_CLASS.test(classOf(title))) return true;
        // Some fields (the system Location field) carry the mark on the entry around the title.
        if (ASHBY_REQUIRED_CLASS.test(classOf(entry))) return true;
        let after = "";
        try {
          after = getComputedStyle(title, "::after").content || "";
        } catch (_) {
          after = "";
        }
        if (/^\s*(["']?)\*\1\s*$/.test(after)) return true;
      }
    }
    // Lever: one question per row, its title in the row's first .application-label.
    const leverRow = siteRow && closest(container, ".application-question");
    if (leverRow) {
      const title = one(leverRow, ".application-label");
      if (title && REQUIRED_STAR.test(text(title))) return true;
    }
    return false;
  };

  const checkedState = (element) => element.checked === true || attr(element, "aria-checked") === "true";
  const isCheckbox = (element) =>
    String(element?.type || "").toLowerCase() === "checkbox" || attr(element, "role") === "checkbox";
  const CONSENT_SCOPE = /\b(consent|privacy|i agree|i accept|certify|attest|terms (?:of|and))\b/i;

  const checkboxGroupSatisfied = (element) => {
    const group = element?.dataset?.vornApplyGroup;
    if (!group || !isCheckbox(element)) return false;
    const members = all(document, 'input[type="checkbox"],[role="checkbox"]').filter(
      (candidate) => candidate.dataset?.vornApplyGroup === group,
    );
    if (members.length < 2) return false;
    let scope = null;
    for (let node = parent(element); node; node = parent(node)) {
      if (node.tagName === "BODY" || node.tagName === "FORM") return false;
      if (members.every((member) => contains(node, member))) {
        scope = node;
        break;
      }
    }
    if (!scope || attr(scope, "aria-invalid") === "true") return false;
    if (CONSENT_SCOPE.test(text(scope))) return false;
    if (all(scope, "[role=alert]").some((alert) => visible(alert) && text(alert))) return false;
    return members.some(checkedState);
  };

  const required = (element) => choiceGroupRequired(element, [element]) && !checkboxGroupSatisfied(element);

  const VALIDITY_FLAGS = [
    "badInput",
    "customError",
    "patternMismatch",
    "rangeOverflow",
    "rangeUnderflow",
    "stepMismatch",
    "tooLong",
    "tooShort",
    "typeMismatch",
  ];
  const nativeInvalid = (element) => {
    if (!element || element.willValidate !== true || !element.validity || element.validity.valid) return false;
    if (VALIDITY_FLAGS.some((flag) => element.validity[flag])) return true;
    if (!element.validity.valueMissing) return false;
    return !(committedChoiceValues(element).length > 0 || checkboxGroupSatisfied(element));
  };

  const buttonChoiceGroups = (root) => {
    const choices = all(root, 'button[aria-pressed],[role="radio"]').filter(
      (choice) =>
        visible(choice) &&
        !(choice.tagName === "INPUT" && String(choice.type).toLowerCase() === "radio") &&
        !choice.querySelector('input[type="radio"]'),
    );
    const groups = new Map();
    for (const choice of choices) {
      const container =
        closest(parent(choice), 'fieldset,[role="radiogroup"],.ashby-application-form-field-entry') || parent(choice);
      if (!container) continue;
      if (!groups.has(container)) groups.set(container, []);
      groups.get(container).push(choice);
    }
    const result = [];
    for (const [container, controls] of groups) {
      if (controls.length < 2) continue;
      const title = [...container.children].find((child) =>
        matches(child, ".ashby-application-form-question-title,legend"),
      );
      const label =
        labelledBy(container) ||
        attr(container, "aria-label") ||
        (title ? text(title) : "") ||
        "Required choice";
      result.push({
        container,
        controls,
        required: choiceGroupRequired(container, controls),
        label,
        selected: controls.some(
          (control) => attr(control, "aria-pressed") === "true" || attr(control, "aria-checked") === "true",
        ),
      });
    }
    return result;
  };

  const TOKEN_SELECTOR =
    '[class*="singleValue"],[class*="single-value"],[class*="multiValue"],[class*="multi-value"]';

  // The value a combobox currently shows: a committed grid choice, or the value tokens that
  // React-Select-like pickers keep beside their cleared search input.
  const committedChoiceValues = (element) => {
    if (!matches(element, 'input[role="combobox"],[role="combobox"]')) return [];
    const committed = window.__tavixCommittedGridChoices?.get?.(element);
    if (
      committed &&
      element.value === committed.value &&
      attr(element, "aria-expanded") !== "true" &&
      attr(element, "aria-invalid") !== "true"
    ) {
      return [committed.label];
    }
    // The scopes the walk below may read; without a token in the widest of them it finds none, and
    // no box needs to be read.
    const scopes = [];
    for (let scope = parent(element); scope && scopes.length < 5; scope = parent(scope)) {
      if (matches(scope, 'form,body,fieldset,[role="listbox"]')) break;
      scopes.push(scope);
    }
    if (!scopes.length || !one(scopes[scopes.length - 1], TOKEN_SELECTOR)) return [];
    for (const scope of scopes) {
      const scopeShown = visible(scope);
      const pickers = all(scope, '[role="combobox"]').filter(
        (picker) =>
          visible(picker) ||
          (picker.tagName === "INPUT" && scopeShown && !closest(picker, "[hidden],[inert],[aria-hidden=true]")),
      );
      if (!(pickers.length === 1 && pickers[0] === element)) return [];
      const tokens = all(scope, TOKEN_SELECTOR).filter(
        (token) =>
          visible(token) &&
          !closest(token, '[role="listbox"],[role="option"]') &&
          !closest(token, 'button,[role="button"],[class*="remove"],[class*="Remove"]') &&
          !all(token, TOKEN_SELECTOR).some(visible),
      );
      const values = [];
      for (const token of tokens) {
        const value = clean(choiceText(token));
        if (value && !values.includes(value)) values.push(value);
      }
      if (values.length) return values;
    }
    return [];
  };

  const recordCommittedChoice = (element, label) => {
    if (!matches(element, "input[role=combobox]")) return;
    if (attr(element, "aria-expanded") === "true" || !element.value) return;
    const normal = (value) => String(value ?? "").trim().toLowerCase();
    if (normal(element.value) !== normal(label)) return;
    window.__tavixCommittedGridChoices ||= new WeakMap();
    window.__tavixObservedGridChoices ||= new WeakSet();
    window.__tavixCommittedGridChoices.set(element, { value: element.value, label });
    if (!window.__tavixObservedGridChoices.has(element)) {
      window.__tavixObservedGridChoices.add(element);
      const forget = () => window.__tavixCommittedGridChoices.delete(element);
      element.addEventListener("input", forget);
      element.addEventListener("change", forget);
    }
  };

  // ---------------------------------------------------------------------------------------------
  // What a control shows now

  // The caption of a choice nobody has made yet, bare or between dashes ("-- Select --", "--").
  const PLACEHOLDER_CHOICE =
    /^[-–—\s]*(?:(?:select(?: one| an option)?|choose(?: one| an option)?|please select|make a selection)[.\s…]*)?[-–—\s]*$/i;
  const TOGGLE_SELECTOR =
    'button[aria-pressed],[role="radio"],[role="checkbox"],[role="switch"],[role="menuitemradio"],[role="menuitemcheckbox"]';
  const LISTBOX_BUTTON_SELECTOR = '[aria-haspopup="listbox"],[role="combobox"]';

  // Workday's multi-select keeps its choices as tokens beside a search input it empties.
  const workdayTokens = (element) => {
    if (!onWorkdayHost || !matches(element, "input")) return [];
    const container = closest(element, '[data-automation-id="multiSelectContainer"]');
    if (!container) return [];
    return all(container, '[data-automation-id="selectedItem"]')
      .filter((token) => visible(token))
      .map((token) => clean(text(token)) || clean(attr(token, "aria-label")).replace(/,\s*press delete to clear value$/i, ""))
      .filter((value) => value !== "");
  };

  const shownChoice = (value) => {
    const caption = clean(value);
    return caption && !PLACEHOLDER_CHOICE.test(caption) ? [caption] : [];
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
        [...element.selectedOptions]
          .filter((option) => option.value !== "" && !option.disabled)
          .flatMap((option) => shownChoice(option.label || option.text)),
      );
    }
    if (element.tagName === "INPUT" && (type === "checkbox" || type === "radio")) return chosen(shownChoice(element.value));
    if (matches(element, TOGGLE_SELECTOR)) {
      return chosen(shownChoice(choiceText(element) || attr(element, "aria-label") || element.value));
    }
    const committed = committedChoiceValues(element);
    if (committed.length) return chosen(committed);
    const tokens = workdayTokens(element);
    if (tokens.length) return chosen(tokens);
    if (matches(element, "input,textarea")) {
      const own = clean(element.value);
      return own ? { values: [own], typed: true } : chosen(shownChoice(attr(element, "aria-valuetext")));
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
    }
    return { value: values.join("; "), values, typed: shown.typed, checked };
  };

  const splitIds = (value) => String(value || "").split(/\s+/).filter(Boolean);

  const pickerGridCells = (element) => {
    if (!isElement(element)) return [];
    const owners = [element];
    const owning = closest(parent(element), "[aria-controls],[aria-owns]");
    if (owning) owners.push(owning);
    owners.push(...all(element, "[aria-controls],[aria-owns]"));
    const ids = [];
    for (const owner of owners) {
      for (const id of [...splitIds(attr(owner, "aria-controls")), ...splitIds(attr(owner, "aria-owns"))]) {
        if (!ids.includes(id)) ids.push(id);
      }
    }
    const GRID = "table,[role=grid],[role=table]";
    const CELL = "td,[role=gridcell],[role=cell]";
    const cells = [];
    for (const id of ids) {
      const root = byId(id, element);
      if (!root || matches(root, "body,form")) continue;
      const grids = [...(matches(root, GRID) ? [root] : []), ...all(root, GRID)];
      for (const grid of grids) {
        for (const cell of all(grid, CELL)) if (!cells.includes(cell)) cells.push(cell);
      }
    }
    return cells.filter((cell) => all(cell, CELL).length === 0);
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
    const wanted = residenceCountryAliases(field?.label, field?.value);
    if (!wanted.length) return null;
    const candidates = [];
    if (element?.tagName === "SELECT") {
      for (const option of element.selectedOptions || []) candidates.push(option.label || option.text);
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

  // ---------------------------------------------------------------------------------------------
  // History dates (SmartRecruiters month widgets)

  const MONTHS = [
    "january", "february", "march", "april", "may", "june",
    "july", "august", "september", "october", "november", "december",
  ];

  const historyMonthCanonical = (value) => {
    const input = String(value ?? "").trim();
    let found = /^(\d{4})-(0[1-9]|1[0-2])(?:-01)?$/.exec(input);
    if (found) return `${found[1]}-${found[2]}`;
    found = /^(0?[1-9]|1[0-2])[/.-](\d{4})$/.exec(input);
    if (found) return `${found[2]}-${found[1].padStart(2, "0")}`;
    found = /^([a-z]+)[\s,]+(\d{4})$/i.exec(input);
    if (found) {
      const index = MONTHS.findIndex((month) => month.slice(0, 3) === found[1].slice(0, 3).toLowerCase());
      if (index >= 0 && found[1].length >= 3) return `${found[2]}-${String(index + 1).padStart(2, "0")}`;
    }
    return "";
  };

  const historyMonthNumber = (element) => {
    if (!isElement(element)) return 0;
    const values = [text(element), attr(element, "aria-label"), attr(element, "title")].map((value) =>
      String(value ?? "").trim().toLowerCase(),
    );
    for (let index = 0; index < MONTHS.length; index += 1) {
      const name = MONTHS[index];
      const startsWithName = new RegExp(`^${name}\\b`);
      if (values.some((value) => value === name || value === name.slice(0, 3) || startsWithName.test(value))) {
        return index + 1;
      }
    }
    return 0;
  };

  const onSmartRecruitersHost = pageHost() === SMARTRECRUITERS_JOBS_HOST;
  const smartRecruitersHost = () => onSmartRecruitersHost;
  const historyDateInput = (element) =>
    ["work", "education"].includes(element?.dataset?.tavixHistorySection) &&
    ["start_date", "end_date"].includes(element?.dataset?.tavixHistoryKey);

  const inputLabel = (input) =>
    labelledBy(input) ||
    attr(input, "aria-label") ||
    labels(input)
      .map((label) => text(label))
      .join(" ");

  const historyMonthWidget = (element) => {
    if (!smartRecruitersHost() || !historyDateInput(element)) return null;
    let node = parent(element);
    for (let level = 0; node && level < 8; level += 1, node = parent(node)) {
      if (node.tagName === "BODY" || node.tagName === "FORM") break;
      const dates = all(node, 'input[data-tavix-history-key="start_date"],input[data-tavix-history-key="end_date"]');
      if (dates.length > 1) return null;
      const years = all(node, "input[type=number]").filter(
        (input) => String(inputLabel(input)).trim().toLowerCase() === "year",
      );
      const cells = all(node, "td,button,[role=gridcell],[role=cell],[role=option],[role=button]").filter(
        (cell) => historyMonthNumber(cell) > 0,
      );
      const named = new Set(cells.map(historyMonthNumber));
      if (years.length === 1 && named.size === 12) return { root: node, year: years[0], cells };
    }
    return null;
  };

  const historyMonthVisible = (element) => {
    if (!smartRecruitersHost() || element?.tagName !== "INPUT") return false;
    if (String(attr(element, "type") ?? "").toLowerCase() !== "month" || !historyDateInput(element)) return false;
    if (closest(element, "[hidden],[inert],[aria-hidden=true]")) return false;
    if (!labels(element).some(visible)) return false;
    const own = styleOf(element);
    const box = rectOf(element);
    if (!own || own.display === "none" || own.visibility !== "visible" || !box || !(box.width > 0 && box.height > 0)) {
      return false;
    }
    for (let node = parent(element); node; node = parent(node)) {
      const style = styleOf(node);
      if (!style) continue;
      if (
        style.display === "none" ||
        style.visibility !== "visible" ||
        style.opacity === "0" ||
        style.contentVisibility === "hidden"
      ) {
        return false;
      }
    }
    return true;
  };

  // ---------------------------------------------------------------------------------------------
  // Résumé uploads

  const RESUME_WORDS = /resume|résumé|\bcv\b/;
  const EXCLUDED_UPLOAD =
    /auto[\s-]*fill|apply[\s-]*with[\s-]*resume|import\s+(?:your\s+)?profile|cover\s*letter|\bphoto\b|\bimage\b|passport|transcript/;

  const uploadLabel = (input) => {
    const dropzone = closest(input, "spl-dropzone");
    const parts = [
      labels(input)
        .map((label) => text(label))
        .join(" "),
      attr(input, "aria-label"),
      attr(input, "data-automation-id"),
      attr(input, "name"),
      input?.id,
      attr(dropzone, "data-test"),
    ]
      .map((part) => String(part ?? "").trim())
      .filter(Boolean);
    const direct = parts.join(" ").replace(/[_-]+/g, " ").toLowerCase();
    if (/resume|résumé|\bcv\b|cover|letter|photo|image/.test(direct)) return direct;
    for (let node = parent(input); node; node = parent(node)) {
      if (node.tagName === "BODY" || node.tagName === "FORM") break;
      if (all(node, "input[type=file]").length !== 1) break;
      const around = text(node).toLowerCase();
      if (/resume|résumé|\bcv\b|cover letter|photo/.test(around)) return `${direct} ${around}`;
    }
    return direct;
  };

  const excludedResumeUploadLabel = (description) => EXCLUDED_UPLOAD.test(String(description ?? ""));

  const WORKDAY_STEP_TITLE =
    /^(?:my information|my experience|application questions|voluntary disclosures|self identify|review)$/i;

  const uploadControlActive = (input) => {
    if (!isElement(input) || !input.isConnected) return false;
    if (matches(input, ":disabled") || attr(input, "aria-disabled") === "true") return false;
    for (let node = parent(input); node; node = parent(node)) {
      if (matches(node, "[hidden],[inert],[aria-hidden=true]")) return false;
      const style = styleOf(node);
      if (!style) continue;
      if (
        style.display === "none" ||
        style.visibility !== "visible" ||
        style.opacity === "0" ||
        style.contentVisibility === "hidden"
      ) {
        return false;
      }
    }
    if (workdayHost()) {
      const title = all(document, 'h3,[role=heading][aria-level="3"]').find(
        (heading) => visible(heading) && WORKDAY_STEP_TITLE.test(text(heading)),
      );
      if (title && text(title).toLowerCase() !== "my experience" && !visible(input)) {
        if (labels(input).some(visible)) return true;
        let owner = closest(input, '[data-automation-id^="formField"]') || parent(input);
        if (!owner || owner.tagName === "BODY" || owner.tagName === "FORM") return false;
        return all(owner, "label,button,[role=button],h3,h4,[role=heading]").some(
          (node) => visible(node) && /resume|résumé|\bcv\b|select files|upload|attach/i.test(text(node)),
        );
      }
    }
    return true;
  };

  const resumeUploadTarget = (inputs) => {
    const given = Array.isArray(inputs) ? inputs : all(document, "input[type=file]");
    const active = given.filter(uploadControlActive);
    const described = active.map((input) => ({ input, description: uploadLabel(input) }));
    const candidates = described.filter(
      ({ description }) => RESUME_WORDS.test(description) && !excludedResumeUploadLabel(description),
    );
    if (candidates.length === 1) return candidates[0].input;
    if (described.length === 1 && !excludedResumeUploadLabel(described[0].description)) return described[0].input;
    return null;
  };

  const ATTACHMENT_ID = /^[a-zA-Z0-9_-]{16,128}$/;
  const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/i;

  const cardIdentity = (card) => {
    for (const name of ["data-attachment-id", "data-file-id", "data-document-id"]) {
      const values = new Set();
      for (const node of [card, ...all(card, `[${name}]`)]) {
        const value = attr(node, name);
        if (value && ATTACHMENT_ID.test(value)) values.add(value);
      }
      if (values.size > 1) return null;
      if (values.size === 1) return `${name}:${[...values][0]}`;
    }
    const identities = new Set();
    for (const link of all(card, "a[href]")) {
      if (!visible(link)) continue;
      const url = parseURL(link.getAttribute("href"), location.href);
      if (!url || url.protocol !== "https:" || url.origin !== location.origin || url.username || url.password) {
        continue;
      }
      const keys = ["attachmentId", "fileId", "documentId"]
        .filter((key) => url.searchParams.has(key))
        .map((key) => `${key}=${encodeURIComponent(url.searchParams.get(key))}`);
      if (!keys.length && !UUID.test(url.pathname)) continue;
      identities.add(`${url.origin}${url.pathname}${keys.length ? `?${keys.sort().join("&")}` : ""}`);
    }
    return identities.size === 1 ? [...identities][0] : null;
  };

  const resumeAttachmentState = (input, fileName) => {
    const empty = { existing: false, matching: false, identity: null, success: false, count: 0 };
    if (!input || !uploadControlActive(input)) return empty;
    const removal = (control) =>
      /^(?:delete|remove)\b/i.test(String(attr(control, "aria-label") ?? text(control)).trim());
    const showsName = (node) =>
      [node, ...all(node, "*")].some(
        (candidate) =>
          visible(candidate) &&
          [...candidate.childNodes].some((child) => child.nodeType === 3 && child.data.trim() === fileName),
      );
    let scope = parent(input);
    for (let level = 0; scope && level < 8; level += 1, scope = parent(scope)) {
      if (scope.tagName === "BODY" || scope.tagName === "FORM") break;
      if (all(scope, "input[type=file]").length !== 1) return empty;
      const otherInputs = all(scope, "input:not([type=file]):not([type=hidden]),select,textarea");
      if (otherInputs.some((other) => visible(other) || labels(other).some(visible))) return empty;
      const controls = all(scope, "button,[role=button]").filter((control) => visible(control) && removal(control));
      if (!controls.length) continue;
      const bad = all(scope, "[aria-invalid=true],[role=alert]").some(
        (node) =>
          visible(node) &&
          (attr(node, "aria-invalid") === "true" || /error|failed|rejected|not allowed/i.test(text(node))),
      );
      const cards = controls.map((control) => {
        let card = null;
        let node = parent(control);
        for (let step = 0; node && step < 6 && contains(scope, node); step += 1, node = parent(node)) {
          if (all(node, "button,[role=button]").filter((c) => visible(c) && removal(c)).length !== 1) break;
          card = node;
          if (showsName(node) && /successfully uploaded/i.test(text(node))) break;
          if (node === scope) break;
        }
        return card;
      });
      const matching = cards.filter((card) => card && showsName(card));
      const unique = controls.length === 1 && matching.length === 1;
      return {
        existing: true,
        matching: unique,
        identity: unique ? cardIdentity(matching[0]) : null,
        success: unique && !bad && /successfully uploaded/i.test(text(matching[0])),
        count: controls.length,
      };
    }
    return empty;
  };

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

  return {
    parent,
    closest,
    contains,
    all,
    one,
    byId,
    text,
    choiceText,
    labels,
    labelPromptText,
    holdReads,
    releaseReads,
    stillnessWatch,
    heldRead,
    labelledBy,
    visibleText,
    visible,
    sheetsPrint,
    anyStyleRule,
    applicationFrames,
    hostedApplicationFrame,
    greenhouseApplicationFrame,
    applicationStep,
    controlGeneration,
    reserveFieldWrite,
    choiceGroupRequired,
    required,
    checkboxGroupSatisfied,
    nativeInvalid,
    buttonChoiceGroups,
    committedChoiceValues,
    controlShows,
    recordCommittedChoice,
    pickerGridCells,
    ethnicityChoicePrompt,
    residenceCountryAliases,
    residenceCountryMatches,
    addressStateAliases,
    priorEmploymentChoiceLabels,
    freeTextStreetAddress,
    oracleCXHost,
    currentApplicationDatePart,
    smartHistoryText: (key, value) => {
      if (key !== "description") return value == null ? "" : String(value);
      return String(value ?? "")
        .replaceAll("<=", "less than or equal to ")
        .replaceAll(">=", "greater than or equal to ")
        .replaceAll("<", "less than ")
        .replaceAll(">", "greater than ");
    },
    historyMonthCanonical,
    historyMonthNumber,
    historyMonthWidget,
    historyMonthVisible,
    uploadLabel,
    excludedResumeUploadLabel,
    uploadControlActive,
    resumeUploadTarget,
    resumeAttachmentState,
    workdayPickerSelector: WORKDAY_PICKER_SELECTOR,
    workdaySectionName,
    workdaySponsorshipDetails,
    workdayMonikerInput,
    workdayFocusedChoiceRoot,
  };
})();
