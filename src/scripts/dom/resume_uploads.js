  // ---------------------------------------------------------------------------------------------
  // Résumé uploads

  // Lower-case hexadecimal digits of an ArrayBuffer, and the SHA-256 digest of a blob or file so
  // written (the receipts compare a page's file with the prepared résumé by it).
  const hex = (buffer) => Array.from(new Uint8Array(buffer)).map((b) => b.toString(16).padStart(2, "0")).join("");
  const sha256 = async (blob) => hex(await crypto.subtle.digest("SHA-256", await blob.arrayBuffer()));

  const RESUME_WORDS = /resume|résumé|\bcv\b/;
  const EXCLUDED_UPLOAD =
    /auto[\s-]*fill|apply[\s-]*with[\s-]*resume|import\s+(?:your\s+)?profile|cover\s*letter|\bphoto\b|\bimage\b|passport|transcript/;

  const uploadLabel = (input) => {
    const dropzone = closest(input, "spl-dropzone");
    const parts = [
      labels(input)
        .map((label) => text(label))
        .join(" "),
      attr(input, "aria-label"),
      attr(input, "data-automation-id"),
      attr(input, "name"),
      input?.id,
      attr(dropzone, "data-test"),
    ]
      .map((part) => String(part ?? "").trim())
      .filter(Boolean);
    const direct = parts.join(" ").replace(/[_-]+/g, " ").toLowerCase();
    if (/resume|résumé|\bcv\b|cover|letter|photo|image/.test(direct)) return direct;
    for (let node = parent(input); node; node = parent(node)) {
      if (node.tagName === "BODY" || node.tagName === "FORM") break;
      if (all(node, "input[type=file]").length !== 1) break;
      const around = text(node).toLowerCase();
      if (/resume|résumé|\bcv\b|cover letter|photo/.test(around)) return `${direct} ${around}`;
    }
    return direct;
  };

  const excludedResumeUploadLabel = (description) => EXCLUDED_UPLOAD.test(String(description ?? ""));

  const WORKDAY_STEP_TITLE =
    /^(?:my information|my experience|application questions|voluntary disclosures|self identify|review)$/i;

  const uploadControlActive = (input) => {
    if (!isElement(input) || !input.isConnected) return false;
    if (matches(input, ":disabled") || attr(input, "aria-disabled") === "true") return false;
    for (let node = parent(input); node; node = parent(node)) {
      if (matches(node, "[hidden],[inert],[aria-hidden=true]")) return false;
      const style = styleOf(node);
      if (!style) continue;
      if (
        style.display === "none" ||
        style.visibility !== "visible" ||
        style.opacity === "0" ||
        style.contentVisibility === "hidden"
      ) {
        return false;
      }
    }
    if (workdayHost()) {
      const title = all(document, 'h3,[role=heading][aria-level="3"]').find(
        (heading) => visible(heading) && WORKDAY_STEP_TITLE.test(text(heading)),
      );
      if (title && text(title).toLowerCase() !== "my experience" && !visible(input)) {
        if (labels(input).some(visible)) return true;
        const owner = closest(input, '[data-automation-id^="formField"]') || parent(input);
        if (!owner || owner.tagName === "BODY" || owner.tagName === "FORM") return false;
        return all(owner, "label,button,[role=button],h3,h4,[role=heading]").some(
          (node) => visible(node) && /resume|résumé|\bcv\b|select files|upload|attach/i.test(text(node)),
        );
      }
    }
    return true;
  };

  const resumeUploadTarget = (inputs) => {
    const given = Array.isArray(inputs) ? inputs : all(document, "input[type=file]");
    const active = given.filter(uploadControlActive);
    const described = active.map((input) => ({ input, description: uploadLabel(input) }));
    const candidates = described.filter(
      ({ description }) => RESUME_WORDS.test(description) && !excludedResumeUploadLabel(description),
    );
    if (candidates.length === 1) return candidates[0].input;
    if (described.length === 1 && !excludedResumeUploadLabel(described[0].description)) return described[0].input;
    return null;
  };

  const ATTACHMENT_ID = /^[a-zA-Z0-9_-]{16,128}$/;
  const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/i;

  const cardIdentity = (card) => {
    for (const name of ["data-attachment-id", "data-file-id", "data-document-id"]) {
      const values = new Set();
      for (const node of [card, ...all(card, `[${name}]`)]) {
        const value = attr(node, name);
        if (value && ATTACHMENT_ID.test(value)) values.add(value);
      }
      if (values.size > 1) return null;
      if (values.size === 1) return `${name}:${[...values][0]}`;
    }
    const identities = new Set();
    for (const link of all(card, "a[href]")) {
      if (!visible(link)) continue;
      const url = parseURL(link.getAttribute("href"), location.href);
      if (!url || url.protocol !== "https:" || url.origin !== location.origin || url.username || url.password) {
        continue;
      }
      const keys = ["attachmentId", "fileId", "documentId"]
        .filter((key) => url.searchParams.has(key))
        .map((key) => `${key}=${encodeURIComponent(url.searchParams.get(key))}`);
      if (!keys.length && !UUID.test(url.pathname)) continue;
      identities.add(`${url.origin}${url.pathname}${keys.length ? `?${keys.sort().join("&")}` : ""}`);
    }
    return identities.size === 1 ? [...identities][0] : null;
  };

  const resumeAttachmentState = (input, fileName) => {
    const empty = { existing: false, matching: false, identity: null, success: false, count: 0 };
    if (!input || !uploadControlActive(input)) return empty;
    const removal = (control) =>
      /^(?:delete|remove)\b/i.test(String(attr(control, "aria-label") ?? text(control)).trim());
    const showsName = (node) =>
      [node, ...all(node, "*")].some(
        (candidate) =>
          visible(candidate) &&
          [...candidate.childNodes].some((child) => child.nodeType === 3 && child.data.trim() === fileName),
      );
    let scope = parent(input);
    for (let level = 0; scope && level < 8; level += 1, scope = parent(scope)) {
      if (scope.tagName === "BODY" || scope.tagName === "FORM") break;
      if (all(scope, "input[type=file]").length !== 1) return empty;
      const otherInputs = all(scope, "input:not([type=file]):not([type=hidden]),select,textarea");
      if (otherInputs.some((other) => visible(other) || labels(other).some(visible))) return empty;
      const controls = all(scope, "button,[role=button]").filter((control) => visible(control) && removal(control));
      if (!controls.length) continue;
      const bad = all(scope, "[aria-invalid=true],[role=alert]").some(
        (node) =>
          visible(node) &&
          (attr(node, "aria-invalid") === "true" || /error|failed|rejected|not allowed/i.test(text(node))),
      );
      const cards = controls.map((control) => {
        let card = null;
        let node = parent(control);
        for (let step = 0; node && step < 6 && contains(scope, node); step += 1, node = parent(node)) {
          if (all(node, "button,[role=button]").filter((c) => visible(c) && removal(c)).length !== 1) break;
          card = node;
          if (showsName(node) && /successfully uploaded/i.test(text(node))) break;
          if (node === scope) break;
        }
        return card;
      });
      const matching = cards.filter((card) => card && showsName(card));
      const unique = controls.length === 1 && matching.length === 1;
      return {
        existing: true,
        matching: unique,
        identity: unique ? cardIdentity(matching[0]) : null,
        success: unique && !bad && /successfully uploaded/i.test(text(matching[0])),
        count: controls.length,
      };
    }
    return empty;
  };
