(() => {
  // Whether this frame is an iCIMS job page that shows its "Apply for this job online" control: such
  // a frame holds the application although it shows no fields yet.
  __APPLICATION_DOM__

  const host = String(location.hostname || "").toLowerCase();
  if (!(host === "icims.com" || host.endsWith(".icims.com"))) return false;
  if (!/^\/jobs\/\d+(?:\/|$)/.test(location.pathname)) return false;
  return dom.all(document, "a[href],button,[role=button]").some((control) => {
    if (!dom.visible(control) || control.disabled === true) return false;
    if (control.getAttribute("aria-disabled") === "true") return false;
    const caption = control.getAttribute("aria-label") || control.getAttribute("title") || dom.text(control);
    return /^apply for this job online$/i.test(String(caption).trim());
  });
})()
