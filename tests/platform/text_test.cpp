// Tests of the ICU text services: regular expressions, grapheme clusters, trimming, case rules
// and localized comparison.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/regex.h"
#include "platform/text/text.h"
#include "support/test_support/case_name.h"

namespace tavix::text {
namespace {

struct SearchCase {
  const char* label;
  const char* pattern;
  RegexOptions options;
  const char* text;
  bool found;
};

class RegexSearchTest : public ::testing::TestWithParam<SearchCase> {};

// Tests that the ICU syntax and options keep the meaning the patterns are written for.
TEST_P(RegexSearchTest, FindsOrNot) {
  const SearchCase& c = GetParam();
  const Regex regex(c.pattern, c.options);
  ASSERT_TRUE(regex.isValid()) << regex.compileError();
  EXPECT_EQ(regex.search(c.text), c.found) << c.pattern << " in " << c.text;
  EXPECT_EQ(regex.search(SearchText(c.text)), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, RegexSearchTest,
    ::testing::Values(
        SearchCase{"case-insensitive option", R"(\bpython\b)", {.caseInsensitive = true}, "Senior PYTHON dev", true},
        SearchCase{"case-sensitive by default", R"(\bpython\b)", {}, "Senior PYTHON dev", false},
        SearchCase{"word boundary inside a word", R"(\bgo\b)", {}, "golang", false},
        SearchCase{"word boundary at punctuation", R"(\bgo\b)", {}, "use go, daily", true},
        SearchCase{"negative look-ahead refuses", R"(\bjava\b(?!script))", {.caseInsensitive = true},
                   "JavaScript only", false},
        SearchCase{"negative look-ahead allows", R"(\bjava\b(?!script))", {.caseInsensitive = true},
                   "Java, Kotlin", true},
        SearchCase{"inline group ignores case", R"((?i:\bapis?\b)|\bSDK\b)", {}, "Public APIs", true},
        SearchCase{"outside the inline group case counts", R"((?i:\bapis?\b)|\bSDK\b)", {}, "an sdk", false},
        SearchCase{"acronym in capitals outside the group", R"((?i:\bapis?\b)|\bSDK\b)", {}, "the SDK", true},
        SearchCase{"Unicode digit", R"(^\d$)", {}, "\xD9\xA3", true},
        SearchCase{"Unicode space", R"(a\sb)", {}, "a\xC2\xA0" "b", true},
        SearchCase{"code point escape", R"(\x{F0B7})", {}, "\xEF\x82\xB7 item", true},
        SearchCase{"dot stops at newline", R"(a.b)", {}, "a\nb", false},
        SearchCase{"dot matches newline on request", R"(a.b)", {.dotMatchesLineSeparators = true}, "a\nb", true},
        SearchCase{"anchors match lines on request", R"(^b$)", {.anchorsMatchLines = true}, "a\nb\nc", true},
        SearchCase{"anchors match text by default", R"(^b$)", {}, "a\nb\nc", false},
        SearchCase{"literal option", R"(a.b)", {.ignoreMetacharacters = true}, "axb a.b", true},
        SearchCase{"word boundary after a non-ASCII letter", R"(\bcafé\b)", {}, "un café noir", true}),
    testing::caseName<SearchCase>);

// Tests that a pattern that does not compile is reported and matches nothing.
TEST(Regex, InvalidPatternMatchesNothing) {
  const Regex regex("(unclosed", {});
  EXPECT_FALSE(regex.isValid());
  EXPECT_FALSE(regex.compileError().empty());
  EXPECT_FALSE(regex.search("(unclosed"));
  EXPECT_FALSE(regex.matchesWhole("(unclosed"));
  EXPECT_FALSE(regex.firstMatch("(unclosed").has_value());
  EXPECT_TRUE(regex.allMatches("(unclosed").empty());
  EXPECT_EQ(regex.replacingMatches("(unclosed", "x"), "(unclosed");
}

// Tests match texts, UTF-16 offsets and capture groups, including one that did not take part.
TEST(Regex, MatchesCarryUtf16OffsetsAndGroups) {
  const Regex regex(R"((\d+)-(x)?)");
  // "é" is one UTF-16 unit, the emoji two.
  const auto match = regex.firstMatch("\xC3\xA9\xF0\x9F\x98\x80 12-y");
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->text, "12-");
  EXPECT_EQ(match->start, 4);
  EXPECT_EQ(match->end, 7);
  ASSERT_EQ(match->groups.size(), 2u);
  EXPECT_EQ(match->groups[0], std::optional<std::string>("12"));
  EXPECT_EQ(match->groups[1], std::nullopt);
}

// Tests repeated matching, counting, whole matching and template replacement.
TEST(Regex, AllMatchesCountAndReplace) {
  const Regex regex(R"((\w+)@(\w+))");
  const auto matches = regex.allMatches("a@b, c@d; e@");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[1].text, "c@d");
  EXPECT_EQ(regex.numberOfMatches("a@b, c@d; e@"), 2u);
  EXPECT_EQ(regex.replacingMatches("a@b, c@d", "$2 at $1"), "b at a, d at c");
  EXPECT_TRUE(regex.matchesWhole("user@host"));
  EXPECT_FALSE(regex.matchesWhole("user@host!"));
  EXPECT_EQ(Regex("x*").numberOfMatches("ab"), 3u);  // empty matches at 0, 1 and 2
}

// Tests that one compiled expression can be used from many threads at once.
TEST(Regex, SharedAcrossThreads) {
  const Regex regex(R"(\b(?:kubernetes|k8s)\b)", {.caseInsensitive = true});
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&regex, &wrong, t] {
      for (int i = 0; i < 500; ++i) {
        const bool expected = (i + t) % 2 == 0;
        const std::string text = expected ? "runs on K8s clusters " + std::to_string(i) : "runs on k9s " + std::to_string(i);
        if (regex.search(text) != expected) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

struct GraphemeCase {
  const char* label;
  const char* text;
  std::size_t count;
  std::size_t prefixLength;
  const char* prefix;
};

class GraphemeTest : public ::testing::TestWithParam<GraphemeCase> {};

// Tests that counts and prefixes go by user-perceived characters, never cutting one.
TEST_P(GraphemeTest, CountsAndCutsClusters) {
  const GraphemeCase& c = GetParam();
  EXPECT_EQ(graphemeCount(c.text), c.count);
  EXPECT_EQ(graphemePrefix(c.text, c.prefixLength), c.prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Clusters, GraphemeTest,
    ::testing::Values(GraphemeCase{"ASCII", "abcdef", 6, 3, "abc"},
                      GraphemeCase{"empty", "", 0, 2, ""},
                      GraphemeCase{"prefix longer than text", "ab", 2, 5, "ab"},
                      GraphemeCase{"CR LF is one", "a\r\nb", 3, 2, "a\r\n"},
                      GraphemeCase{"combining accent", "e\xCC\x81" "a", 2, 1, "e\xCC\x81"},
                      GraphemeCase{"family emoji", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7x",
                                   2, 1, "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"},
                      GraphemeCase{"flag", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7!", 2, 1, "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"},
                      GraphemeCase{"zero prefix", "abc", 3, 0, ""}),
    testing::caseName<GraphemeCase>);

struct TrimCase {
  const char* label;
  const char* text;
  const char* trimmedAll;         // whitespace and newlines
  const char* trimmedWhitespace;  // whitespace only
  bool blank;
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

// Tests trimming by the Unicode white-space and newline classes, and the blank test built on it.
TEST_P(TrimTest, TrimsByUnicodeClasses) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(trimWhitespaceAndNewlines(c.text), c.trimmedAll);
  EXPECT_EQ(trimWhitespace(c.text), c.trimmedWhitespace);
  EXPECT_EQ(isBlank(c.text), c.blank);
  EXPECT_EQ(nilIfBlank(std::string_view(c.text)).has_value(), !c.blank);
  if (!c.blank) {
    EXPECT_EQ(*nilIfBlank(std::string_view(c.text)), c.text);  // untrimmed
  }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, TrimTest,
    ::testing::Values(TrimCase{"spaces around a letter", "  a  ", "a", "a", false},
                      TrimCase{"tabs and newlines", "\t\n a b \r\n", "a b", "\n a b \r\n", false},
                      TrimCase{"no-break and ideographic space", "\xC2\xA0x\xE3\x80\x80", "x", "x", false},
                      TrimCase{"line and paragraph separators", "\xE2\x80\xA8x\xE2\x80\xA9", "x",
                               "\xE2\x80\xA8x\xE2\x80\xA9", false},
                      TrimCase{"next line", "\xC2\x85x", "x", "\xC2\x85x", false},
                      TrimCase{"zero-width space is not white space", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx",
                               "\xE2\x80\x8Bx", false},
                      TrimCase{"only white space", " \t\n\xE2\x80\x83", "", "\n", true},
                      TrimCase{"empty", "", "", "", true}),
    testing::caseName<TrimCase>);

// Tests the helpers that read an optional text.
TEST(Text, NilIfBlankOfOptionalsAndTrimmedNonEmpty) {
  EXPECT_EQ(nilIfBlank(std::optional<std::string>()), std::nullopt);
  EXPECT_EQ(nilIfBlank(std::optional<std::string>(" \n")), std::nullopt);
  EXPECT_EQ(nilIfBlank(std::optional<std::string>(" a ")), std::optional<std::string>(" a "));
  EXPECT_EQ(trimmedNonEmpty("  a b \n"), std::optional<std::string>("a b"));
  EXPECT_EQ(trimmedNonEmpty(" \t"), std::nullopt);
}

// Tests locale-independent lowering (no Turkish dotless i) and full case folding.
TEST(Text, LoweringAndFoldingIgnoreTheLocale) {
  EXPECT_EQ(lowercased("HeLLo"), "hello");
  EXPECT_EQ(lowercased("\xC3\x80" "BC I"), "\xC3\xA0" "bc i");  // ÀBC I -> àbc i
  EXPECT_EQ(uppercased("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(foldCase("Stra\xC3\x9F" "e"), "strasse");
  EXPECT_TRUE(caseInsensitiveEquals("STRASSE", "stra\xC3\x9F" "e"));
  EXPECT_FALSE(caseInsensitiveEquals("resume", "r\xC3\xA9sum\xC3\xA9"));
  EXPECT_EQ(nfc("e\xCC\x81"), "\xC3\xA9");
}

// Tests collator comparison at secondary strength: case ignored, accents and the locale count.
TEST(Text, LocalizedCaseInsensitiveCompare) {
  EXPECT_EQ(localizedCaseInsensitiveCompare("Apple", "aPPLE", "en_US"), 0);
  EXPECT_LT(localizedCaseInsensitiveCompare("apple", "Banana", "en_US"), 0);
  EXPECT_GT(localizedCaseInsensitiveCompare("Zebra", "apple", "en_US"), 0);
  EXPECT_NE(localizedCaseInsensitiveCompare("resume", "r\xC3\xA9sum\xC3\xA9", "en_US"), 0);
  // Swedish sorts å after z; English sorts it with a.
  EXPECT_GT(localizedCaseInsensitiveCompare("\xC3\xA5", "z", "sv"), 0);
  EXPECT_LT(localizedCaseInsensitiveCompare("\xC3\xA5", "z", "en_US"), 0);
  EXPECT_EQ(localizedCaseInsensitiveCompare("Apple", "apple"), 0);  // the current locale
}

// Tests collator-based containment.
TEST(Text, LocalizedCaseInsensitiveContains) {
  EXPECT_TRUE(localizedCaseInsensitiveContains("Senior Software Engineer", "SOFTWARE", "en_US"));
  EXPECT_TRUE(localizedCaseInsensitiveContains("Senior Software Engineer", "engineer"));
  EXPECT_FALSE(localizedCaseInsensitiveContains("Senior Software Engineer", "hardware", "en_US"));
  EXPECT_FALSE(localizedCaseInsensitiveContains("R\xC3\xA9sum\xC3\xA9", "resume", "en_US"));
  EXPECT_FALSE(localizedCaseInsensitiveContains("anything", "", "en_US"));
  EXPECT_FALSE(localizedCaseInsensitiveContains("", "a", "en_US"));
}

}  // namespace
}  // namespace tavix::text
