// Which events the prepared continuation button saw (click, key and whether they were trusted).
const record = window.__tavixNativeNavigation;
const flags = {};
if (!record) return flags;
for (const [key, value] of Object.entries(record)) {
  if (typeof value === 'boolean') flags[key] = value;
}
return flags;
