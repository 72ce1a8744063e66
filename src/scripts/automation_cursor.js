// Automation cursor: an arrow that glides to each control the application clicks on the user's
// behalf, pulses on it and outlines it, so the user can follow what happens. Installed at document
// start in every frame. Page scripts click through window.__vornApplyPointAndClick (or only point
// through window.__vornApplyPointAt) and fall back to a plain click() where it is missing.
// (Learning mode's teaching click is not here: a page could read and steer anything of this world.
// The web extension hears it in its own script world.)
//
// The functions the application calls later are fixed on the window before any page script runs
// (not writable, not configurable) and call each other directly, so a page can neither replace
// them nor steer the application's clicks and pointing to functions of its own.
(() => {
  // One installation per document, however often the script is injected.
  if (window.__vornApplyPointAndClick) return;

  const fix = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false, enumerable: false });

  const CURSOR_ID = "__vorn-apply-cursor";
  const CURSOR_WIDTH = 28;
  const CURSOR_HEIGHT = 34;
  const EDGE = 8;
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // The cursor element, created on first use and kept (transparent) between uses.
  const cursorElement = () => {
    let cursor = document.getElementById(CURSOR_ID);
    if (cursor) return cursor;
    cursor = document.createElement("div");
    cursor.id = CURSOR_ID;
    cursor.setAttribute("aria-hidden", "true");
    Object.assign(cursor.style, {
      position: "fixed",
      left: "0",
      top: "0",
      width: `${CURSOR_WIDTH}px`,
      height: `${CURSOR_HEIGHT}px`,
      zIndex: "2147483647",
      pointerEvents: "none",
      opacity: "0",
      transform: "translate3d(18px, 18px, 0)",
      transition: "transform 260ms cubic-bezier(.2,.9,.2,1), opacity 100ms ease",
      // An arrow whose tip is the element's top-left corner.
      clipPath: "polygon(0 0, 0 82%, 22% 62%, 38% 100%, 55% 92%, 39% 57%, 72% 57%)",
      background: "#111318",
      outline: "2px solid white",
      filter: "drop-shadow(0 2px 5px rgba(0,0,0,.48))",
    });
    (document.documentElement || document.body).appendChild(cursor);
    return cursor;
  };

  const boxOf = (target) => {
    if (!target || typeof target.getBoundingClientRect !== "function") return null;
    try {
      return target.getBoundingClientRect();
    } catch (_) {
      return null;
    }
  };

  const clamp = (value, low, high) => Math.min(Math.max(value, low), Math.max(low, high));

  // Moves the cursor to the target and highlights it. Resolves once the cursor has arrived and the
  // pulse has started; the highlight stays a little longer so that a following click is seen.
  const pointAt = async (target, options = {}) => {
    let box = boxOf(target);
    if (!box) return;
    const viewWidth = window.innerWidth;
    const viewHeight = window.innerHeight;
    // Scrolling an option that is already on screen can close a component's popup, so only a
    // target partly outside the viewport is scrolled, and callers may forbid scrolling.
    const outside = box.top < 0 || box.bottom > viewHeight || box.left < 0 || box.right > viewWidth;
    if (options?.scroll !== false && outside) {
      target.scrollIntoView({ behavior: "auto", block: "nearest", inline: "nearest" });
    }
    await wait(180);
    box = boxOf(target) || box;
    const x = clamp(box.left + box.width / 2, EDGE, window.innerWidth - CURSOR_WIDTH);
    const y = clamp(box.top + box.height / 2, EDGE, window.innerHeight - CURSOR_HEIGHT);

    const cursor = cursorElement();
    cursor.style.opacity = "1";
    cursor.style.transform = `translate3d(${x}px, ${y}px, 0)`;
    await wait(290);

    const savedOutline = target.style?.outline ?? "";
    const savedOffset = target.style?.outlineOffset ?? "";
    if (target.style) {
      target.style.outline = "3px solid #b7ff22";
      target.style.outlineOffset = "4px";
    }
    if (typeof cursor.animate === "function") {
      cursor.animate(
        [
          { transform: `translate3d(${x}px, ${y}px, 0) scale(1)` },
          { transform: `translate3d(${x}px, ${y}px, 0) scale(0.78)` },
          { transform: `translate3d(${x}px, ${y}px, 0) scale(1)` },
        ],
        { duration: 210, easing: "ease-out" },
      );
    }
    await wait(110);
    setTimeout(() => {
      if (target.style) {
        target.style.outline = savedOutline;
        target.style.outlineOffset = savedOffset;
      }
      cursor.style.opacity = "0";
    }, 420);
  };

  const pointAndClick = async (target) => {
    await pointAt(target);
    target.click();
  };

  fix("__vornApplyPointAt", pointAt);
  fix("__vornApplyPointAndClick", pointAndClick);
})();
