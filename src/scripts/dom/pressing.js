  // ---------------------------------------------------------------------------------------------
  // Pressing what a person presses

  // A person presses a control where it is drawn, and whatever takes a press at that point gets it:
  // the control itself, an element inside it, or a layer of the control's own — a transparent layer
  // holding no text, laid over the whole control by the markup around it (within three levels of
  // the control's parents), that takes its clicks for it, as Workday draws its buttons under a
  // "click_filter". Anything else at that point (a dialog, a banner, a cookie notice) covers it.

  // The element at a viewport point, followed into open shadow roots while one reports another.
  const elementAtPoint = (x, y) => {
    let hit = document.elementFromPoint(x, y);
    while (hit && hit.shadowRoot) {
      const inner = hit.shadowRoot.elementFromPoint(x, y);
      if (!inner || inner === hit) break;
      hit = inner;
    }
    return hit;
  };

  // The layer lies over the whole control and is drawn for it: at most a little larger than it
  // (a transparent backdrop over the page is no layer of any one button).
  const coversWhole = (layer, control) => {
    const outer = rectOf(layer);
    const inner = rectOf(control);
    return !!outer && !!inner && inner.width > 0 && inner.height > 0 && outer.left <= inner.left + 1
      && outer.top <= inner.top + 1 && outer.right >= inner.right - 1 && outer.bottom >= inner.bottom - 1
      && outer.width <= 2 * inner.width + 24 && outer.height <= 2 * inner.height + 24;
  };

  // True when `layer` is a press layer of `control` (neither inside the other).
  const pressLayerOf = (layer, control) => {
    if (!isElement(layer) || !isElement(control) || layer === control) return false;
    if (contains(control, layer) || contains(layer, control)) return false;
    if (clean(layer.innerText || layer.textContent || "") !== "" || !visible(layer) || !coversWhole(layer, control)) return false;
    if (styleOf(layer)?.pointerEvents === "none") return false; // a press goes through it
    let near = parent(control);
    for (let level = 0; level < 3 && near; level += 1, near = parent(near)) {
      if (contains(near, layer)) return true;
    }
    return false;
  };

  // The press layer at or around the element hit (the hit itself, or an empty element inside the
  // layer), or null.
  const pressLayerAround = (hit, control) => {
    let node = hit;
    for (let level = 0; level < 3 && node && !contains(node, control); level += 1, node = parent(node)) {
      if (pressLayerOf(node, control)) return node;
    }
    return null;
  };

  // True when a press landing on `hit` reaches `control`: the control, inside it, or its own layer.
  const pressReaches = (control, hit) =>
    !!hit && !!control && (hit === control || contains(control, hit) || !!pressLayerAround(hit, control));

  // Where a person presses `control` and what takes the press there: {x, y, taker, layer} — the
  // centre of its box when that lies in the viewport and the press reaches the control there (taker
  // the element hit; layer true when it is the control's own layer) — or null when something else
  // covers it or it is not in view.
  const pressPoint = (control) => {
    if (!isElement(control) || !control.isConnected) return null;
    const box = rectOf(control);
    if (!box || box.width <= 0 || box.height <= 0) return null;
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    if (!(x >= 0 && y >= 0 && x <= innerWidth && y <= innerHeight)) return null;
    const hit = elementAtPoint(x, y);
    if (!hit) return null;
    if (hit === control || contains(control, hit)) return { x, y, taker: hit, layer: false };
    const layer = pressLayerAround(hit, control);
    return layer ? { x, y, taker: layer, layer: true } : null;
  };

  // The control's own press layer, found by the markup around it whether or not it is in view (the
  // last drawn of them, the one on top), or null.
  const pressLayerFor = (control) => {
    let near = parent(control);
    for (let level = 0; level < 3 && near; level += 1, near = parent(near)) {
      const layers = all(near, "div,span,a,[role=button]").filter((element) => pressLayerOf(element, control));
      if (layers.length) return layers[layers.length - 1];
    }
    return null;
  };

  // The element a script's click must reach to press `control` as a person does: its own press
  // layer when one lies over it, else the control.
  const pressTaker = (control) => pressLayerFor(control) || control;

  // The captions of the controls that move an application on: one that moves a step on or ends the
  // application ("Next", "Save and continue", "Review your application", "Submit application"),
  // and one that opens the application ("Apply now"), each the whole caption ("Next job", "Continue
  // with LinkedIn" and "Review our policy" move nothing on).
  // The controls a person presses to act: buttons, inputs drawn as buttons (a classic board's final
  // `<input type="button" value="Submit Application">`, a form's `<input type="submit">`) and any
  // element in a button's role.
  const PRESS_CONTROLS = 'button,input[type="submit"],input[type="button"],[role="button"]';
  const pressControls = (root) => all(root, PRESS_CONTROLS);

  const STEP_CAPTION =
    /^(?:next(?: step)?|continue(?: to next step)?|save (?:and|&) continue|review(?: (?:your |the )?application)?|submit(?: (?:my |your )?application)?|send application|complete and submit|finish application)$/i;
  const APPLY_CAPTION = /^apply(?: now)?$/i;
  const captionOf = (caption) => String(caption ?? "").replace(/\s+/g, " ").trim();
  // Whether a caption moves a step on or ends the application.
  const stepCaption = (caption) => STEP_CAPTION.test(captionOf(caption));
  // Whether a caption moves an application on: a step's, or the one that opens it.
  const applicationActionCaption = (caption) => stepCaption(caption) || APPLY_CAPTION.test(captionOf(caption));
  // Whether a caption is a posting's way into its application, the whole caption: "Apply", "Apply
  // now", "Apply for this job", "Apply for this job online", "Apply online for the position", an
  // "Application" tab, "Start your application", "I'm interested", and the choice of filling the
  // application in by hand ("Apply manually", "Enter manually").
  const ENTRY_CAPTION =
    /^(?:apply(?: now| online| here)?(?: (?:for|to) (?:this|the) (?:job|position|role|opening))?(?: now| online| here)?|application|start (?:your |an )?application|i'?m interested|(?:apply|enter|fill (?:in|out)(?: the application| the form)?) manually)$/i;
  const applicationEntryCaption = (caption) => ENTRY_CAPTION.test(captionOf(caption));
