// String rules of the Swift/Foundation string model, on ICU, for UTF-8 texts:
//  - user-perceived characters are grapheme clusters (`String.count`, `prefix(n)`);
//  - trimming uses the Unicode classes of CharacterSet.whitespaces / .whitespacesAndNewlines;
//  - lowering is locale-independent (`lowercased()`), case folding is Unicode's default folding;
//  - localized comparison and containment follow the user's locale through an ICU collator at
//    secondary strength (case ignored, accents not).
// Every function is safe to call from any thread. Ill-formed UTF-8 is read with U+FFFD in place of
// each bad sequence wherever a text is converted, and is never whitespace.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavix::text {

// ---- Grapheme clusters ----
[[nodiscard]] std::size_t graphemeCount(std::string_view text);
// The first `count` grapheme clusters (the whole text when it has fewer); never cuts a cluster.
[[nodiscard]] std::string graphemePrefix(std::string_view text, std::size_t count);

// ---- White space ----
// CharacterSet.whitespaces: general category Zs and U+0009.
[[nodiscard]] bool isWhitespace(char32_t codePoint) noexcept;
// CharacterSet.whitespacesAndNewlines: Zs, Zl, Zp, U+0009–U+000D and U+0085.
[[nodiscard]] bool isWhitespaceOrNewline(char32_t codePoint) noexcept;

[[nodiscard]] std::string trimWhitespace(std::string_view text);
[[nodiscard]] std::string trimWhitespaceAndNewlines(std::string_view text);
[[nodiscard]] std::string_view trimmedView(std::string_view text);  // whitespace and newlines

// True when nothing but white space and newlines is left after trimming (also for "").
[[nodiscard]] bool isBlank(std::string_view text);
// The text itself, untrimmed, or absent when it is blank.
[[nodiscard]] std::optional<std::string> nilIfBlank(std::string_view text);
[[nodiscard]] std::optional<std::string> nilIfBlank(const std::optional<std::string>& text);
[[nodiscard]] inline std::optional<std::string> nilIfBlank(const char* text) { return nilIfBlank(std::string_view(text)); }
// The trimmed text, or absent when that is empty.
[[nodiscard]] std::optional<std::string> trimmedNonEmpty(std::string_view text);

// ---- Case ----
// Locale-independent lower and upper case (Swift's lowercased()/uppercased()).
[[nodiscard]] std::string lowercased(std::string_view text);
[[nodiscard]] std::string uppercased(std::string_view text);
// Unicode default case folding, for case-insensitive equality and keys.
[[nodiscard]] std::string foldCase(std::string_view text);
[[nodiscard]] bool caseInsensitiveEquals(std::string_view a, std::string_view b);

// ---- Normalisation ----
[[nodiscard]] std::string nfc(std::string_view text);

// ---- Localized, case-insensitive ----
// `locale` is an ICU locale id ("en_US", "tr"); empty means the user's current locale.
// Negative, zero or positive as `a` sorts before, equal to or after `b`.
[[nodiscard]] int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b,
                                                  std::string_view locale = {});
// True when `needle` occurs in `haystack` under the same rules; an empty needle is never contained.
[[nodiscard]] bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle,
                                                    std::string_view locale = {});

}  // namespace tavix::text
