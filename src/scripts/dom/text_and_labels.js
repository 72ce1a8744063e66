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
  // A heading's own words, without those of the controls it holds: "Experience" for a card title
  // drawn as "Experience [+ Add]".
  const HEADING_CONTROLS = 'button,[role="button"],a[href],input,select,textarea';
  const headingText = (element) => {
    if (!isElement(element) || !all(element, HEADING_CONTROLS).length) return text(element);
    let result = "";
    const read = (node) => {
      for (let child = (node.shadowRoot || node).firstChild; child; child = child.nextSibling) {
        if (child.nodeType === 3) result += child.data;
        else if (child.nodeType === 1 && !matches(child, HEADING_CONTROLS)) read(child);
      }
    };
    read(element);
    return clean(result);
  };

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

  // A control that holds an answer and names itself among its labels (a listbox button labelled by
  // its question and itself) shows its choice there, not its question: "Phone Country code", then
  // "Phone +1 (US)". The question is what the other references say; a control named by itself
  // alone keeps that name.
  const HOLDS_ANSWER =
    'input,select,textarea,[aria-haspopup]:not([aria-haspopup="false"]),[role="combobox"],[role="listbox"],[role="spinbutton"],[role="textbox"]';
  const labelledBy = (element) => {
    if (!attr(element, "aria-labelledby")) return "";
    let referenced = ariaReferences(element, "aria-labelledby");
    if (matches(element, HOLDS_ANSWER)) {
      const others = referenced.filter((node) => node !== element && !contains(element, node));
      if (others.length) referenced = others;
    }
    return referenced.map((node) => text(node)).join(" ");
  };

  // A fresh array each call: callers may change what they are given.
  const labels = (element) => (heldReads ? heldRead("labels", element, () => labelsNow(element)).slice() : labelsNow(element));
  // Entries drawn from one template (a second job, a second school) often repeat its ids: a label's
  // `for` then names each of them, and the browser gives every such label to the first. Each label
  // belongs to the one of them it stands beside: the one its nearest ancestor holding any of them
  // holds alone.
  const labelsOfSharedId = (element, root) => {
    const id = cssEscape(element.id);
    const twins = [...root.querySelectorAll(`[id="${id}"]`)];
    if (twins.length < 2) return null;
    const beside = (label) => {
      for (let node = parent(label); node; node = parent(node)) {
        const held = twins.filter((twin) => node.contains(twin));
        if (held.length) return held.length === 1 ? held[0] : null;
      }
      return null;
    };
    return [...root.querySelectorAll(`label[for="${id}"]`)].filter((label) => beside(label) === element);
  };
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
    let shared = null;
    if (element.id && (result.length > 1 || !own || !own.length)) {
      try {
        shared = labelsOfSharedId(element, element.getRootNode());
      } catch (_) {
        // Detached nodes.
      }
    }
    if (shared && shared.length) {
      result.length = 0;
      result.push(...shared);
    } else if (element.id) {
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

  // The question of a control's ARIA name. A picker button is often named by its question, the
  // choice it shows and its required flag together ("Gender Select One Required", then "Gender
  // Female Required"): the question is what comes before the shown choice. Any other name is the
  // question as it stands.
  const ariaQuestion = (element) => {
    const name = clean(element.getAttribute("aria-label"));
    if (!name || !element.hasAttribute("aria-haspopup")) return name;
    const shown = clean(element.textContent);
    if (!shown) return name;
    const withoutFlag = name.replace(/\s+required$/i, "");
    if (withoutFlag.length > shown.length && withoutFlag.toLowerCase().endsWith(` ${shown.toLowerCase()}`)) {
      return withoutFlag.slice(0, withoutFlag.length - shown.length).trim();
    }
    return name;
  };

  // The name a control is known by in a list of what is missing: its ARIA name, its labels, the
  // legend of its fieldset, else its name or id; empty when it has none of them.
  const fieldLabel = (element) => {
    const fieldset = closest(element, "fieldset");
    const legend = fieldset ? fieldset.querySelector("legend") : null;
    const candidates = [
      labelledBy(element),
      ariaQuestion(element),
      labels(element).map((label) => text(label)).join(" "),
      legend ? text(legend) : "",
      element.getAttribute("name"),
      element.id,
    ];
    for (const candidate of candidates) {
      const name = clean(candidate);
      if (name) return name;
    }
    return "";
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

  // The display a Workday date part's input is drawn transparent over (the display shows the part's
  // value and the input takes the keys), or null.
  const datePartDisplay = (element) => {
    if (!onWorkdayHost || element.tagName !== "INPUT") return null;
    const part = /^(dateSection\w+)-input$/.exec(attr(element, "data-automation-id") || "");
    const holder = part ? parent(element) : null;
    return holder ? all(holder, `[data-automation-id="${part[1]}-display"]`)[0] || null : null;
  };

  const visible = (element) => {
    if (!isElement(element) || !element.isConnected) return false;
    const own = styleOf(element);
    const display = own?.display;
    if (!own || display === "none" || own.visibility !== "visible" || own.contentVisibility === "hidden") return false;
    if (closest(element, "[inert]")) return false;
    // A transparent date part input is seen through its display (its opacity read only where a
    // date part can be: each read of a computed style's property is worked out anew).
    const throughDisplay = datePartDisplay(element);
    if (throughDisplay && own.opacity === "0") return visible(throughDisplay);
    if (display !== "contents" && typeof element.checkVisibility === "function") {
      // The browser's check walks the flat tree itself: it fails for an element without a box
      // (under display: none), under content-visibility: hidden, or with opacity 0 on the element
      // or an ancestor; so when it passes, those ancestor tests hold too.
      if (!element.checkVisibility(CHECK_VISIBILITY)) return false;
      if (styleAlone) return true;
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
        if (child.nodeType === 3 && (styleAlone ? clean(child.data) !== "" : visibleText(child))) return true;
      }
      return false;
    }
    if (styleAlone) return true;
    const box = rectOf(element);
    return !!box && box.width > 0 && box.height > 0;
  };

  // The modal layer a person works in while it is shown (a dialog marked aria-modal, or an open
  // <dialog> shown modally), the last one drawn when several are; null when none is. What lies behind
  // it is not what the person presses.
  const openModalDialog = (root = document) => all(root, "[role=dialog],[role=alertdialog],dialog[open]")
    .filter((dialog) => {
      if (!visible(dialog)) return false;
      if (attr(dialog, "aria-modal") === "true") return true;
      if (dialog.tagName !== "DIALOG") return false;
      try {
        return dialog.matches(":modal");
      } catch (_) {
        return false;
      }
    })
    .pop() || null;
