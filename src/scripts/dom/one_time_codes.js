  // ---------------------------------------------------------------------------------------------
  // One-time codes

  // A code entry is where a site asks for the code it mailed (or texted): one box, or one box per
  // digit, in any family's rendering. It is no question of the application: the code comes from
  // the inbox or from the user, never from the applicant's answers.

  // Words by which a page asks for such a code.
  const CODE_ASKED =
    /enter (?:the |your )?(?:\d-digit )?(?:(?:verification|security|one.time|confirmation|access) )?(?:code|pin)\b|verification code|security code|one.time (?:code|pass(?:code|word))|confirmation code|check your (?:email|inbox)|verify your email|confirm your identity/i;
  // The name of one box of a code, or of one of its digits ("Digit 1 of 6", "2nd digit").
  const CODE_BOX_NAME =
    /verification code|security code|one.time (?:code|pass(?:code|word))|confirmation code|access code|^code$|^pin$|(?:^|\b)(?:code )?digit \d+(?: of \d+)?\b|^\d+(?:st|nd|rd|th)? digit\b/i;
  const TEXT_BOX = /^(?:text|tel|number)$/;

  const codeBoxName = (input) =>
    clean([attr(input, "aria-label"), labelledBy(input), labels(input).map((label) => text(label)).join(" "),
      attr(input, "placeholder")].find((name) => clean(name)) || "");

  const oneCharacter = (input) => input.maxLength === 1 || attr(input, "maxlength") === "1";
  const numericBox = (input) =>
    input.inputMode === "numeric" || attr(input, "inputmode") === "numeric" || input.type === "tel"
    || input.type === "number" || /0-9|\\d/.test(attr(input, "pattern") || "");

  // True when the page's words ask for a code.
  const pageAsksForCode = (scope = document) => {
    const root = scope && scope.nodeType === 9 ? scope.body : scope;
    return !!root && CODE_ASKED.test(clean(root.innerText || root.textContent || ""));
  };

  // True when `input` is a box of a code: marked as a one-time code, or, where the page asks for a
  // code (`pageAsks`), named as one or one of its digits, or a one-character box.
  const oneTimeCodeBox = (input, pageAsks) => {
    if (!matches(input, "input") || !TEXT_BOX.test(input.type)) return false;
    if (attr(input, "autocomplete") === "one-time-code") return true;
    if (!pageAsks) return false;
    if (/\be-?mail\b/i.test(codeBoxName(input)) || input.type === "email") return false;
    return CODE_BOX_NAME.test(codeBoxName(input)) || (oneCharacter(input) && (numericBox(input) || input.type === "text"));
  };

  // The run of one-character boxes `input` belongs to: the visible one-character inputs of its
  // nearest container (within three levels) holding more than one, in document order.
  const digitRunOf = (input) => {
    let near = parent(input);
    for (let level = 0; level < 3 && near; level += 1, near = parent(near)) {
      const run = all(near, "input").filter((box) => oneCharacter(box) && visible(box) && TEXT_BOX.test(box.type));
      if (run.length > 1) return run;
    }
    return [input];
  };

  // The code entry of a scope (the document by default): its boxes in order — one box, or one box
  // per digit (four to ten, side by side in one container, whatever the page's words: no other
  // question is drawn as a row of one-character boxes) — or [] when it shows none, or more than one.
  const oneTimeCodeEntry = (scope = document) => {
    const asks = pageAsksForCode(scope);
    const boxes = all(scope, "input").filter((input) => visible(input) && !input.disabled && !input.readOnly);
    const runs = [];
    for (const box of boxes) {
      if (!oneCharacter(box) || runs.some((run) => run.includes(box))) continue;
      const run = digitRunOf(box);
      if (run.length >= 4 && run.length <= 10) runs.push(run);
    }
    if (runs.length === 1) return runs[0];
    if (runs.length > 1) return [];
    const single = boxes.filter((input) => !oneCharacter(input) && oneTimeCodeBox(input, asks));
    return single.length === 1 ? single : [];
  };
