// Turns a fresh upload receipt into a lasting one that carries the site's own identity of the
// attachment. Runs after the DOM library. Arguments: resumeFilename, resumeHash.
/* global resumeFilename, resumeHash */
const target = dom.resumeUploadTarget();
const receipt = window.__vornApplyUploadedResume;
const fileName = typeof resumeFilename === 'string' ? resumeFilename : '';
const fileHash = typeof resumeHash === 'string' ? resumeHash : '';
if (!target || !receipt || !fileName || receipt.name !== fileName || receipt.hash !== fileHash) return null;
const state = dom.resumeAttachmentState(target, fileName);
if (!state.matching || !state.success || state.count !== 1 || !state.identity) return null;
return { name: receipt.name, hash: receipt.hash, origin: location.origin, identity: state.identity };
