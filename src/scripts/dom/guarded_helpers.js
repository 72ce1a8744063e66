  // ---------------------------------------------------------------------------------------------
  // Small guarded helpers

  // Text that is already clean (white space only as single spaces between words) is kept as it is.
  const UNCLEAN = /^\s|\s$|\s\s|[^\S ]/;
  const clean = (value) => {
    const text = String(value ?? "");
    return UNCLEAN.test(text) ? text.replace(/\s+/g, " ").trim() : text;
  };
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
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
