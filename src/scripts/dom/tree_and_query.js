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

  // Whether any element of the document's own tree may match the selector, worked out once per
  // selector and stretch of held reads: most scopes a control is tested for (a hidden or inert
  // ancestor, a captcha widget, a landmark, one site's question row) are in no element of a given
  // page, and its controls then need no walk up. A query of the whole document costs as much as a
  // few walks, so it is made only for a selector the stretch has asked for that often (a scan's
  // stretch asks for each hundreds of times, a single control's check a few times). An invalid
  // selector counts as held (the walk reports it).
  const WALKS_BEFORE_QUERY = 8;
  const documentHolds = (doc, selector) => {
    const answers = heldRead("documentHolds", doc.documentElement, () => new Map());
    const known = answers.get(selector);
    if (known === true || known === false) return known;
    const asked = (known ?? 0) + 1;
    if (asked < WALKS_BEFORE_QUERY) {
      answers.set(selector, asked);
      return true;
    }
    let held;
    try {
      held = doc.querySelector(selector) !== null;
    } catch (_) {
      held = true;
    }
    answers.set(selector, held);
    return held;
  };

  // The element itself or its nearest flat-tree ancestor matching the selector. Up to the next
  // slotted node or the top of a shadow tree the flat tree follows the DOM, so the browser's own
  // closest() answers for that stretch; the walk only checks where the stretch ends.
  const closest = (element, selector) => {
    if (heldReads && isElement(element) && flatDocument(element.ownerDocument)) {
      const doc = element.ownerDocument;
      const inDocumentTree = element.getRootNode() === doc;
      if (inDocumentTree && !documentHolds(doc, selector)) return null;
      // A miss may still have flat-tree ancestors past the top of a closed shadow tree.
      let hit;
      try {
        hit = element.closest(selector);
      } catch (_) {
        return null;
      }
      if (hit || inDocumentTree) return hit;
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

  // The form a control belongs to: its form owner, else the form around it across shadow roots.
  const formOf = (element) => (element ? element.form || closest(element, "form") : null);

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

  // The control a driver was handed by the scan: the one element its scan tag names, else the one
  // with its id. Entries drawn from one template repeat their ids, so an id alone may name another
  // entry's control (the first job's, for the second's).
  const handedControl = (id, fieldID) => {
    if (fieldID) {
      const tagged = all(document, `[data-vorn-apply-field="${cssEscape(String(fieldID))}"]`);
      if (tagged.length === 1) return tagged[0];
    }
    return byId(id, document);
  };
