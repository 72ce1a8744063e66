// The page scripts' lint rules (tools/lint-scripts runs ESLint with this file).
//
// A page script is not a module: the browser runs most of them as the body of an async function
// whose named arguments are free variables of the text, some as one expression, the user scripts
// as plain scripts. Each file is therefore linted as the body of an async function (the
// processor below wraps it on a line of its own and takes that line off every report again).
// What a file declares for the scripts it is joined with it names in an `exported` comment, what it
// takes from them and its arguments in a `global` comment (ESLint's own directives).
// The `dom` library's parts under dom/ are stretches of one function: they are linted joined, in
// the order application_dom.cpp lists them, and each report names the part and its line there.
const fs = require("node:fs");
const path = require("node:path");
const js = require("@eslint/js");
const globals = require("globals");

const scriptsFolder = __dirname;
const WRAPPER_START = "(async function pageScript() {\n";
const WRAPPER_END = "\n});\n";

// The library's parts in their order: the opening, the sections application_dom.cpp lists, the
// members. Reports about the list itself (a part on disk it does not name) come back as errors.
const libraryParts = () => {
  const builder = fs.readFileSync(path.join(scriptsFolder, "application_dom.cpp"), "utf8");
  const sections = [...builder.matchAll(/"(dom\/[a-z_]+\.js)"/g)].map((match) => match[1]);
  return ["dom/opening.js", ...sections, "dom/members.js"];
};

const isLibraryPart = (filename) => path.dirname(filename) === path.join(scriptsFolder, "dom");
const isLibraryOpening = (filename) => filename === path.join(scriptsFolder, "dom", "opening.js");

// Where each part of the joined library starts (0-based line of the joined text) and its name.
let libraryLayout = [];

const joinedLibrary = () => {
  const parts = libraryParts();
  libraryLayout = [];
  let text = "";
  parts.forEach((part, index) => {
    const body = fs.readFileSync(path.join(scriptsFolder, part), "utf8").replace(/\s+$/, "");
    // The same joints as application_dom.cpp: a line break after the opening, a blank line after
    // every other part.
    if (index === 1) text += "\n";
    else if (index > 1) text += "\n\n";
    libraryLayout.push({ part, line: text.split("\n").length - 1 });
    text += body;
  });
  return text;
};

const unlistedParts = () => {
  const listed = new Set(libraryParts());
  return fs
    .readdirSync(path.join(scriptsFolder, "dom"))
    .filter((name) => name.endsWith(".js"))
    .map((name) => `dom/${name}`)
    .filter((part) => !listed.has(part));
};

const pageScripts = {
  meta: { name: "tavix-page-scripts" },
  processors: {
    "page-script": {
      meta: { name: "page-script" },
      supportsAutofix: false,
      preprocess(text, filename) {
        if (isLibraryPart(filename) && !isLibraryOpening(filename)) return [];
        const body = isLibraryOpening(filename) ? joinedLibrary() : text;
        // Names the text declares for the scripts it is joined with (`/* exported a, b */`) are
        // read where it names them, on the same line, so that they count as used in the scope
        // they are declared in and a stale name is reported undefined.
        const used = body.replace(/\/\*\s*exported\s+([^*]*)\*\//g, (directive, names) =>
          `${directive} ;[${names.split(/[\s,]+/).filter(Boolean).join(", ")}];`);
        // A script that is one anonymous function expression (inserted where a value is wanted).
        const statement = /^(?:async\s+)?function\s*\(/.test(used) ? `(${used});` : used;
        return [{ text: WRAPPER_START + statement + WRAPPER_END, filename: "script.page-script" }];
      },
      postprocess(messages, filename) {
        const reports = messages.flat().map((message) => {
          const line = message.line - 1;
          if (!isLibraryOpening(filename)) return { ...message, line, endLine: message.endLine && message.endLine - 1 };
          const at = libraryLayout.filter((part) => part.line < line).pop() || libraryLayout[0];
          return { ...message, line: line - at.line, endLine: undefined, message: `${at.part}: ${message.message}` };
        });
        if (isLibraryOpening(filename)) {
          for (const part of unlistedParts()) {
            reports.push({
              ruleId: null,
              severity: 2,
              line: 1,
              column: 1,
              message: `${part} is not in the library's list in application_dom.cpp`,
            });
          }
        }
        return reports;
      },
    },
  },
};

// What the placeholders and the carried library declare, and the arguments the scripts are
// called with (free variables of their text; every script reads an optional one through typeof).
const carried = {
  dom: "readonly",
  isPortalSearchControl: "readonly",
  portalSearchScan: "readonly",
  isExpandedWorkdayChoice: "readonly",
  activeWorkdayChoiceRoot: "readonly",
  choiceIsActionable: "readonly",
  __APPLICATION_DOM__: "readonly",
  __DOM__: "readonly",
  __PORTAL_SEARCH_GUARD__: "readonly",
  __SCAN_FIELDS__: "readonly",
  __FRAME_NAVIGATION__: "readonly",
  __RESUME_UPLOAD__: "readonly",
  __WORKDAY_SECTION_MEMBERSHIP__: "readonly",
  __SOURCE_COUNTRY__: "readonly",
  __ANSWER_EQUIVALENCES__: "readonly",
  __WIDGET_HELPERS__: "readonly",
  __SMART_HISTORY_MONTH_FILL__: "readonly",
  __FILL_WRITES__: "readonly",
  __FILL_CHOICE_RULES__: "readonly",
  __FILL_CHOICES__: "readonly",
  __WORKDAY_SKILLS_FILL__: "readonly",
};

module.exports = [
  { files: ["**/*.js"], plugins: { tavix: pageScripts }, processor: "tavix/page-script" },
  {
    // The wrapped text of a script, as the processor hands it on.
    files: ["**/*.page-script"],
    languageOptions: {
      ecmaVersion: "latest",
      sourceType: "script",
      globals: { ...globals.browser, ...carried },
    },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      ...js.configs.recommended.rules,
      // `catch (_)` and `(_, index) =>` say the value is not wanted.
      "no-unused-vars": ["error", { args: "after-used", argsIgnorePattern: "^_", caughtErrors: "none" }],
      "no-var": "error",
      "prefer-const": "error",
      eqeqeq: ["error", "always", { null: "ignore" }],
      "no-implicit-globals": "error",
      "no-shadow-restricted-names": "error",
    },
  },
];
