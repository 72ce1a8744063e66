// On Workday, keeps a résumé that an earlier run attached, for the review step.
// Runs after the DOM library. Argument: resumeFilename.
/* global resumeFilename */
if (!/(?:^|\.)(?:myworkdayjobs\.com|myworkdaysite\.com)$/i.test(location.hostname)) return false;
const fileName = typeof resumeFilename === 'string' ? resumeFilename : '';
const target = dom.resumeUploadTarget();
if (!target || !fileName) return false;
const state = dom.resumeAttachmentState(target, fileName);
if (!state.existing || !state.matching || !state.success || state.count !== 1) return false;
target.setAttribute('data-vorn-apply-upload-target', 'true');
window.__tavixExistingResumeForReview = { element: target, name: fileName };
return true;
