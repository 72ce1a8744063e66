/*
 * Runs ICU regular expressions over UTF-8 text. The constructor compiles the pattern once; a
 * search then works on a UTF-16 form of the text with a matcher of its own, and matched or
 * replaced text is turned back into UTF-8. A pattern that did not compile leaves pattern_ null,
 * which the searches test before using it, answering with no match or the unchanged text.
 */
#include "platform/text/regex.h"

#include <unicode/parseerr.h>
#include <unicode/regex.h>
#include <unicode/uregex.h>

namespace tavix::text {
namespace {

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// ICU puts U+FFFD in place of ill-formed bytes, so such bytes do not survive the way back through
// toUtf8().
icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::uint32_t icuFlags(const RegexOptions& options) {
  std::uint32_t flags = 0;
  if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.allowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
  if (options.ignoreMetacharacters) flags |= UREGEX_LITERAL;
  if (options.dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
  if (options.anchorsMatchLines) flags |= UREGEX_MULTILINE;
  if (options.useUnixLineSeparators) flags |= UREGEX_UNIX_LINES;
  if (options.useUnicodeWordBoundaries) flags |= UREGEX_UWORD;
  return flags;
}

// One matcher per search: matchers hold state, the pattern does not.
std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern, const icu::UnicodeString& input) {
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to the input instead of copying it, so the string must outlive the matcher.
  // That is why callers keep the converted text in a named variable.
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
  if (U_FAILURE(status)) return nullptr;
  return matcher;
}

// Call only right after a successful find. Offsets count UTF-16 units: in "😀a" the letter has
// start 2 and end 3, although it begins at byte 4.
RegexMatch currentMatch(icu::RegexMatcher& matcher) {
  UErrorCode status = U_ZERO_ERROR;
  RegexMatch match;
  match.start = matcher.start(status);
  match.end = matcher.end(status);
  match.text = toUtf8(matcher.group(status));
  const std::int32_t groupCount = matcher.groupCount();
  match.groups.reserve(static_cast<std::size_t>(groupCount));
  // Group 0 is the whole match, already stored in text, so the captures begin at 1.
  for (std::int32_t group = 1; group <= groupCount; ++group) {
    UErrorCode groupStatus = U_ZERO_ERROR;
    // The start is -1 for a group that took no part: (a)|(b) on "b" gives an absent group 1 and
    // "b" for group 2. A group that matched nothing but took part gives an empty string.
    if (matcher.start(group, groupStatus) < 0 || U_FAILURE(groupStatus)) {
      match.groups.emplace_back(std::nullopt);
    } else {
      match.groups.emplace_back(toUtf8(matcher.group(group, groupStatus)));
    }
  }
  return match;
}

}  // namespace

SearchText::SearchText(std::string_view utf8) : text_(fromUtf8(utf8)) {}

Regex::Regex(std::string_view pattern, RegexOptions options) : source_(pattern) {
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(fromUtf8(pattern), icuFlags(options), parseError, status));
  if (U_FAILURE(status) || !compiled) {
    // Returning here leaves pattern_ null, which is what isValid() reports.
    error_ = std::string(u_errorName(status)) + " at offset " + std::to_string(parseError.offset);
    return;
  }
  pattern_ = std::move(compiled);
}

// The temporary SearchText lives until the call returns, long enough for the matcher that refers
// to it.
bool Regex::search(std::string_view text) const { return search(SearchText(text)); }

bool Regex::search(const SearchText& text) const {
  if (!pattern_) return false;
  const auto matcher = makeMatcher(*pattern_, text.utf16());
  if (!matcher) return false;
  UErrorCode status = U_ZERO_ERROR;
  const bool found = matcher->find(0, status);
  return U_SUCCESS(status) && found;
}

bool Regex::matchesWhole(std::string_view text) const {
  if (!pattern_) return false;
  const icu::UnicodeString input = fromUtf8(text);
  const auto matcher = makeMatcher(*pattern_, input);
  if (!matcher) return false;
  UErrorCode status = U_ZERO_ERROR;
  // The engine tries further alternatives until one spans the input: a|ab accepts "ab", though a
  // plain search would settle for "a".
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
  if (!pattern_) return std::nullopt;
  const icu::UnicodeString input = fromUtf8(text);
  const auto matcher = makeMatcher(*pattern_, input);
  if (!matcher) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  if (!matcher->find(0, status) || U_FAILURE(status)) return std::nullopt;
  return currentMatch(*matcher);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
  std::vector<RegexMatch> matches;
  if (!pattern_) return matches;
  const icu::UnicodeString input = fromUtf8(text);
  const auto matcher = makeMatcher(*pattern_, input);
  if (!matcher) return matches;
  // find() without a start index continues after the previous match and steps past empty ones.
  while (matcher->find()) matches.push_back(currentMatch(*matcher));
  return matches;
}

std::size_t Regex::numberOfMatches(std::string_view text) const {
  if (!pattern_) return 0;
  const icu::UnicodeString input = fromUtf8(text);
  const auto matcher = makeMatcher(*pattern_, input);
  if (!matcher) return 0;
  // Counts the same matches as allMatches() without building their texts. Empty matches count too:
  // a* on "ba" gives 3.
  std::size_t count = 0;
  while (matcher->find()) ++count;
  return count;
}

std::string Regex::replacingMatches(std::string_view text, std::string_view replacementTemplate) const {
  if (!pattern_) return std::string(text);
  const icu::UnicodeString input = fromUtf8(text);
  const auto matcher = makeMatcher(*pattern_, input);
  if (!matcher) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString replaced = matcher->replaceAll(fromUtf8(replacementTemplate), status);
  // A template naming a group the pattern lacks, such as $3 with two groups, fails at the first
  // match; the text then comes back whole, not partly replaced.
  if (U_FAILURE(status)) return std::string(text);
  return toUtf8(replaced);
}

}  // namespace tavix::text
