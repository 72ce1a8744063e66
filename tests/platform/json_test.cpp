// Tests of the strict JSON layer: readers, key paths, writers and the Foundation byte form.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/foundation_writer.h"
#include "platform/json/json.h"
#include "support/test_support/case_name.h"
#include "support/test_support/decoding_outcome.h"

namespace tavix::json {
namespace {

using Kind = DecodingError::Kind;

// A small record with a nested record, a list of records and every member kind.
struct Tag {
  // The one required key of a Tag: "primary":{} fails with keyNotFound at "primary.name", while a
  // missing or null weight reads as an empty optional.
  std::string name;
  std::optional<std::int64_t> weight;

  // Written once for both object flavours, Json and FastObject, so the two fromJson overloads ask
  // for the same keys in the same order and report the same first error.
  template <class Object>
  static Tag read(const Object& value) {
    // Elements of a braced initialiser are evaluated left to right, so name is read before weight.
    // With {"weight":"heavy"} the error is therefore the missing name, not the weight's type.
    return Tag{required<std::string>(value, "name"), optional<std::int64_t>(value, "weight")};
  }
  static Tag fromJson(const Json& value) { return read(value); }
  // Having this overload beside the Json one is what lets a record be read straight from
  // simdjson's document; Legacy further down lacks it and fails the FastDecodableRecord check.
  static Tag fromJson(const FastObject& value) { return read(value); }
  [[nodiscard]] Json toJson() const {
    Json object = Json::object();
    put(object, "name", name);
    // put writes no key for an empty optional, so a Tag without a weight becomes {"name":…} rather
    // than gaining a null member.
    put(object, "weight", weight);
    return object;
  }
  bool operator==(const Tag&) const = default;
};

// The record behind the document cases, with required and optional scalars, a list of strings, a
// nested Tag and a list of Tags. Its reader, its writer and its defaulted comparison have to cover
// the same members, or the round-trip test below stops holding.
struct Posting {
  std::string title;
  std::optional<std::int64_t> score;
  std::optional<double> years;
  // The default serves postings built in code. A document must state the key, since read asks for
  // it with required, and neither 1 nor "true" counts as a Boolean.
  bool remote = false;
  // Absent and empty are different states here: an empty optional leaves the key out when written,
  // while an empty vector is written as "skills":[].
  std::optional<std::vector<std::string>> skills;
  Tag primary;
  std::optional<std::vector<Tag>> tags;

  template <class Object>
  static Posting read(const Object& value) {
    // The order of these statements decides which error is reported when several members are bad.
    // For {"remote":"no","primary":{"name":"x"}} both title and remote are wrong, and the expected
    // error is keyNotFound at "title" because title is read first. Moving a line changes that
    // result.
    Posting posting;
    posting.title = required<std::string>(value, "title");
    posting.score = optional<std::int64_t>(value, "score");
    posting.years = optional<double>(value, "years");
    posting.remote = required<bool>(value, "remote");
    posting.skills = optional<std::vector<std::string>>(value, "skills");
    posting.primary = required<Tag>(value, "primary");
    posting.tags = optional<std::vector<Tag>>(value, "tags");
    return posting;
  }
  static Posting fromJson(const Json& value) { return read(value); }
  static Posting fromJson(const FastObject& value) { return read(value); }
  [[nodiscard]] Json toJson() const {
    Json object = Json::object();
    put(object, "title", title);
    put(object, "score", score);
    put(object, "years", years);
    put(object, "remote", remote);
    put(object, "skills", skills);
    put(object, "primary", primary);
    put(object, "tags", tags);
    return object;
  }
  // Compares member by member, years included, as an exact double. The round-trip test uses 4.5,
  // which binary represents exactly.
  bool operator==(const Posting&) const = default;
};

// One document and what reading it as a Posting must give.
struct DocumentCase {
  // Shown in the failure trace, so a failing document can be found in the table by this text.
  const char* label;
  const char* document;
  std::optional<Kind> error;  // none: decodes
  const char* path;           // the error's key path
};

// Adds no state of its own; it ties the DocumentCase parameter to the test body below.
class PostingDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

// Tests that each document decodes, or fails with the right kind at the right key path, and that
// simdjson's document (decodeText's way for records with a FastObject reader) gives exactly what the
// parsed value gives.
TEST_P(PostingDocumentTest, DecodesOrFailsAtThePath) {
  const DocumentCase& c = GetParam();
  SCOPED_TRACE(c.label);
  // Runs before the branch on the expected result, so documents that decode and documents that
  // fail both go through the comparison of the two reading routes.
  EXPECT_EQ(testing::decodingOutcome([&] { return decodeText<Posting>(c.document); }),
            testing::decodingOutcome([&] { return decode<Posting>(parse(c.document)); }));
  // For a good document no expected record is spelled out: the check is that decoding does not
  // throw, together with the agreement of both routes above.
  if (!c.error) {
    EXPECT_NO_THROW((void)decodeText<Posting>(c.document));
    return;
  }
  try {
    (void)decodeText<Posting>(c.document);
    // ADD_FAILURE records the failure without throwing, so it cannot be mistaken for the
    // DecodingError that the handler below waits for.
    ADD_FAILURE() << "decoded, but expected " << DecodingError::kindName(*c.error);
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), *c.error) << error.what();
    // An empty path means that the failure lies at the document itself, as for a top-level list or
    // for text that is not JSON.
    EXPECT_EQ(error.pathString(), c.path) << error.what();
  }
}

// The table fixes how the kinds differ: a missing required key is keyNotFound, a null one
// valueNotFound, a wrong type typeMismatch, and a number that does not fit an integer, such as
// 7.5, dataCorrupted. Paths join keys with dots and count list elements from zero, so a bad weight
// in the second tag is "tags[1].weight".
INSTANTIATE_TEST_SUITE_P(
    Documents, PostingDocumentTest,
    ::testing::Values(
        DocumentCase{"minimal", R"({"title":"A","remote":false,"primary":{"name":"x"}})", std::nullopt, ""},
        DocumentCase{"unknown keys ignored",
                     R"({"title":"A","remote":true,"primary":{"name":"x","extra":[1]},"other":{"deep":null}})",
                     std::nullopt, ""},
        DocumentCase{"optionals null", R"({"title":"A","remote":true,"primary":{"name":"x","weight":null},
                     "score":null,"years":null,"skills":null,"tags":null})",
                     std::nullopt, ""},
        DocumentCase{"integer as 7.0", R"({"title":"A","remote":true,"primary":{"name":"x"},"score":7.0})",
                     std::nullopt, ""},
        DocumentCase{"number as integer", R"({"title":"A","remote":true,"primary":{"name":"x"},"years":5})",
                     std::nullopt, ""},
        DocumentCase{"required missing", R"({"remote":true,"primary":{"name":"x"}})", Kind::keyNotFound, "title"},
        DocumentCase{"required null", R"({"title":null,"remote":true,"primary":{"name":"x"}})",
                     Kind::valueNotFound, "title"},
        DocumentCase{"string as number", R"({"title":5,"remote":true,"primary":{"name":"x"}})",
                     Kind::typeMismatch, "title"},
        DocumentCase{"Boolean as number 1", R"({"title":"A","remote":1,"primary":{"name":"x"}})",
                     Kind::typeMismatch, "remote"},
        DocumentCase{"Boolean as string", R"({"title":"A","remote":"true","primary":{"name":"x"}})",
                     Kind::typeMismatch, "remote"},
        DocumentCase{"optional integer as string", R"({"title":"A","remote":true,"primary":{"name":"x"},"score":"7"})",
                     Kind::typeMismatch, "score"},
        DocumentCase{"optional integer 7.5", R"({"title":"A","remote":true,"primary":{"name":"x"},"score":7.5})",
                     Kind::dataCorrupted, "score"},
        DocumentCase{"integer as Boolean", R"({"title":"A","remote":true,"primary":{"name":"x"},"score":true})",
                     Kind::typeMismatch, "score"},
        DocumentCase{"number as string", R"({"title":"A","remote":true,"primary":{"name":"x"},"years":"5"})",
                     Kind::typeMismatch, "years"},
        DocumentCase{"list with a number", R"({"title":"A","remote":true,"primary":{"name":"x"},"skills":["a",2]})",
                     Kind::typeMismatch, "skills[1]"},
        DocumentCase{"list with a null", R"({"title":"A","remote":true,"primary":{"name":"x"},"skills":["a",null]})",
                     Kind::valueNotFound, "skills[1]"},
        DocumentCase{"list as string", R"({"title":"A","remote":true,"primary":{"name":"x"},"skills":"a"})",
                     Kind::typeMismatch, "skills"},
        DocumentCase{"nested missing", R"({"title":"A","remote":true,"primary":{}})", Kind::keyNotFound,
                     "primary.name"},
        DocumentCase{"nested as list", R"({"title":"A","remote":true,"primary":[]})", Kind::typeMismatch, "primary"},
        DocumentCase{"nested list bad element",
                     R"({"title":"A","remote":true,"primary":{"name":"x"},"tags":[{"name":"a"},{"name":"b","weight":"heavy"}]})",
                     Kind::typeMismatch, "tags[1].weight"},
        DocumentCase{"first failing key in reading order",
                     R"({"remote":"no","primary":{"name":"x"}})", Kind::keyNotFound, "title"},
        DocumentCase{"top level not an object", R"(["title"])", Kind::typeMismatch, ""},
        DocumentCase{"not JSON", R"({"title":)", Kind::dataCorrupted, ""}),
    testing::caseName<DocumentCase>);

// One scalar reader applied to {"v": …}: the value it gives (as JSON) or the error kind.
struct ReaderCase {
  const char* label;
  // Wrapping the reader in std::function hides the type it reads, so readers of integers, lists
  // and maps fit into one table.
  std::function<Json(const Json&)> read;
  const char* document;
  const char* expected;  // JSON text of the value read; unused when an error is expected
  std::optional<Kind> error;
};

// Reads "v" as T and encodes the result back to Json, which gives results of different types one
// form to compare. For {"v":1e3} and a 64-bit integer, the reader yields 1000, and that is
// compared with the parsed text "1000".
template <class T>
std::function<Json(const Json&)> reads() {
  return [](const Json& object) { return encode(required<T>(object, "v")); };
}
// Same round through T, but an empty optional encodes as null. That is why both {} and {"v":null}
// expect "null", while a present value of the wrong type still has to throw.
template <class T>
std::function<Json(const Json&)> readsOptional() {
  return [](const Json& object) { return encode(optional<T>(object, "v")); };
}

class ReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// Tests the type rules of each reader on good and bad values.
TEST_P(ReaderTest, ReadsOrRefuses) {
  const ReaderCase& c = GetParam();
  SCOPED_TRACE(c.label);
  // Parsed outside the try block on purpose of the checks below: text that is not JSON would fail
  // the test as an uncaught error instead of passing as the reader's refusal.
  const Json document = parse(c.document);
  if (!c.error) {
    EXPECT_EQ(c.read(document), parse(c.expected));
    return;
  }
  try {
    // The value is kept so that the failure message can show what was read where an error was
    // expected.
    const Json value = c.read(document);
    ADD_FAILURE() << "read " << value.dump() << ", expected " << DecodingError::kindName(*c.error);
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), *c.error) << error.what();
  }
}

// Integers are judged by value, not by spelling: 7.0 and 1e3 are whole and are read, 7.5 is not.
// The range ends at 9223372036854775807 for 64 bits, so one more is dataCorrupted, as is 1e19;
// 3000000000 fails for 32 bits, whose largest value is 2147483647. Booleans do not pass as
// numbers, nor numbers as Booleans.
INSTANTIATE_TEST_SUITE_P(
    Readers, ReaderTest,
    ::testing::Values(
        ReaderCase{"integer 7", reads<std::int64_t>(), R"({"v":7})", "7", std::nullopt},
        ReaderCase{"negative integer", reads<std::int64_t>(), R"({"v":-7})", "-7", std::nullopt},
        ReaderCase{"integer 7.0", reads<std::int64_t>(), R"({"v":7.0})", "7", std::nullopt},
        ReaderCase{"integer 1e3", reads<std::int64_t>(), R"({"v":1e3})", "1000", std::nullopt},
        ReaderCase{"integer max", reads<std::int64_t>(), R"({"v":9223372036854775807})", "9223372036854775807",
                   std::nullopt},
        ReaderCase{"integer 7.5", reads<std::int64_t>(), R"({"v":7.5})", "", Kind::dataCorrupted},
        ReaderCase{"integer above max", reads<std::int64_t>(), R"({"v":9223372036854775808})", "",
                   Kind::dataCorrupted},
        ReaderCase{"integer 1e19", reads<std::int64_t>(), R"({"v":1e19})", "", Kind::dataCorrupted},
        ReaderCase{"int32 out of range", reads<std::int32_t>(), R"({"v":3000000000})", "", Kind::dataCorrupted},
        ReaderCase{"integer string", reads<std::int64_t>(), R"({"v":"7"})", "", Kind::typeMismatch},
        ReaderCase{"integer false", reads<std::int64_t>(), R"({"v":false})", "", Kind::typeMismatch},
        ReaderCase{"integer null", reads<std::int64_t>(), R"({"v":null})", "", Kind::valueNotFound},
        ReaderCase{"integer missing", reads<std::int64_t>(), R"({})", "", Kind::keyNotFound},
        ReaderCase{"number integer", reads<double>(), R"({"v":5})", "5.0", std::nullopt},
        ReaderCase{"number float", reads<double>(), R"({"v":4.5})", "4.5", std::nullopt},
        ReaderCase{"number Boolean", reads<double>(), R"({"v":true})", "", Kind::typeMismatch},
        ReaderCase{"number string", reads<double>(), R"({"v":"4.5"})", "", Kind::typeMismatch},
        ReaderCase{"Boolean true", reads<bool>(), R"({"v":true})", "true", std::nullopt},
        ReaderCase{"Boolean 0", reads<bool>(), R"({"v":0})", "", Kind::typeMismatch},
        ReaderCase{"Boolean string", reads<bool>(), R"({"v":"false"})", "", Kind::typeMismatch},
        ReaderCase{"string", reads<std::string>(), R"({"v":"a\/b"})", R"("a/b")", std::nullopt},
        ReaderCase{"string empty", reads<std::string>(), R"({"v":""})", R"("")", std::nullopt},
        ReaderCase{"string object", reads<std::string>(), R"({"v":{}})", "", Kind::typeMismatch},
        ReaderCase{"list empty", reads<std::vector<std::string>>(), R"({"v":[]})", "[]", std::nullopt},
        ReaderCase{"list of lists", reads<std::vector<std::vector<std::int64_t>>>(), R"({"v":[[1],[2.0,3]]})",
                   "[[1],[2,3]]", std::nullopt},
        ReaderCase{"map", reads<std::map<std::string, std::int64_t>>(), R"({"v":{"b":2,"a":1}})",
                   R"({"a":1,"b":2})", std::nullopt},
        ReaderCase{"map bad member", reads<std::map<std::string, std::int64_t>>(), R"({"v":{"a":"1"}})", "",
                   Kind::typeMismatch},
        ReaderCase{"optional missing", readsOptional<std::string>(), R"({})", "null", std::nullopt},
        ReaderCase{"optional null", readsOptional<std::string>(), R"({"v":null})", "null", std::nullopt},
        ReaderCase{"optional wrong type", readsOptional<std::string>(), R"({"v":1})", "", Kind::typeMismatch},
        ReaderCase{"optional 7.0", readsOptional<std::int64_t>(), R"({"v":7.0})", "7", std::nullopt},
        ReaderCase{"optional list with a bad element", readsOptional<std::vector<bool>>(), R"({"v":[true,1]})", "",
                   Kind::typeMismatch},
        ReaderCase{"any value", reads<Json>(), R"({"v":{"x":[1,null]}})", R"({"x":[1,null]})", std::nullopt},
        ReaderCase{"any value null", reads<Json>(), R"({"v":null})", "", Kind::valueNotFound}),
    testing::caseName<ReaderCase>);

// `open` `depth` times, then `inner`, then `close` `depth` times.
std::string nested(std::string_view open, std::string_view close, std::size_t depth, std::string_view inner = "") {
  // For example, open "[" and close "]" with depth 2 give "[[]]", and open {"a": with close } at
  // depth 2 and inner 1 gives {"a":{"a":1}}. Depth 0 leaves just the inner text.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  // The closing piece is repeated as it stands, so one with several brackets must already be in
  // mirrored order, such as }] for an opening [{.
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// Text that the parser must refuse, whatever the reason, with a DecodingError and nothing else.
struct RefusedTextCase {
  const char* label;
  // A std::string rather than a const char*, because several cases hold NUL bytes and a C string
  // would end at the first one.
  std::string text;
};

class RefusedTextTest : public ::testing::TestWithParam<RefusedTextCase> {};

// Tests that every refusal is a DecodingError of kind dataCorrupted, for both object flavours.
TEST_P(RefusedTextTest, FailsAsCorruptData) {
  const RefusedTextCase& c = GetParam();
  // Takes the parser as a generic parameter, since the two lambdas passed below have different
  // types and return different object flavours.
  const auto expectRefused = [&](const auto& parser) {
    try {
      (void)parser(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const DecodingError& error) {
      // The text is refused before any record is read, so there is one kind to expect here,
      // whether the cause is a number, a NUL byte or the nesting.
      EXPECT_EQ(error.kind(), Kind::dataCorrupted) << error.what();
    } catch (const std::exception& error) {
      // Separate from the handler above so that an exception type other than DecodingError is
      // reported as a broken promise, with its message, rather than as a plain uncaught error.
      ADD_FAILURE() << "another error escaped: " << error.what();
    }
  };
  expectRefused([](std::string_view text) { return parse(text); });
  expectRefused([](std::string_view text) { return parseOrdered(text); });
}

using namespace std::string_literals;

// The s suffix on the NUL cases keeps the whole literal, including what follows the NUL; without
// it "[1]\0garbage" would shrink to the valid text [1]. In the mixed case one repetition opens two
// levels, a list and an object, so half the limit plus one repetitions go past it: a limit of 10
// would give 6 repetitions and 12 levels.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedTextTest,
    ::testing::Values(
        RefusedTextCase{"number beyond double range", "6e332"},
        RefusedTextCase{"number beyond range in a member", R"({"code":"account_locked","retry_after":1e400})"},
        RefusedTextCase{"negative number beyond range", "[-1e400]"},
        RefusedTextCase{"NUL after the value", "[1]\0garbage"s},
        RefusedTextCase{"NUL alone after the value", "{\"a\":1}\0"s},
        RefusedTextCase{"NUL before the value", "\0[1]"s},
        RefusedTextCase{"NUL inside a string", "[\"a\0b\"]"s},
        RefusedTextCase{"lists 100000 deep", nested("[", "]", 100000)},
        RefusedTextCase{"objects 100000 deep", nested("{\"a\":", "}", 100000, "1")},
        RefusedTextCase{"one level beyond the limit", nested("[", "]", kMaxNestingDepth + 1)},
        RefusedTextCase{"mixed nesting beyond the limit", nested("[{\"k\":", "}]", kMaxNestingDepth / 2 + 1, "1")}),
    testing::caseName<RefusedTextCase>);

// Tests that nesting up to the limit is read, and that numbers near the edges of the double
// range are kept.
TEST(JsonParse, AcceptsNestingUpToTheLimitAndExtremeNumbers) {
  const Json deepest = parse(nested("[", "]", kMaxNestingDepth));
  std::size_t depth = 0;
  // Walks down through the first elements and counts a list before testing whether it is empty, so
  // the innermost [] is included: "[[]]" counts 2. The break is needed because an empty list has
  // no front element to step to.
  for (const Json* value = &deepest; value->is_array(); value = &value->front()) {
    ++depth;
    if (value->empty()) break;
  }
  EXPECT_EQ(depth, kMaxNestingDepth);
  // This is the largest finite double, so it must be read exactly, while 6e332 in the refused
  // texts is out of range.
  EXPECT_EQ(parse("[1.7976931348623157e308]")[0].get<double>(), std::numeric_limits<double>::max());
  // A number too small for a double is accepted and becomes zero, unlike one too large. The
  // comparison holds for negative zero as well, since -0.0 equals 0.0.
  EXPECT_EQ(parse("-1e-400").get<double>(), 0.0);
}

// A record read from a parsed value only: inside a record read from a FastDocument it is read from
// the parsed form of its value.
struct Legacy {
  std::string name;
  // The sole overload takes a parsed Json value, which keeps this type outside FastDecodableRecord
  // and makes it the test's example of the fallback.
  static Legacy fromJson(const Json& value) { return Legacy{required<std::string>(value, "name")}; }
  [[nodiscard]] Json toJson() const { return Json{{"name", name}}; }
};

// Puts a member that needs the parsed form next to a map of records that can be read directly, so
// a single Holder exercises both ways of reading.
struct Holder {
  Legacy legacy;
  std::map<std::string, Tag> tags;

  template <class Object>
  static Holder read(const Object& value) {
    // legacy is read before tags, as the braces fix the order, so an error in legacy is reported
    // ahead of one in tags.
    return Holder{required<Legacy>(value, "legacy"), required<std::map<std::string, Tag>>(value, "tags")};
  }
  static Holder fromJson(const Json& value) { return read(value); }
  static Holder fromJson(const FastObject& value) { return read(value); }
  [[nodiscard]] Json toJson() const {
    Json object = Json::object();
    put(object, "legacy", legacy);
    put(object, "tags", tags);
    return object;
  }
};

// Guards the premise of the next test: if Legacy gained a FastObject reader, or Holder lost its
// own, the comparisons could still pass without covering the fallback.
static_assert(FastDecodableRecord<Holder> && !FastDecodableRecord<Legacy>);

// An object with `count` members "k0", "k1", … before `rest`.
std::string manyMembers(std::size_t count, std::string_view rest) {
  // Each generated member ends with a comma, so rest must hold at least one member or the object
  // would end in ",}". With count 2 and rest "z":1 the result is {"k0":[0],"k1":[1],"z":1}.
  std::string text = "{";
  for (std::size_t i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\":[" + std::to_string(i) + "],";
  return text + std::string(rest) + "}";
}

// Tests what the job list's fast way must keep beyond plain records: the last of repeated keys,
// maps read in key order, records without a FastObject reader, objects of many members.
TEST(FastJson, ReadsAsTheParsedValueDoes) {
  // Good and bad documents are mixed, because errors must agree as well as values. In the fourth
  // text both tags have a bad name; b comes first in the text, but a map is read in key order, so
  // a is the one to report. The text with 40 members repeats "k3" at its end, after the members
  // that matter.
  const std::string texts[] = {
      R"({"legacy":{"name":"a","name":"b"},"tags":{"b":{"name":"x"},"a":{"name":"y"},"a":{"name":"z","weight":2}}})",
      R"({"legacy":{"name":"a"},"legacy":{"name":"c"},"tags":{}})",
      R"({"legacy":{"name":1},"tags":{}})",
      R"({"legacy":{"name":"a"},"tags":{"b":{"name":1},"a":{"name":2}}})",
      R"({"legacy":{"name":"a"},"tags":{"b":{"name":"x"},"a":{"name":"y","weight":7.5}}})",
      R"({"legacy":{"name":"a"},"tags":[]})",
      R"({"legacy":null,"tags":{}})",
      R"({"legacy":{"name":"a"},"tags":{"a":null}})",
      R"({"tags":{}})",
      R"([{"legacy":{"name":"a"}}])",
      manyMembers(40, R"("legacy":{"name":"a"},"tags":{"t":{"name":"u"}},"k3":"again")"),
      manyMembers(1000, R"("legacy":{"name":"a"},"tags":)" + manyMembers(100, R"("z":{"name":"last"})")),
  };
  for (const std::string& text : texts) {
    // Cut to 120 characters because the text with a thousand members would flood the failure
    // output.
    SCOPED_TRACE(text.substr(0, 120));
    // Establishes that simdjson's document takes the text, even where decoding it as a Holder
    // fails later, so the comparisons below concern the readers and not the parsing.
    ASSERT_TRUE(FastDocument::parse(text).has_value());
    // The outcome by way of the parsed value serves as the reference, so no expected result is
    // written out for the texts.
    const auto strict = testing::decodingOutcome([&] { return decode<Holder>(parse(text)); });
    EXPECT_EQ(testing::decodingOutcome([&] { return decodeText<Holder>(text); }), strict);
    // Wraps the same text in a list, so that the record is reached as an element instead of as the
    // whole document.
    EXPECT_EQ(testing::decodingOutcome([&] { return decodeText<std::vector<Holder>>("[" + text + "]"); }),
              testing::decodingOutcome([&] { return decode<std::vector<Holder>>(parse("[" + text + "]")); }));
  }
}

// Tests that a record's table of names tells apart names alike in length and in their first,
// middle and last bytes (they start at the same slot), whichever byte of a short or a long name
// differs, and finds no name that is not in it.
TEST(FastJson, KeyTableTellsAlikeNamesApart) {
  // A name's position in this list is the result of find, and the empty string counts as a name
  // like the others, at position 4. Being constexpr, the table is also shown to be buildable at
  // compile time.
  static constexpr FastKeyTable kTable(
      {"a", "abxya", "acxza", "adxwa", "", "b", "abc", "abcdefghij", "abcdefghijklmnopq"});
  // The unknown names are near misses of known ones. "aexva" has the length, first, middle and
  // last letters of "abxya", "abxyb" differs from it in the last letter alone, and the names with
  // an X change one letter at various places in the names of 10 and 17 letters.
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"a", 0}, {"abxya", 1}, {"acxza", 2}, {"adxwa", 3}, {"", 4}, {"b", 5}, {"abc", 6},
      {"abcdefghij", 7}, {"abcdefghijklmnopq", 8},
      {"aexva", kTable.kNotFound}, {"abxy", kTable.kNotFound}, {"abxyaa", kTable.kNotFound}, {"c", kTable.kNotFound},
      {"abxyb", kTable.kNotFound}, {"axc", kTable.kNotFound}, {"abcdefgXij", kTable.kNotFound},
      {"abXdefghij", kTable.kNotFound}, {"abcXefghijklmnopq", kTable.kNotFound},
      {"abcdefghijklXnopq", kTable.kNotFound}, {"abcdefghijklmnoXq", kTable.kNotFound},
  };
  for (const auto& [name, position] : cases) EXPECT_EQ(kTable.find(name), position) << '"' << name << '"';
}

// Tests that looking names up in the order of the records read before finds what the table finds,
// whatever order, unknown names or repeats the next record brings.
TEST(FastJson, KeyOrderFindsWhatTheTableFinds) {
  static constexpr FastKeyTable kTable({"id", "url", "title", "a", "abxya", "acxza"});
  const std::vector<std::vector<std::string_view>> records = {
      {"id", "url", "title"},
      {"id", "url", "title"},                   // the same order again: every guess holds
      {"title", "id", "url"},                   // another order
      {"id", "extra", "url", "title", "extra"},  // names the table lacks, between known ones
      {"abxya", "acxza", "a", "abxy", ""},      // names alike in their first, middle and last bytes
      {"url", "url", "id", "id"},               // repeats
      {},
      {"id", "acxza", "title"},
  };
  // The number must equal the count of names in kTable, as it is part of the table's type. The
  // object stands outside the loop so that what it keeps from one record can influence the next.
  FastKeyTable<6>::Order order;
  for (const auto& record : records) {
    // Marks the start of a new record, so that lookups begin again at the first name instead of
    // going on from where the previous record ended.
    order.restart();
    for (const std::string_view name : record) {
      // The table's own answer is the expected value, so this test relies on the lookup checked in
      // the test above.
      EXPECT_EQ(order.find(kTable, name), kTable.find(name)) << '"' << name << '"';
    }
  }
}

// Tests that the error message names the path and says what was expected and found.
TEST(JsonDecodingError, MessageNamesPathAndTypes) {
  try {
    (void)decodeText<std::vector<Posting>>(
        R"([{"title":"A","remote":true,"primary":{"name":"x"}},
            {"title":"B","remote":true,"primary":{"name":"y"},"tags":[{"name":3}]}])");
    // FAIL leaves the test function at once, which is enough here as nothing after the handler
    // needs to run.
    FAIL() << "decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.pathString(), "[1].tags[0].name");
    EXPECT_STREQ(error.what(),
                 "Could not read the JSON value at \"[1].tags[0].name\" (type mismatch): "
                 "expected a string but found an integer.");
    // An ASSERT, because the lines below index into the path and must not run on a shorter one.
    // The four steps are the index 1, "tags", the index 0 and "name".
    ASSERT_EQ(error.path().size(), 4u);
    EXPECT_EQ(std::get<std::size_t>(error.path()[0]), 1u);
    EXPECT_EQ(std::get<std::string>(error.path()[1]), "tags");
  }
}

// Tests that absent optionals leave no key, present ones (even empty lists) are written, and a
// record survives a round trip.
TEST(JsonWriter, OmitsAbsentOptionalsAndRoundTrips) {
  Posting posting;
  posting.title = "Engineer";
  posting.remote = true;
  posting.primary = Tag{"lead", std::nullopt};
  // Set to an empty list, not left empty, to show that the writer goes by whether the optional
  // holds a value and not by whether the list has elements.
  posting.skills = std::vector<std::string>{};
  const Json written = posting.toJson();
  EXPECT_EQ(written, parse(R"({"title":"Engineer","remote":true,"primary":{"name":"lead"},"skills":[]})"));
  EXPECT_FALSE(written.contains("score"));
  EXPECT_FALSE(written["primary"].contains("weight"));
  EXPECT_EQ(decode<Posting>(written), posting);

  posting.score = 8;
  posting.years = 4.5;
  posting.tags = std::vector<Tag>{Tag{"a", 2}};
  // written was made before score, years and tags were set, so it still holds the sparse record;
  // here it goes through text as well, by dump and parse.
  EXPECT_EQ(decode<Posting>(parse(written.dump())).title, "Engineer");
  // Now the optional members of the posting hold values, so this trip covers the keys that the
  // first one left out.
  EXPECT_EQ(decode<Posting>(posting.toJson()), posting);
}

// Tests that hasValue treats null as no value.
TEST(JsonReader, HasValueTreatsNullAsAbsent) {
  const Json object = parse(R"({"a":1,"b":null})");
  EXPECT_TRUE(hasValue(object, "a"));
  EXPECT_FALSE(hasValue(object, "b"));
  EXPECT_FALSE(hasValue(object, "c"));
}

// Tests that readers work on insertion-ordered objects too.
TEST(JsonReader, ReadsOrderedObjects) {
  const OrderedJson object = parseOrdered(R"({"z":"last","a":[1,2]})");
  EXPECT_EQ(required<std::string>(object, "z"), "last");
  // The extra parentheses keep the macro from splitting at the comma in {1, 2}, since braces do
  // not protect commas from the preprocessor.
  EXPECT_EQ((required<std::vector<std::int64_t>>(object, "a")), (std::vector<std::int64_t>{1, 2}));
  EXPECT_THROW((void)required<std::string>(object, "q"), DecodingError);
}

struct FoundationCase {
  const char* label;
  // A function instead of a finished string, so the writing happens inside the test, where an
  // exception counts as that case's failure and not as one during registration.
  std::function<std::string()> write;
  const char* expected;
};

class FoundationWriterTest : public ::testing::TestWithParam<FoundationCase> {};

// Tests the Foundation byte form, which hashed and stored texts depend on.
TEST_P(FoundationWriterTest, WritesFoundationBytes) {
  const FoundationCase& c = GetParam();
  SCOPED_TRACE(c.label);
  EXPECT_EQ(c.write(), c.expected);
}

// The number cases mark where the notation changes: 0.0001 stays plain but 0.00001 becomes 1e-05,
// with an exponent of at least two digits, and 1e16 is written out in full while 1e20 becomes
// 1e+20. Whole doubles lose their decimal point. As hashes and stored texts rest on these bytes, a
// changed expectation here means that existing ones no longer match.
INSTANTIATE_TEST_SUITE_P(
    Bytes, FoundationWriterTest,
    ::testing::Values(
        FoundationCase{"key order kept",
                       [] {
                         OrderedJson object = OrderedJson::object();
                         put(object, "url", std::string("https://a.example/x"));
                         put(object, "b", 1);
                         // An empty optional adds no key, so "a" is missing from the expected text
                         // and "list" follows "b" directly.
                         put(object, "a", std::optional<std::string>());
                         // Shows the number form inside a list: 1.0 is written as 1, and 2.5 keeps
                         // its fraction.
                         put(object, "list", std::vector<double>{1.0, 2.5});
                         return dumpFoundation(object);
                       },
                       R"({"url":"https:\/\/a.example\/x","b":1,"list":[1,2.5]})"},
        FoundationCase{"sorted keys by UTF-8 bytes",
                       [] { return dumpFoundation(parse(R"({"b":1,"a":2,"B":3,"é":4})")); },
                       "{\"B\":3,\"a\":2,\"b\":1,\"\xC3\xA9\":4}"},
        FoundationCase{"slashes unescaped on request",
                       [] { return dumpFoundation(Json("a/b"), FoundationOptions{.escapeSlashes = false}); },
                       R"("a/b")"},
        FoundationCase{"non-ASCII raw, controls escaped",
                       [] { return dumpFoundation(Json("Zürich \xE2\x80\x94 \"q\"\\\n\t\x01")); },
                       "\"Z\xC3\xBCrich \xE2\x80\x94 \\\"q\\\"\\\\\\n\\t\\u0001\""},
        FoundationCase{"compact nesting", [] { return dumpFoundation(parse(R"({ "a" : [ 1 , { "b" : null } ] })")); },
                       R"({"a":[1,{"b":null}]})"},
        FoundationCase{"whole double", [] { return formatFoundationDouble(3.0); }, "3"},
        FoundationCase{"negative whole double", [] { return formatFoundationDouble(-120.0); }, "-120"},
        FoundationCase{"fraction", [] { return formatFoundationDouble(0.1); }, "0.1"},
        FoundationCase{"fraction with integer part", [] { return formatFoundationDouble(1234.5678); }, "1234.5678"},
        FoundationCase{"small fraction", [] { return formatFoundationDouble(0.0001); }, "0.0001"},
        FoundationCase{"tiny", [] { return formatFoundationDouble(0.00001); }, "1e-05"},
        FoundationCase{"tiny with digits", [] { return formatFoundationDouble(1.25e-7); }, "1.25e-07"},
        FoundationCase{"large whole", [] { return formatFoundationDouble(1e16); }, "10000000000000000"},
        FoundationCase{"huge", [] { return formatFoundationDouble(1e20); }, "1e+20"},
        FoundationCase{"zero", [] { return formatFoundationDouble(0.0); }, "0"}),
    testing::caseName<FoundationCase>);

// Tests that numbers without a JSON form are refused instead of written as null.
TEST(FoundationWriter, RefusesNonFiniteNumbers) {
  EXPECT_THROW((void)formatFoundationDouble(std::numeric_limits<double>::infinity()), std::invalid_argument);
  // Building a Json from NaN succeeds, so the refusal has to come when it is written. Both the
  // number formatter and the whole-document writer throw std::invalid_argument, not the
  // DecodingError used for reading.
  EXPECT_THROW((void)dumpFoundation(Json(std::numeric_limits<double>::quiet_NaN())), std::invalid_argument);
}

}  // namespace
}  // namespace tavix::json
