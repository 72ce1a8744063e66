// Clicks the Apply control that the mark script tagged, if it is still there. No arguments → true.
document.querySelector('[data-tavix-external-apply="true"]')?.click();
return true;
