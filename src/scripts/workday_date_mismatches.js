__DOM__
// The date parts that do not hold their request's number. Argument: requests ({id, domID, value}).
// Answers the ids of the mismatched requests in request order; every id off a Workday host.
/* global requests */
const tenant = /\.(?:myworkdayjobs\.com|myworkdaysite\.com)$/.test(location.hostname);
const ids = [];
for (const request of Array.isArray(requests) ? requests : []) {
  if (!request || typeof request.id !== 'string') continue;
  if (!tenant) {
    ids.push(request.id);
    continue;
  }
  const element = typeof request.domID === 'string' ? dom.byId(request.domID, document) : null;
  const shown = element && element.isConnected ? dom.controlShows(element).value : null;
  const held = shown !== null && /^\d{1,4}$/.test(shown);
  const wanted = /^\d{1,4}$/.test(String(request.value ?? '')) ? Number(request.value) : NaN;
  if (!held || Number(shown) !== wanted || element.getAttribute('aria-invalid') === 'true') ids.push(request.id);
}
return ids;
