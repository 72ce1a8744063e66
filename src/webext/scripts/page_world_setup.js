// The page world's setup of a document (page_setup.cpp says what it makes): one function
// expression, called with the native functions and the call channel's name.
(function (post, postResult, settling, name, beginCall, startCall, settleCall, failCall, callChannelName) {
  const handler = Object.freeze(Object.create(null, {
    postMessage: { value: post, enumerable: true },
    postResult: { value: postResult },
    settling: { value: settling }
  }));
  // The main frame's call channel: a window property that is neither configurable nor writable,
  // so the page can neither replace it nor declare a global of its name.
  try {
    Object.defineProperty(window, callChannelName, {
      value: Object.freeze(Object.create(null, {
        begin: { value: beginCall },
        start: { value: startCall },
        settle: { value: settleCall },
        fail: { value: failCall }
      }))
    });
  } catch (_) {
    // The window had one already: a document that took over the window of the one before it
    // keeps that channel, which answers for whatever document the frame shows.
  }
  // The engine's namespace is an object of its own kind. A document that took over the window of
  // the one before it (the first, empty document of a window a page opened and holds) finds the
  // namespace made below for that document instead, whose handler speaks for a document gone:
  // it gets a namespace of its own, as that window property allows.
  const native = window.webkit && window.webkit.messageHandlers;
  const kind = native ? Object.getPrototypeOf(native) : null;
  if (kind !== null && kind !== Object.prototype) {
    Object.defineProperty(kind, name,
                          { value: handler, enumerable: true, configurable: false, writable: false });
  } else {
    const handlers = Object.create(null);
    Object.defineProperty(handlers, name, { value: handler, enumerable: true });
    Object.defineProperty(window, 'webkit', {
      value: Object.freeze({ messageHandlers: Object.freeze(handlers) }),
      configurable: true, enumerable: false, writable: true
    });
  }

  const keysOf = Object.keys;
  const isArray = Array.isArray;
  const apply = Reflect.apply;
  // Given primitive strings only: a primitive is never asked for toJSON.
  const quote = JSON.stringify;
  const timeOf = Date.prototype.getTime;
  const isoTextOf = Date.prototype.toISOString;
  const numberOf = Number.prototype.valueOf;
  const stringOf = String.prototype.valueOf;
  const booleanOf = Boolean.prototype.valueOf;
  const TooLarge = RangeError;
  const NotJSON = TypeError;
  const noArguments = Object.freeze([]);
  const unboxed = (value, read) => {
    try { return { value: apply(read, value, noArguments) }; } catch (_) { return null; }
  };
  // Platform objects whose JSON form is what their own toJSON makes; each is called only on its
  // own kind (it throws for anything else).
  const platformForms = [];
  for (const kind of ['DOMRectReadOnly', 'DOMPointReadOnly', 'DOMQuad', 'DOMMatrixReadOnly', 'URL']) {
    const form = window[kind] && window[kind].prototype.toJSON;
    if (typeof form === 'function') platformForms.push(form);
  }

  // An async function's result is looked up for a `then` before it settles: a page that gave
  // every object or array one decides what any call answers, so such results are refused.
  const describe = Object.getOwnPropertyDescriptor;
  const thenOf = (prototype) => describe(prototype, 'then') !== undefined;
  const objects = Object.prototype;
  const arrays = Array.prototype;
  // An await of a promise whose constructor is not the engine's Promise looks up the promise's
  // then: a page that replaced both decides what any await settles with.
  const promises = Promise.prototype;
  const promiseThen = promises.then;
  const PromiseKind = Promise;
  const ownValue = (object, key) => { const found = describe(object, key); return found && found.value; };
  const promisesSteered = () => ownValue(promises, 'constructor') !== PromiseKind &&
                                ownValue(promises, 'then') !== promiseThen;
  // Once seen, for the rest of the document: a `then` may take itself away before the value it
  // chose is written.
  let thenSeen = false;

  // A negative limit only looks for such a `then` (when a call or a scan starts).
  return (root, limit, settled) => {
    if (settled && (thenSeen = thenSeen || thenOf(objects) || thenOf(arrays) || promisesSteered())) {
      throw new NotJSON('the page gave every object a then method, so no result of it can be trusted');
    }
    if (limit < 0) return undefined;
    let out = '';
    const room = (units) => {
      if (units > limit - out.length) throw new TooLarge('larger than ' + limit + ' characters');
    };
    // Counted once quoted: a control character takes six units then.
    const text = (string) => { const quoted = quote(string); room(quoted.length); out += quoted; };
    const number = (value) => { out += value - value === 0 ? '' + value : 'null'; };
    // Writes the value and answers true, or answers false for a value without a JSON form
    // (undefined, a function, a symbol), which a member leaves out and an array writes as null.
    const write = (value, depth) => {
      switch (typeof value) {
        case 'string': text(value); return true;
        case 'number': number(value); return true;
        case 'boolean': out += value ? 'true' : 'false'; return true;
        case 'bigint': throw new NotJSON('a BigInt has no JSON form');
        case 'object': break;
        default: return false;
      }
      if (value === null) { out += 'null'; return true; }
      if (depth > 512) throw new NotJSON('nested too deeply, or cyclic');
      room(2);
      if (isArray(value)) {
        const length = value.length;
        out += '[';
        for (let i = 0; i < length; i++) {
          if (i > 0) out += ',';
          if (!write(value[i], depth + 1)) out += 'null';
          room(1);
        }
        out += ']';
        return true;
      }
      const keys = keysOf(value);
      if (keys.length === 0) {
        // Dates and boxed primitives keep their value in internal slots, not in properties.
        const time = unboxed(value, timeOf);
        if (time) {
          if (time.value - time.value === 0) text(apply(isoTextOf, value, noArguments));
          else out += 'null';
          return true;
        }
        for (let i = 0; i < platformForms.length; i++) {
          const form = unboxed(value, platformForms[i]);
          if (form) return write(form.value, depth + 1);
        }
        const boxed = unboxed(value, numberOf) || unboxed(value, stringOf) || unboxed(value, booleanOf);
        if (boxed) return write(boxed.value, depth);
      } else if (keys[0] === '0') {
        // A boxed string shows its characters as index keys.
        const boxed = unboxed(value, stringOf);
        if (boxed) return write(boxed.value, depth);
      }
      out += '{';
      let separator = '';
      for (let i = 0; i < keys.length; i++) {
        const key = keys[i];
        const member = value[key];
        const kind = typeof member;
        if (kind === 'undefined' || kind === 'function' || kind === 'symbol') continue;
        out += separator;
        separator = ',';
        text(key);
        out += ':';
        write(member, depth + 1);
        room(1);
      }
      out += '}';
      return true;
    };
    return write(root, 0) ? out : undefined;
  };
})
