// Whether a job page that is still loading already shows its application frame: the page is the one
// expected, its document is parsed, and one of its application frames is a job page of the same
// host. Runs after the DOM library, as the body of an async function with the argument expectedURL.
/* global expectedURL */
if (location.href !== expectedURL || document.readyState === "loading" || !document.body) return false;
return dom.applicationFrames(document).some((frame) => {
  let address;
  try {
    address = new URL(frame.getAttribute("src") || "about:blank", location.href);
  } catch (error) {
    return false;
  }
  return address.hostname === location.hostname && /^\/jobs\/\d+(?:\/|$)/.test(address.pathname);
});
