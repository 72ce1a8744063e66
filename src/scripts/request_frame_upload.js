(() => {
  // Asks every iframe of the main document to open its résumé upload control.
  // Evaluates to true when the page has at least one iframe with a window.
  const frames = [...document.querySelectorAll("iframe")].filter((frame) => frame.contentWindow);
  for (const frame of frames) frame.contentWindow.postMessage({ type: "vorn-apply-attach-resume" }, "*");
  return frames.length > 0;
})()
