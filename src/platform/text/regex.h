// Regular expressions with the ICU engine, the engine behind NSRegularExpression, so that patterns
// keep their meaning: `(?i:…)` groups, look-ahead, `\b`, `\x{F0B7}`, Unicode `\d` and `\s`.
//
// A `Regex` is compiled once and then used from any thread: the compiled pattern is immutable and
// shared (copies are cheap), and every search makes its own matcher. A pattern that fails to compile
// gives a `Regex` that matches nothing (`isValid()` is false and `compileError()` says why).
// Texts are UTF-8; match offsets are UTF-16 code-unit offsets, as NSRange gives them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace tavix::text {

// The options of NSRegularExpression, each mapped to its ICU flag.
struct RegexOptions {
  bool caseInsensitive = false;             // UREGEX_CASE_INSENSITIVE
  bool allowCommentsAndWhitespace = false;  // UREGEX_COMMENTS
  bool ignoreMetacharacters = false;        // UREGEX_LITERAL
  bool dotMatchesLineSeparators = false;    // UREGEX_DOTALL
  bool anchorsMatchLines = false;           // UREGEX_MULTILINE
  bool useUnixLineSeparators = false;       // UREGEX_UNIX_LINES
  bool useUnicodeWordBoundaries = false;    // UREGEX_UWORD (off by default: `\b` as NSRegularExpression)
};

struct RegexMatch {
  std::string text;        // the whole match, UTF-8
  std::int32_t start = 0;  // UTF-16 offsets into the searched text
  std::int32_t end = 0;
  // Capture groups 1…n; absent for a group that took no part in the match.
  std::vector<std::optional<std::string>> groups;
};

// A text converted once to ICU's UTF-16 form, for searching it with many expressions.
class SearchText {
 public:
  explicit SearchText(std::string_view utf8);
  [[nodiscard]] const icu::UnicodeString& utf16() const noexcept { return text_; }

 private:
  icu::UnicodeString text_;
};

class Regex {
 public:
  explicit Regex(std::string_view pattern, RegexOptions options = {});

  [[nodiscard]] bool isValid() const noexcept { return pattern_ != nullptr; }
  [[nodiscard]] const std::string& compileError() const noexcept { return error_; }
  [[nodiscard]] const std::string& pattern() const noexcept { return source_; }

  // True when the expression matches anywhere in the text (NSRegularExpression's firstMatch != nil).
  [[nodiscard]] bool search(std::string_view text) const;
  [[nodiscard]] bool search(const SearchText& text) const;
  // True when the expression matches the whole text.
  [[nodiscard]] bool matchesWhole(std::string_view text) const;

  [[nodiscard]] std::optional<RegexMatch> firstMatch(std::string_view text) const;
  [[nodiscard]] std::vector<RegexMatch> allMatches(std::string_view text) const;
  [[nodiscard]] std::size_t numberOfMatches(std::string_view text) const;

  // Replaces every match by the template, in NSRegularExpression's template syntax ($0…$9 for
  // groups, backslash to escape). An invalid expression returns the text unchanged.
  [[nodiscard]] std::string replacingMatches(std::string_view text, std::string_view replacementTemplate) const;

 private:
  std::string source_;
  std::string error_;
  std::shared_ptr<const icu::RegexPattern> pattern_;
};

}  // namespace tavix::text
