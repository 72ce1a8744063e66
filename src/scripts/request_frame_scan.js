(() => {
  // Asks the application frames of this page to scan themselves (their bridges answer the
  // application directly). Arguments: requestID (string), eagerOptionDiscovery (optional boolean).
  // Evaluates to the number of frames asked (each answers once).
  /* global requestID, eagerOptionDiscovery */
  __APPLICATION_DOM__

  const greenhouse = dom.greenhouseApplicationFrame(document);
  const frames = (greenhouse ? [greenhouse] : dom.applicationFrames(document)).filter((frame) => frame.contentWindow);
  const payload = {
    type: "vorn-apply-scan-frame",
    requestID: typeof requestID === "undefined" ? undefined : requestID,
    eagerOptionDiscovery:
      typeof eagerOptionDiscovery === "undefined" || eagerOptionDiscovery === null ? true : eagerOptionDiscovery,
  };

  for (const frame of frames) {
    if (frame !== greenhouse) {
      frame.contentWindow.postMessage(payload, "*");
      continue;
    }
    // The Greenhouse frame is addressed by its origin, and only while it still shows the address
    // it had when asked. A frame that is still loading gets the request when it has loaded; a
    // newer request replaces the pending one, so the frame scans once, for the latest request.
    const destination = frame.src;
    let targetOrigin;
    try {
      targetOrigin = new URL(destination).origin;
    } catch (_) {
      continue;
    }
    const send = () => {
      if (frame.isConnected && frame.src === destination) frame.contentWindow?.postMessage(payload, targetOrigin);
    };
    frame.__tavixPendingScan?.abort();
    const pending = new AbortController();
    frame.__tavixPendingScan = pending;
    frame.addEventListener("load", send, { once: true, signal: pending.signal });
    send();
  }
  return frames.length;
})()
