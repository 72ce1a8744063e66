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
