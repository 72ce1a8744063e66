  // ---------------------------------------------------------------------------------------------
  // Answer fitting: which of a control's options an answer is
  //
  // One answer is written many ways: a degree as "B.S. Computer Engineering", "Bachelor of Science",
  // "Bachelor's Degree" or "Undergraduate/Bachelors"; a month as "01", "January" or "Jan"; a state
  // as "OR" or "Oregon"; a country as "USA" or "United States of America"; the employer's own site
  // as "Company Website" or "Careers Page"; a yes as "Yes, I am authorized"; a city as "Portland", "Portland, OR" or "Portland, Oregon, United States". The
  // table of those equivalences is answer_equivalences.json, which the local service's planner and
  // decider read too. `fitChoice` gives the one option an answer is (exact text before an
  // equivalent, an equivalent before a caption that only starts with the answer; two options at
  // the best rank are no answer), `answerShown` whether a control showing a text already holds
  // the answer.

  const EQUIVALENCES = __ANSWER_EQUIVALENCES__;

  // A text as the table compares it: lower case, without apostrophes and full stops, its white
  // space collapsed.
  const fitKey = (value) =>
    String(value ?? "")
      .toLowerCase()
      .replace(/['’`.]/g, "")
      .replace(/\s+/g, " ")
      .trim();
  const fitWords = (value) => fitKey(value).split(/[^a-z0-9]+/).filter(Boolean);
  const fitAmong = (list) => new Set(list.map(fitKey));

  const FIT_YES = fitAmong(EQUIVALENCES.yes);
  const FIT_NO = fitAmong(EQUIVALENCES.no);
  const FIT_MONTHS = EQUIVALENCES.months.map(fitKey);
  const FIT_NUMBER_WORDS = EQUIVALENCES.numberWords.map(fitKey);
  // A text with its number words as digits ("2 weeks" for "Two weeks").
  const fitDigits = (value) =>
    fitWords(value)
      .map((word) => (FIT_NUMBER_WORDS.includes(word) ? String(FIT_NUMBER_WORDS.indexOf(word)) : word))
      .join(" ");
  // Groups of phrases naming one thing ("Careers Page" and "Company Website" for the employer's own
  // site), and the group a text is.
  const FIT_PHRASES = EQUIVALENCES.phrases.map(fitAmong);
  const fitPhrase = (value) => {
    const at = FIT_PHRASES.findIndex((names) => names.has(fitKey(value)));
    return at >= 0 ? at : null;
  };
  const FIT_STATES = EQUIVALENCES.states.map(([name, code]) => [fitKey(name), fitKey(code)]);
  const FIT_COUNTRIES = EQUIVALENCES.countries.map(fitAmong);
  const FIT_ONGOING = EQUIVALENCES.degreeOngoing.map(fitKey);
  const FIT_LEVELS = EQUIVALENCES.degreeLevels.map((entry) => ({ level: entry.level, words: entry.words.map(fitKey) }));
  const FIT_TITLES = EQUIVALENCES.degreeTitles.map((entry) => ({
    title: fitKey(entry.title),
    level: entry.level,
    short: entry.short.map(fitKey),
  }));

  // The caption before its first comma, semicolon, colon, parenthesis or dash ("Yes" of "Yes, I am
  // authorized"), with whether anything follows it.
  const fitHead = (value) => {
    const raw = String(value ?? "").trim();
    const head = raw.split(/\s*(?:[,;:(–—]|\s-\s|-\s)/)[0];
    return { head: fitKey(head), rest: head.length < raw.length };
  };

  const fitYesNo = (value) => {
    const { head } = fitHead(value);
    if (FIT_YES.has(head)) return "yes";
    if (FIT_NO.has(head)) return "no";
    return null;
  };

  const fitMonth = (value) => {
    const words = fitWords(value);
    if (!words.length || words.length > 2) return 0;
    let number = 0;
    let named = 0;
    for (const word of words) {
      if (/^\d{1,2}$/.test(word)) {
        if (number || Number(word) < 1 || Number(word) > 12) return 0;
        number = Number(word);
      } else {
        const at = FIT_MONTHS.findIndex(
          (month) => month === word || (word.length === 3 && month.startsWith(word)),
        );
        const index = at >= 0 ? at + 1 : Number(EQUIVALENCES.monthAbbreviations[word] || 0);
        if (!index || named) return 0;
        named = index;
      }
    }
    if (number && named && number !== named) return 0;
    return named || number;
  };

  const fitState = (value) => {
    const key = fitKey(value);
    const found = FIT_STATES.find(([name, code]) => key === name || (key.length === 2 && key === code));
    return found ? found[1] : null;
  };

  // A country, also as a phone country list or a code picker's caption writes it ("United States
  // +1", "Canada (+1)", "+1 (United States)", "US +1 ▾", "🇺🇸 +1"): the caption's glyphs (a flag,
  // an arrow) are no part of its name, and a flag alone names its country by its two letters.
  const FIT_FLAG = /[\u{1F1E6}-\u{1F1FF}]{2}/u;
  const fitCountry = (value) => {
    const text = String(value ?? "");
    const withoutDial = (caption) =>
      caption
        .trim()
        .replace(/\s*\(?\+\d{1,4}\)?$/, "")
        .replace(/^\+\d{1,4}\s*\((.+)\)$/, "$1")
        .replace(/^\+\d{1,4}\s+/, "");
    const flag = FIT_FLAG.exec(text);
    const flagCode = flag ? [...flag[0]].map((mark) => String.fromCharCode(mark.codePointAt(0) - 0x1f1e6 + 65)).join("") : "";
    const bare = withoutDial(text.replace(new RegExp(FIT_FLAG.source, "gu"), " ").replace(/[\p{So}\p{Sk}]/gu, " ")) || flagCode;
    const key = fitKey(bare);
    const at = FIT_COUNTRIES.findIndex((names) => names.has(key));
    return at >= 0 ? at : null;
  };

  // A place written "City", "City, ST", "City, State, Country" or "City, Country": its pieces after
  // the city must each be a state, a country or a county.
  const fitPlace = (value) => {
    const pieces = String(value ?? "").split(",").map((piece) => piece.trim());
    const city = fitKey(pieces[0]);
    if (!city || /\d/.test(city) || fitCountry(value) !== null) return null;
    const place = { city, state: null, country: null, pieces: pieces.length };
    for (const piece of pieces.slice(1)) {
      const state = fitState(piece);
      const country = fitCountry(piece);
      if (state && !place.state && country === null) place.state = state;
      else if (country !== null && place.country === null) place.country = country;
      else if (!/\b(?:county|parish)$/.test(fitKey(piece))) return null;
    }
    return place;
  };

  // An amount written "$120,000", "120000" or "120k"; null for any other text.
  const fitAmount = (value) => {
    const found = /^[$€£]?\s*(\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?\s*(k)?$/i.exec(String(value ?? "").trim());
    if (!found) return null;
    return Number(found[1].replace(/,/g, "")) * (found[2] ? 1000 : 1);
  };

  // The answer as a number box takes it: one amount or count, written with a currency mark,
  // thousands separators or a "k" ("$120,000", "120k", "3.5"), as its plain digits ("120000",
  // "3.5"); null for an answer that is no one number (a range, words, "Two weeks").
  const NUMBER_ANSWER = /^(?:[$€£]|US\$|USD\s)?\s*(\d{1,3}(?:,\d{3})+|\d+)(\.\d+)?\s*(k)?(?:\s*(?:USD|EUR|GBP))?$/i;
  const answerNumber = (fact) => {
    const found = NUMBER_ANSWER.exec(String(fact ?? "").trim());
    if (!found) return null;
    const number = Number(found[1].replace(/,/g, "") + (found[2] || "")) * (found[3] ? 1000 : 1);
    return Number.isFinite(number) ? String(number) : null;
  };

  // The amounts a range option spans: "$120,000 - $139,999", "$150,000+", "150k or more", "Under
  // $100,000", "Less than 2 years"; null for any other text.
  const fitRange = (value) => {
    const text = String(value ?? "")
      .trim()
      .replace(/\s*(?:per year|a year|annually|\/\s*(?:year|yr)|years?|yrs?)\.?$/i, "");
    const pair = /^(.+?)\s*(?:-|–|—|to)\s*(.+)$/i.exec(text);
    if (pair && fitAmount(pair[1]) !== null && fitAmount(pair[2]) !== null) {
      return [fitAmount(pair[1]), fitAmount(pair[2])];
    }
    const above = /^(?:over|above|more than)\s+(.+)$|^(.+?)\s*(?:\+|or more|and (?:above|up|over))$/i.exec(text);
    if (above && fitAmount(above[1] ?? above[2]) !== null) return [fitAmount(above[1] ?? above[2]), Infinity];
    const below = /^(?:under|below|less than|up to)\s+(.+)$/i.exec(text);
    if (below && fitAmount(below[1]) !== null) return [-Infinity, fitAmount(below[1])];
    return null;
  };

  // The degree a text names: its level, its title where it names one (written out or by its
  // abbreviation), the field a written-out title names, and whether it is still in progress; null
  // when it names none or several.
  const fitDegree = (value) => {
    const words = fitWords(value);
    if (!words.length) return null;
    const singular = ` ${words.map((word) => word.replace(/^(bachelor|master|associate|doctor)s$/, "$1")).join(" ")} `;
    const joined = ` ${words.join(" ")} `;
    const named = FIT_TITLES.filter(
      (entry) => singular.includes(` ${entry.title} `) || entry.short.includes(words[0]),
    );
    // "Bachelor of Science in Nursing" is that title, not also "Bachelor of Science".
    const titles = named.filter(
      (entry) => !named.some((other) => other !== entry && other.title.includes(entry.title)),
    );
    let level = null;
    let title = null;
    let field = null;
    if (titles.length === 1) {
      [{ title, level }] = titles;
      // The field a written-out title names after "in" ("Bachelor of Science in Biology").
      const plain = ` ${fitWords(String(value).replace(/\([^()]*\)/g, " ")).join(" ")} `.replace(
        /\b(bachelor|master|associate|doctor)s\b/g,
        "$1",
      );
      const at = plain.indexOf(` ${title} in `);
      if (at >= 0) field = plain.slice(at + title.length + 5).trim() || null;
    } else if (titles.length > 1) {
      return null;
    } else {
      const levels = FIT_LEVELS.filter((entry) => entry.words.some((word) => joined.includes(` ${word} `)));
      if (levels.length !== 1) return null;
      level = levels[0].level;
    }
    const ongoing = FIT_ONGOING.some((words) => joined.includes(` ${words} `));
    return { level, title, field, ongoing };
  };

  // A caption's pieces between its separators ("AZ" and "Arizona" of "AZ - Arizona", "+1" and "US"
  // of "+1 (US)", "Company Website" and "Careers page" of "Company Website / Careers page").
  const fitPieces = (value) =>
    String(value ?? "")
      .split(/\s*(?:[,;:()/|–—]|\s-\s|-\s)\s*/)
      .map(fitKey)
      .filter(Boolean);

  // Whether one piece of a caption of several is the answer or the same state or country.
  const fitPieceIs = (fact, shown) => {
    const pieces = fitPieces(shown);
    if (pieces.length < 2) return false;
    const wanted = fitKey(fact);
    const state = fitState(fact);
    const country = fitCountry(fact);
    return pieces.some(
      (piece) =>
        piece === wanted || (state && fitState(piece) === state) || (country !== null && fitCountry(piece) === country),
    );
  };

  // Whether a caption holds the answer, or a state's or country's name of several letters, or
  // another wording of several words of the answer's phrase, as whole words ("LinkedIn Jobs" for
  // "LinkedIn", "North Carolina Residents" for "NC", "Hollisford Careers Website" for "Company
  // Website": the employer's own site under its name). A bare
  // number, a code of two or three letters and a single short word ("US") are no phrase to find
  // inside another text.
  const fitHolds = (fact, shown) => {
    const phrases = [fitWords(fact).join(" ")];
    const state = fitState(fact);
    if (state) phrases.push(fitWords(FIT_STATES.find(([, code]) => code === state)[0]).join(" "));
    const country = fitCountry(fact);
    // A country by its names of several words ("United States", not "America" of "Latin America").
    if (country !== null) {
      phrases.push(...[...FIT_COUNTRIES[country]].map((name) => fitWords(name).join(" ")).filter((name) => name.includes(" ")));
    }
    const phrase = fitPhrase(fact);
    if (phrase !== null) {
      phrases.push(...EQUIVALENCES.phrases[phrase].map((name) => fitWords(name).join(" ")).filter((name) => name.includes(" ")));
    }
    const words = ` ${fitWords(shown).join(" ")} `;
    return phrases.some(
      (phrase) => phrase.length > 3 && !/^[\d ]+$/.test(phrase) && words.includes(` ${phrase} `),
    );
  };

  // How well an option's caption fits the answer: 4 the same text, 3 the same answer written
  // another way, 2 the answer's level or city without what the answer adds (a level-only degree
  // option, a city without its state), 1 a caption that starts with the answer or one of whose
  // pieces is it ("AZ - Arizona" for "Arizona" or "AZ"), ½ a caption that holds the answer as
  // whole words ("LinkedIn Jobs"), 0 another answer. A degree, month or place that the caption
  // names otherwise is another answer, whatever words the two share.
  const fitRank = (fact, caption, value) => {
    const wanted = fitKey(fact);
    if (!wanted) return 0;
    if (fitKey(caption) === wanted || (value != null && fitKey(value) === wanted)) return 4;
    const shown = String(caption ?? "").trim() ? caption : value;
    if (!fitKey(shown)) return 0;
    const yes = fitYesNo(fact);
    if (yes) return fitYesNo(shown) === yes ? 3 : 0;
    const month = fitMonth(fact);
    if (month && fitMonth(shown)) return fitMonth(shown) === month ? 3 : 0;
    const amount = fitAmount(fact);
    const range = amount === null ? null : fitRange(shown);
    if (range) return amount >= range[0] && amount <= range[1] ? 3 : 0;
    const country = fitCountry(fact);
    if (country !== null && fitCountry(shown) === country) return 3;
    const state = fitState(fact);
    if (state && fitState(shown) === state) return 3;
    const phrase = fitPhrase(fact);
    if (phrase !== null && fitPhrase(shown) === phrase) return 3;
    const degree = fitDegree(fact);
    const offered = degree ? fitDegree(shown) : null;
    if (degree && offered) {
      if (degree.level !== offered.level || degree.ongoing !== offered.ongoing) return 0;
      if (!offered.title) return degree.title ? 2 : 3;
      if (offered.title !== degree.title) return 0;
      // An option naming a field is the answer only when the answer names that field too.
      return !offered.field || ` ${fitWords(fact).join(" ")} `.includes(` ${offered.field} `) ? 3 : 0;
    }
    const place = fitPlace(fact);
    const there = place ? fitPlace(shown) : null;
    if (place && there && there.city === place.city && (place.pieces > 1 || there.pieces > 1)) {
      if (place.state && there.state && place.state !== there.state) return 0;
      if (place.country !== null && there.country !== null && place.country !== there.country) return 0;
      return place.state && there.state ? 3 : 2;
    }
    if (/\d/.test(fitDigits(fact)) && fitDigits(fact) === fitDigits(shown)) return 3;
    // A caption naming one answer two ways, the second in parentheses ("Go (Golang)", "Amazon Web
    // Services (AWS)"), is the answer written another way when both of its names are the answer.
    const twice = /^(.+?)\s*\(([^()]+)\)$/.exec(String(shown).trim());
    if (twice && fitRank(fact, twice[1], null) >= 3 && fitRank(fact, twice[2], null) >= 3) return 3;
    const head = fitHead(shown);
    if ((head.rest && head.head === wanted) || fitPieceIs(fact, shown)) return 1;
    return fitHolds(fact, shown) ? 0.5 : 0;
  };

  const optionParts = (option) =>
    option && typeof option === "object"
      ? { caption: option.label || option.text || "", value: option.value ?? null }
      : { caption: option, value: null };

  // The index of the one option the answer is, or -1: the options are captions or {label, value}.
  // An option of the same text as the answer ranks above every other, so when some are, they alone
  // decide, and the other readings are worked out for no option.
  const fitChoice = (fact, options) => {
    const list = Array.isArray(options) ? options : [...(options || [])];
    const wanted = fitKey(fact);
    if (!wanted) return -1;
    const same = [];
    list.forEach((option, index) => {
      const { caption, value } = optionParts(option);
      if (fitKey(caption) === wanted || (value != null && fitKey(value) === wanted)) same.push(index);
    });
    if (same.length) return same.length === 1 ? same[0] : -1;
    let best = 0;
    let hits = [];
    list.forEach((option, index) => {
      const { caption, value } = optionParts(option);
      const rank = fitRank(fact, caption, value);
      if (rank > best) {
        best = rank;
        hits = [index];
      } else if (rank === best && rank > 0) {
        hits.push(index);
      }
    });
    return hits.length === 1 ? hits[0] : -1;
  };

  // The index of the one option that is the answer itself or the same answer written another way
  // ("USA" for "United States", "Jan" for "01"), or -1: where a box takes the option it is given as a
  // new entry of its own (a token, a tag), an option that only starts with the answer or holds it
  // among other words ("Agile Project Management" for "Project Management") is another entry.
  const fitSameChoice = (fact, options) => {
    const list = Array.isArray(options) ? options : [...(options || [])];
    const at = fitChoice(fact, list);
    if (at < 0) return -1;
    const { caption, value } = optionParts(list[at]);
    return fitRank(fact, caption, value) >= 3 ? at : -1;
  };

  // Whether a shown text names the country of a caption, by its name, code or flag, whole or as one
  // of its pieces ("🇨🇦 +1" or "Phone country code: Canada +1" for "Canada (+1)").
  const sameCountry = (shown, caption) => {
    const country = fitCountry(caption);
    if (country === null) return false;
    return fitCountry(shown) === country || fitPieces(shown).some((piece) => fitCountry(piece) === country);
  };

  // Whether a shown text is the answer itself or the same answer written another way.
  const answerIsShown = (shown, fact) => fitRank(fact, shown, null) >= 3;

  // Whether a control that shows `shown` already holds the answer `fact`: a caption that only holds
  // the answer among other words is it only when no other option does, which one shown text
  // cannot tell.
  const answerShown = (shown, fact) => fitRank(fact, shown, null) >= 1;

  // The degree, month and place readings, for the rules that search or open a picker by them.
  const answerReading = (fact) => ({ degree: fitDegree(fact), month: fitMonth(fact), place: fitPlace(fact) });
