// Frame bridge: installed at document start in every frame. The browser's page-script calls reach
// the main frame only, so the main frame asks embedded application frames through window messages,
// and each frame's bridge answers the application directly through the vornApply handler:
//   "vorn-apply-scan-frame"    → scan this frame; post "frame-scan-result" or "frame-scan-error"
//   "vorn-apply-attach-resume" → open this frame's résumé upload control; post "frame-upload-target"
// Other messages are ignored. Messages are accepted from any sender: they only start a scan or
// open a file panel, and every answer goes to the application, never back to the sender.
//
// The installed flag is fixed on the window before any page script runs, and the channel to the
// application is taken at that moment: a page can neither clear the flag nor put its own channel
// in the bridge's way.
(() => {
  // A frame is served once, however often the script is injected.
  if (window.__vornApplyFrameScannerInstalled) return;
  Object.defineProperty(window, "__vornApplyFrameScannerInstalled", {
    value: true,
    writable: false,
    configurable: false,
    enumerable: false,
  });

  const apply = Reflect.apply;
  const channel = window.webkit?.messageHandlers?.vornApply;
  const postToApplication = channel?.postMessage;
  const post = (message) => {
    if (postToApplication) apply(postToApplication, channel, [message]);
  };
  // A scan's fields are what an await settled with, which a page's `then` on every object or array
  // could choose: this channel refuses them (throws) when the page had such a `then` as the scan
  // started (`settling`, which then answers true) or has one as it ends. A scan refused as it
  // starts is not run: its fields would go through the page's `then`, which need never give them
  // back.
  const settling = channel?.settling;
  const postSettled = channel?.postResult;
  const postResult = (message) => {
    if (postSettled) apply(postSettled, channel, [message]);
  };

  // The DOM library, made afresh by each run of the scan, the iCIMS check and the résumé upload
  // below (each begins with `const dom = applicationDom();`). Its text is carried once: the bridge
  // is parsed in every frame of every page, and three copies of the library were most of it.
  /* exported applicationDom */
  const applicationDom = () => {
    __APPLICATION_DOM__
    return dom;
  };

  // A full field scan of this frame; `eagerOptionDiscovery` is the scanner's argument.
  // eslint-disable-next-line no-unused-vars -- read by the scanner's text that takes the placeholder's place
  const scanThisFrame = async (eagerOptionDiscovery) => await __SCAN_FIELDS__;

  // Whether this frame is an iCIMS job page showing its "apply online" control.
  const applicationNavigation = () => __FRAME_NAVIGATION__;

  // Whether this frame shows an application step that asks no question: a step of only a résumé
  // upload, or a review step, with the control that moves it on (or the upload) still usable: a
  // control whose whole caption moves a step on ("Next job" or "Continue with LinkedIn" moves none).
  const stepWithoutQuestions = () => {
    const dom = applicationDom();
    const upload = dom.all(document, 'input[type="file"]').some((input) =>
      dom.uploadControlActive(input) && !dom.excludedResumeUploadLabel(dom.uploadLabel(input)));
    if (upload) return true;
    return dom.all(document, 'button,input[type="submit"],input[type="button"],[role="button"]').some((control) => {
      if (!dom.visible(control) || control.disabled === true || control.getAttribute("aria-disabled") === "true") return false;
      const caption = dom.text(control) || control.value || control.getAttribute("aria-label") || "";
      return dom.stepCaption(caption);
    });
  };

  // Whether this frame shows the way into an application it does not show yet: a posting framed on
  // an employer's page whose own Apply control or Application tab opens the form ("Apply for this
  // Job", an "Application" tab not yet selected, "Apply for this job online").
  const applicationEntry = () => {
    const dom = applicationDom();
    return dom.all(document, 'a[href],[role="tab"],button,input[type="button"],[role="button"]').some((control) => {
      if (!dom.visible(control) || control.disabled === true || control.getAttribute("aria-disabled") === "true") return false;
      if (control.getAttribute("aria-selected") === "true") return false;
      const caption = dom.text(control) || control.value || control.getAttribute("aria-label") || control.getAttribute("title") || "";
      return dom.applicationEntryCaption(caption);
    });
  };

  // Looks for this frame's résumé upload target and clicks it (opening the file panel); called
  // without any of the upload script's arguments.
  const openResumeUpload = async () => {
    __RESUME_UPLOAD__
  };

  window.addEventListener("message", async (event) => {
    const data = event.data;
    const type = data && typeof data === "object" ? data.type : undefined;
    if (type === "vorn-apply-scan-frame") {
      const requestID = data.requestID;
      if (settling && apply(settling, channel, []) === true) {
        post({ type: "frame-scan-error", requestID, message: "The page gives every object a then method, so its fields cannot be trusted." });
        return;
      }
      try {
        const fields = await scanThisFrame(data.eagerOptionDiscovery !== false);
        const noFields = Array.isArray(fields) && fields.length === 0;
        postResult({
          type: "frame-scan-result",
          requestID,
          fields,
          applicationNavigation: noFields ? applicationNavigation() === true || applicationEntry() : false,
          stepWithoutQuestions: noFields ? stepWithoutQuestions() === true : false,
        });
      } catch (error) {
        const message = error?.message || (error ? String(error) : "") || "Embedded form scan failed.";
        post({ type: "frame-scan-error", requestID, message });
      }
    } else if (type === "vorn-apply-attach-resume") {
      let found = false;
      try {
        found = await openResumeUpload();
      } catch (_) {
        found = false;
      }
      post({ type: "frame-upload-target", found });
    }
  });
})();
