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

  // A sign-in by code asks first for the address the code goes to: one e-mail box and an action
  // whose caption asks for the code ("Send code", "Email me a code", "Get verification code").
  const CODE_REQUEST_CAPTION =
    /^(?:(?:send|e-?mail|text|get|request) (?:me )?(?:(?:a|an|the|my) )?(?:new )?(?:(?:\d-digit|6-digit|verification|security|one.time|sign.in|log.?in|access|confirmation) )*(?:code|pin|passcode)|(?:sign|log) in with (?:a )?code|continue with (?:a )?code)\s*[›»▶→]?$/i;
  const CODE_REQUEST_ACTIONS = "button,input[type=button],input[type=submit],[role=button],a[href]";
  const emailBox = (input) =>
    attr(input, "autocomplete") !== "one-time-code" &&
    (input.type === "email" || attr(input, "autocomplete") === "email" || /\be-?mail(?: address)?\b/i.test(codeBoxName(input)));
  const actionCaption = (action) =>
    clean(text(action) || (matches(action, "input") ? action.value : "") || attr(action, "aria-label") || "");

  // The code request of a scope (the document by default): {email, action} where the page shows
  // one editable e-mail box and, in the nearest container of that box holding one, exactly one
  // action asking for the code, with no password box, no code entry and no other field beside the
  // box; else null.
  const codeRequestEntry = (scope = document) => {
    const inputs = all(scope, "input,select,textarea")
      .filter((input) => visible(input) && !input.disabled && input.type !== "hidden");
    if (inputs.some((input) => input.type === "password") || oneTimeCodeEntry(scope).length) return null;
    const emails = inputs.filter((input) => matches(input, "input") && emailBox(input) && !input.readOnly);
    if (emails.length !== 1) return null;
    const [email] = emails;
    for (let near = parent(email); near; near = parent(near)) {
      const actions = all(near, CODE_REQUEST_ACTIONS)
        .filter((action) => visible(action) && enabled(action) && CODE_REQUEST_CAPTION.test(actionCaption(action)));
      if (actions.length > 1) return null;
      if (actions.length === 1) {
        const others = all(near, "input,select,textarea").filter((input) => inputs.includes(input) && input !== email
          && !["checkbox", "radio", "button", "submit", "reset", "image"].includes(input.type));
        return others.length ? null : { email, action: actions[0] };
      }
      if (near === document.body || near === scope) break;
    }
    return null;
  };
