  // ---------------------------------------------------------------------------------------------
  // Reads held for one stretch

  // A script that asks many questions of a page it does not change meanwhile (a field scan between
  // its popups) holds the answers of its costliest pure reads: each answer is worked out once per
  // element and kind until the script's current synchronous stretch ends, that is until its next
  // await, when the page's own code may run again. The script lets go earlier itself, before
  // anything of its own that runs page code (focusing, scrolling or pressing a control). Nothing
  // is held unless a script asks, so every other read is as fresh as before.
  let heldReads = null;
  // True when this call began the hold (none was held), so that its caller may end it.
  const holdReads = () => {
    if (heldReads) return false;
    const held = new Map();
    heldReads = held;
    queueMicrotask(() => {
      if (heldReads === held) heldReads = null;
    });
    return true;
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
  // While `byStyleAlone(read)` runs, an element counts as shown when its style draws it (the
  // browser's own check passes) without its box being asked for. A check made right after a
  // page's handler changed the page (the fill's look at whether a picker committed its choice)
  // then lays nothing out: the layout is left to the next step that needs one, where it costs
  // less than two would. Answers worked out meanwhile are kept nowhere.
  let styleAlone = false;
  const byStyleAlone = (read) => {
    const before = styleAlone;
    styleAlone = true;
    try {
      return read();
    } finally {
      styleAlone = before;
    }
  };
  const readingByStyleAlone = () => styleAlone;
  // The answer of `read` for the element, kept under `kind` while reads are held.
  const heldRead = (kind, element, read) => {
    if (!heldReads || styleAlone || !isElement(element)) return read();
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
