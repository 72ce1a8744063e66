// Removes one skill keyboard lease's submit guard and Field of Study opening marker after the
// driver stopped on an error. Argument: pickerLease.
/* global pickerLease */
const guard = window.__tavixSkillSubmitGuard;
if (guard && guard.lease === pickerLease) {
  for (const form of guard.forms || (guard.form ? [guard.form] : [])) form.removeEventListener('submit', guard.block, true);
  delete window.__tavixSkillSubmitGuard;
}
if (window.__tavixFieldStudyOpening && window.__tavixFieldStudyOpening.lease === pickerLease) {
  delete window.__tavixFieldStudyOpening;
}
