#include "scripts/application_dom.h"

#include <array>
#include <string_view>

#include "scripts/script_literal.h"

namespace tavix::scripts {
namespace {

// The library's parts under dom/, one concern each, in the order they make one function: the
// opening declares `dom` and starts its function, the sections between define its private
// helpers, and the members part returns the public ones and closes the function.
constexpr std::array<std::string_view, 15> kLibrarySections = {
    "dom/site_kinds.js",      "dom/guarded_helpers.js",    "dom/tree_and_query.js", "dom/held_reads.js",
    "dom/text_and_labels.js", "dom/application_frames.js", "dom/requiredness.js",   "dom/control_shows.js",
    "dom/answer_matching.js", "dom/answer_fitting.js",     "dom/history_dates.js",  "dom/resume_uploads.js",
    "dom/workday.js",         "dom/pressing.js",           "dom/one_time_codes.js",
};

// The opening's last line starts the function and the first section follows on the next line;
// every later part follows the one before after a blank line.
std::string assembledLibrary() {
  std::string script = loadScriptLiteral("dom/opening.js");
  script += '\n';
  const char* separator = "";
  for (const auto section : kLibrarySections) {
    script += separator;
    script += section == "dom/answer_fitting.js"
                  ? replacingAll(loadScriptLiteral(section), "__ANSWER_EQUIVALENCES__", answerEquivalencesTable())
                  : loadScriptLiteral(section);
    separator = "\n\n";
  }
  script += "\n\n";
  script += loadScriptLiteral("dom/members.js");
  return script;
}

}  // namespace

const std::string& answerEquivalencesTable() {
  static const std::string table = loadScriptLiteral("answer_equivalences.json");
  return table;
}

const std::string& applicationDOMScript() {
  static const std::string script = assembledLibrary();
  return script;
}

const std::string& portalSearchGuardScript() {
  // No separator: the library ends in "})();" and the guard starts with its first declaration.
  static const std::string script = applicationDOMScript() + loadScriptLiteral("portal_search_guard.js");
  return script;
}

}  // namespace tavix::scripts
