// Helpers of the native widget drivers' page scripts, inserted after the DOM library: the field a
// scan tag names, the deep focus, hit-tested points for a native click, the trusted pointer record
// that proves the driver's click arrived, and the text forms the drivers compare.
/* exported widget */
const widget = (() => {
  // The SmartRecruiters job host, the one host its widget scripts serve.
  const smartRecruitersHost = location.hostname === "jobs.smartrecruiters.com";

  // Trimmed, lower-cased, each run of white space one space.
  const normalized = (value) =>
    String(value ?? "")
      .trim()
      .toLowerCase()
      .replace(/\s+/g, " ");

  // Every element of the document (open shadow roots and slots included) tagged with this id.
  const tagged = (fieldID) =>
    dom.all(document, "[data-vorn-apply-field]").filter((element) => element.dataset.vornApplyField === fieldID);

  // The focused element, followed into each shadow root's own focused element.
  const deepActive = () => {
    let active = document.activeElement;
    while (active && active.shadowRoot && active.shadowRoot.activeElement) active = active.shadowRoot.activeElement;
    return active;
  };

  // The element at a viewport point, followed into shadow roots while one reports another element.
  const hitAt = (x, y) => {
    let hit = document.elementFromPoint(x, y);
    while (hit && hit.shadowRoot) {
      const inner = hit.shadowRoot.elementFromPoint(x, y);
      if (!inner || inner === hit) break;
      hit = inner;
    }
    return hit;
  };

  // The centre of the element's box when it lies inside the viewport and the element is hit there
  // (with `inside`, also an element inside it); null otherwise.
  const centre = (element, inside) => {
    if (!element || !element.isConnected) return null;
    const box = element.getBoundingClientRect();
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    if (!(x >= 0 && y >= 0 && x < innerWidth && y < innerHeight)) return null;
    const hit = hitAt(x, y);
    if (!hit) return null;
    return hit === element || (inside && dom.contains(element, hit)) ? { x, y } : null;
  };

  const invalid = (input) => input.matches(":invalid") || input.getAttribute("aria-invalid") === "true";

  // The pointer record of an input in the weak map `window[store]`: a new record that turns ready at
  // the next trusted mouse-up on the input (a script's synthetic event never counts).
  const armPointer = (store, input) => {
    const records = window[store] || (window[store] = new WeakMap());
    const previous = records.get(input);
    if (previous) input.removeEventListener("mouseup", previous.listener, true);
    const record = { ready: false, listener: null };
    record.listener = (event) => {
      if (!event.isTrusted) return;
      record.ready = true;
      input.removeEventListener("mouseup", record.listener, true);
    };
    records.set(input, record);
    input.addEventListener("mouseup", record.listener, true);
  };
  const pointerReady = (store, input) => Boolean(window[store]?.get(input)?.ready);

  const focusAndSelect = (input) => {
    input.focus({ preventScroll: true });
    if (typeof input.select === "function") input.select();
  };

  return { smartRecruitersHost, normalized, tagged, deepActive, centre, invalid, armPointer, pointerReady, focusAndSelect };
})();
