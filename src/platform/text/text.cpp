/*
 * Measures, trims, case-maps, normalizes and compares UTF-8 text with the help of ICU. Counting,
 * case mapping and NFC have a short path for pure ASCII; other text is converted to UTF-16 and
 * back, or walked in place. Trimming and the blank tests share trimBy(), and the locale-aware
 * functions share collatorFor(), falling back to folded case when it gives null. Break iterators
 * and collators belong to the calling thread, so the functions need no lock.
 */
#include "platform/text/text.h"

#include <map>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace tavix::text {
namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool isAscii(std::string_view text) {
  for (const char c : text) {
    // The cast matters where char is signed: byte 0xC3 would be negative there and pass as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Break iterators are not thread-safe and costly to make: one per thread, made on first use.
icu::BreakIterator* characterBreaks() {
  // Runs once per thread. A failure is kept as null and not tried again on that thread, so callers
  // must handle null.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return iterator.get();
}

// Calls `visit(byteOffset)` for each grapheme boundary after the start until it returns false.
template <class Visit>
void forEachGraphemeEnd(std::string_view text, Visit visit) {
  if (text.empty()) return;
  icu::BreakIterator* breaks = characterBreaks();
  UErrorCode status = U_ZERO_ERROR;
  // Opening the UTF-8 directly makes the iterator report byte offsets, which callers can pass
  // straight to substr().
  UText* utext = breaks ? utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status)
                        : nullptr;
  if (!breaks || U_FAILURE(status) || !utext) {
    // No break data: fall back to code points, which is what a cluster usually is.
    std::int32_t index = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (index < length) {
      UChar32 c;
      // Moves index forward even over ill-formed bytes, so the loop always ends.
      U8_NEXT(text.data(), index, length, c);
      if (!visit(static_cast<std::size_t>(index))) break;
    }
    if (utext) utext_close(utext);
    return;
  }
  breaks->setText(utext, status);
  breaks->first();
  // For "e", a combining acute accent and "x" (1 + 2 + 1 bytes) the ends visited are 3 and 4.
  for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
    if (!visit(static_cast<std::size_t>(end))) break;
  }
  // Leave the iterator on an empty text so it keeps no pointer into the caller's buffer.
  static const char kEmpty[] = "";
  UErrorCode resetStatus = U_ZERO_ERROR;
  UText* empty = utext_openUTF8(nullptr, kEmpty, 0, &resetStatus);
  breaks->setText(empty, resetStatus);
  // The iterator holds a shallow clone of its own, so both handles can be closed once it has been
  // moved to the empty text.
  utext_close(empty);
  utext_close(utext);
}

// Returns a view into the caller's buffer. For "  a " the first loop stops at start 2 and the
// second at end 3, leaving "a".
template <class Predicate>
std::string_view trimBy(std::string_view text, Predicate isTrimmed) {
  const char* data = text.data();
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = 0;
  while (start < length) {
    std::int32_t next = start;
    UChar32 c;
    U8_NEXT(data, next, length, c);
    // A negative c marks ill-formed bytes; they stop the trimming and are kept.
    if (c < 0 || !isTrimmed(static_cast<char32_t>(c))) break;
    start = next;
  }
  std::int32_t end = length;
  while (end > start) {
    std::int32_t previous = end;
    UChar32 c;
    // With start as the lower bound, the backward scan never enters the trimmed front, and a text
    // of only trimmed characters ends as an empty view.
    U8_PREV(data, start, previous, c);
    if (c < 0 || !isTrimmed(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// Collators are costly to make and not meant to be shared while being configured: one per thread
// and locale, set to secondary strength once.
icu::RuleBasedCollator* collatorFor(std::string_view localeId) {
  thread_local std::map<std::string, std::unique_ptr<icu::Collator>> collators;
  icu::Locale locale = localeId.empty() ? icu::Locale::getDefault()
                                        : icu::Locale::createCanonical(std::string(localeId).c_str());
  // A C/POSIX session maps to en_US_POSIX, whose collation orders by code point and makes case a
  // primary difference; such a session has chosen no language, so the root collation applies.
  if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
  // Keyed by the resolved locale, not the argument, so an empty id and the explicit id of the
  // default locale share a collator, and a changed default gets its own.
  const std::string key = locale.getName();
  auto found = collators.find(key);
  if (found == collators.end()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
    // A failure is not stored, so the next call tries again.
    if (U_FAILURE(status) || !made) return nullptr;
    // At this strength case is ignored but accents count: "a" equals "A" and differs from "á".
    made->setStrength(icu::Collator::SECONDARY);
    found = collators.emplace(key, std::move(made)).first;
  }
  return dynamic_cast<icu::RuleBasedCollator*>(found->second.get());
}

}  // namespace

// "a\r\nb" has 4 bytes and one CR LF pair, so the short path gives 3.
std::size_t graphemeCount(std::string_view text) {
  if (isAscii(text)) {
    // In ASCII only CR LF joins two characters into one cluster.
    std::size_t count = text.size();
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i - 1] == '\r' && text[i] == '\n') --count;
    }
    return count;
  }
  std::size_t count = 0;
  forEachGraphemeEnd(text, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
  if (count == 0) return {};
  std::size_t seen = 0;
  // Starts at the full length, so a text with fewer clusters than asked for is returned whole.
  std::size_t cut = text.size();
  forEachGraphemeEnd(text, [&](std::size_t end) {
    if (++seen == count) {
      cut = end;
      return false;
    }
    return true;
  });
  return std::string(text.substr(0, cut));
}

bool isWhitespace(char32_t codePoint) noexcept {
  if (codePoint < 0x80) return codePoint == 0x20 || codePoint == 0x09;
  // This category includes the no-break space U+00A0, but not line or paragraph separators.
  return u_charType(static_cast<UChar32>(codePoint)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t codePoint) noexcept {
  if (codePoint < 0x80) return codePoint == 0x20 || (codePoint >= 0x09 && codePoint <= 0x0D);
  // U+0085 (next line) has the category of a control character, so the category test below would
  // not find it.
  if (codePoint == 0x85) return true;
  const auto type = u_charType(static_cast<UChar32>(codePoint));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string trimWhitespace(std::string_view text) {
  return std::string(trimBy(text, [](char32_t c) { return isWhitespace(c); }));
}

std::string trimWhitespaceAndNewlines(std::string_view text) { return std::string(trimmedView(text)); }

// The view points into the given text and must not outlive it.
std::string_view trimmedView(std::string_view text) {
  return trimBy(text, [](char32_t c) { return isWhitespaceOrNewline(c); });
}

bool isBlank(std::string_view text) { return trimmedView(text).empty(); }

// Blankness is judged on the trimmed text but the original is returned: " a " keeps its spaces
// here, while trimmedNonEmpty() gives "a".
std::optional<std::string> nilIfBlank(std::string_view text) {
  if (isBlank(text)) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> nilIfBlank(const std::optional<std::string>& text) {
  if (!text || isBlank(*text)) return std::nullopt;
  return text;
}

std::optional<std::string> trimmedNonEmpty(std::string_view text) {
  const std::string_view trimmed = trimmedView(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string lowercased(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString value = fromUtf8(text);
  // The root locale keeps the result independent of the user's language; Turkish rules would lower
  // "I" to a dotless i.
  value.toLower(icu::Locale::getRoot());
  return toUtf8(value);
}

std::string uppercased(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  icu::UnicodeString value = fromUtf8(text);
  // The result may be longer than the input: "ß" becomes "SS".
  value.toUpper(icu::Locale::getRoot());
  return toUtf8(value);
}

std::string foldCase(std::string_view text) {
  if (isAscii(text)) return lowercased(text);  // default folding of ASCII is lowering
  icu::UnicodeString value = fromUtf8(text);
  // Folding goes further than lowering: "ß" becomes "ss", so "Straße" and "STRASSE" compare equal
  // in caseInsensitiveEquals().
  value.foldCase(U_FOLD_CASE_DEFAULT);
  return toUtf8(value);
}

// Nothing is normalized here: a precomposed "é" differs from "e" with a combining accent unless
// both went through nfc() first.
bool caseInsensitiveEquals(std::string_view a, std::string_view b) { return foldCase(a) == foldCase(b); }

std::string nfc(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  // If ICU fails, here or in the normalizing below, the text is returned as given.
  if (U_FAILURE(status) || !normalizer) return std::string(text);
  const icu::UnicodeString normalized = normalizer->normalize(fromUtf8(text), status);
  if (U_FAILURE(status)) return std::string(text);
  return toUtf8(normalized);
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b, std::string_view locale) {
  icu::RuleBasedCollator* collator = collatorFor(locale);
  if (!collator) {
    const std::string foldedA = foldCase(a);
    const std::string foldedB = foldCase(b);
    // Without a collator the order is that of the folded bytes, with no language rules.
    return foldedA < foldedB ? -1 : (foldedA == foldedB ? 0 : 1);
  }
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
      icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
  // ICU's results are already -1, 0 and 1, the same values the fallback returns.
  return static_cast<int>(result);
}

bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle, std::string_view locale) {
  // An empty needle is never contained; without this test the fallback's find() would report it at
  // position 0.
  if (needle.empty() || haystack.empty()) return false;
  icu::RuleBasedCollator* collator = collatorFor(locale);
  if (!collator) return foldCase(haystack).find(foldCase(needle)) != std::string::npos;
  UErrorCode status = U_ZERO_ERROR;
  // The search compares with the collator's strength, so "RÉSUMÉ" contains "résumé" but not
  // "resume".
  icu::StringSearch search(fromUtf8(needle), fromUtf8(haystack), collator, nullptr, status);
  if (U_FAILURE(status)) return false;
  const std::int32_t position = search.first(status);
  return U_SUCCESS(status) && position != USEARCH_DONE;
}

}  // namespace tavix::text
