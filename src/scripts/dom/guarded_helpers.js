  // ---------------------------------------------------------------------------------------------
  // Small guarded helpers

  // Text that is already clean (white space only as single spaces between words) is kept as it is.
  const UNCLEAN = /^\s|\s$|\s\s|[^\S ]/;
  const clean = (value) => {
    const text = String(value ?? "");
    return UNCLEAN.test(text) ? text.replace(/\s+/g, " ").trim() : text;
  };
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // Waits on the page's own change, not on a clock: `look()` is read at once and again after each
  // change of the document (its nodes, attributes or text) and after each focus, key, pointer,
  // input, transition or animation event, once the event's own handlers have run; the first
  // reading that `holds` accepts is the answer, and at `limit` ms the page as it is then. A reading
  // that throws rejects the wait. `interrupt`, a promise, asks for one more reading when it settles
  // (a caller whose `look` throws once its run was stopped ends the wait there).
  const PAGE_EVENTS = ["focusin", "focusout", "keyup", "mouseup", "click", "input", "change", "transitionend", "animationend"];
  const untilPage = (look, holds, limit, interrupt) =>
    new Promise((resolve, reject) => {
      let ended = false;
      let observer = null;
      let timer = 0;
      const afterEvent = () => setTimeout(() => read(false), 0);
      const end = () => {
        ended = true;
        if (observer) observer.disconnect();
        clearTimeout(timer);
        for (const type of PAGE_EVENTS) window.removeEventListener(type, afterEvent, true);
      };
      const read = (last) => {
        if (ended) return;
        try {
          const view = look();
          if (!last && !holds(view)) return;
          end();
          resolve(view);
        } catch (error) {
          end();
          reject(error);
        }
      };
      observer = new MutationObserver(() => read(false));
      observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
      for (const type of PAGE_EVENTS) window.addEventListener(type, afterEvent, true);
      timer = setTimeout(() => read(true), Math.max(0, Number(limit) || 0));
      if (interrupt) Promise.resolve(interrupt).then(() => read(false), () => read(false));
      read(false);
    });
  // A press through the visible cursor (a native, trusted click) where the frame has it, else the
  // element's own click().
  const click = async (element) => {
    if (typeof window.__vornApplyPointAndClick === "function") await window.__vornApplyPointAndClick(element);
    else element.click();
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
  // Not disabled, natively or by ARIA.
  const enabled = (element) => !element.disabled && attr(element, "aria-disabled") !== "true";
