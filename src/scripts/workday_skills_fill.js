// Fill-script fragment: Workday's multi-select skills picker, which searches remotely and commits
// each skill as a token. Relies on the fill script around it (normalized, checkFill, wait,
// resolveField, canFill, openCombobox, closeCombobox, comboboxOptions, setNativeValue,
// dispatchMouseSequence) and on the portal search guard (choiceIsActionable).
/* global normalized, checkFill, resolveField, canFill, openCombobox, setNativeValue,
   comboboxOptions, wait, dispatchMouseSequence, closeCombobox */
/* exported fillWorkdaySkills */
const workdaySkillAliases = {
  golang: 'go',
  'go programming language': 'go',
  'amazon web services (aws)': 'aws',
  'amazon web services': 'aws',
  'react.js': 'react',
  reactjs: 'react',
  nodejs: 'node.js',
};

function skillName(value) {
  return String(value ?? '')
    .replace(/,?\s*press delete to clear value\.?$/i, '')
    .replace(/\s+(?:not checked|checked|not selected|selected)$/i, '')
    .replace(/\s*\((?:programming language|software|software framework|framework)\)\s*$/i, '');
}

function skillKey(value) {
  const key = normalized(skillName(value));
  return Object.prototype.hasOwnProperty.call(workdaySkillAliases, key) ? workdaySkillAliases[key] : key;
}

// Whether a catalogue entry or token is the skill: its name, or the skill written another way by
// the answer-fitting table ("Go (Golang)" for "Go").
function isSkill(shown, skill) {
  return skillKey(shown) === skillKey(skill) || dom.answerIsShown(skillName(shown), skill);
}

// The captions of the selected-item tokens in the element's Workday form field.
function skillTokenCaptions(element) {
  const live = element && element.isConnected ? element : (element ? dom.byId(element.id, element) : null);
  if (!live) return [];
  const root = dom.closest(live, '[data-automation-id^="formField"]') || dom.workdayPromptContainer(live);
  if (!root) return [];
  return dom.all(root, '[data-automation-id="selectedItem"],[data-automation-id="selectedItemList"] [aria-label],[role="listitem"],[aria-label*="press delete to clear value"]')
    .map((token) => token.getAttribute('aria-label') || dom.text(token));
}

// The skill keys of the selected-item tokens in the element's Workday form field.
function skillTokens(element) {
  return skillTokenCaptions(element).map(skillKey);
}

// Whether the element's field already holds the skill as a token, by its key or written another way.
function skillHeld(element, skill) {
  return skillTokens(element).includes(skillKey(skill)) || skillTokenCaptions(element).some((caption) => isSkill(caption, skill));
}

async function fillWorkdaySkills(item) {
  const requested = [];
  for (const part of String(item && item.value !== undefined && item.value !== null ? item.value : '').split(/[\n;]/)) {
    const skill = part.trim();
    if (skill && !requested.includes(skill)) requested.push(skill);
  }
  requested.splice(100);
  if (!/(?:^|\.)(?:myworkdayjobs\.com|myworkdaysite\.com)$/i.test(location.hostname)) {
    return { requested: requested.length, selected: 0, unavailable: requested.length };
  }
  let selected = 0;
  let unavailable = 0;
  for (const skill of requested) {
    checkFill();
    let field = resolveField(item);
    if (!field || !canFill(field)) {
      unavailable += 1;
      continue;
    }
    if (skillHeld(field, skill)) {
      selected += 1;
      continue;
    }
    await openCombobox(field);
    field = resolveField(item) || field;
    setNativeValue(field, skill);
    field.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: skill, bubbles: true, composed: true }));
    field.dispatchEvent(new Event('change', { bubbles: true }));

    // The picker searches on Enter; the form around it must not submit meanwhile.
    const form = field.form || dom.closest(field, 'form');
    const stopSubmit = (event) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    if (form) form.addEventListener('submit', stopSubmit, true);
    try {
      for (const type of ['keydown', 'keypress', 'keyup']) {
        field.dispatchEvent(new KeyboardEvent(type, {
          key: 'Enter', code: 'Enter', keyCode: 13, which: 13, bubbles: true, cancelable: true, composed: true,
        }));
      }
    } finally {
      if (form) form.removeEventListener('submit', stopSubmit, true);
    }

    const matching = () => {
      const found = [];
      for (const option of comboboxOptions(field) || []) {
        const optionText = option.getAttribute('data-automation-label') || option.getAttribute('aria-label') || dom.text(option);
        if (!isSkill(optionText, skill)) continue;
        const choice = dom.closest(option, '[role="option"],[data-automation-id="promptOption"]') || option;
        if (!found.includes(choice)) found.push(choice);
      }
      return found;
    };
    let found = matching();
    const searchDeadline = performance.now() + 2200;
    while (found.length < 1 && performance.now() < searchDeadline) {
      await wait(100);
      found = matching();
    }
    // Only a single exact match is ever pressed; a near match is no substitute.
    if (found.length === 1) {
      found[0].scrollIntoView({ block: 'nearest' });
      await wait(80);
      const again = matching();
      if (again.length === 1 && choiceIsActionable(again[0], field)) {
        dispatchMouseSequence(again[0]);
        const tokenDeadline = performance.now() + 1200;
        while (!skillHeld(field, skill) && performance.now() < tokenDeadline) await wait(80);
      }
    }
    if (skillHeld(field, skill)) selected += 1;
    else unavailable += 1;
    await closeCombobox(field);
  }
  const field = resolveField(item);
  if (field && canFill(field)) {
    setNativeValue(field, '');
    field.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
    field.blur();
  }
  return { requested: requested.length, selected, unavailable };
}
