// Tests that decoding job lists and the replies holding jobs through simdjson gives exactly what
// the strict parser and readers give: the same values, or the same error kind, key path and message.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/job.h"
#include "model/wire_queue.h"
#include "model/wire_review.h"
#include "support/test_support/decoding_outcome.h"

namespace tavix {
namespace {

using json::FastDocument;
using json::Json;
using testing::DecodingOutcome;
using testing::decodingOutcome;

// The review list has no encoded form of its own: its runs stand for it.
struct ReviewRuns {
  std::vector<BrowserReviewRun> runs;
  [[nodiscard]] json::OrderedJson toJson() const {
    json::OrderedJson list = json::OrderedJson::array();
    for (const BrowserReviewRun& run : runs) list.push_back(run.toJson());
    return list;
  }
};

template <class T>
auto encodable(T value) {
  if constexpr (std::is_same_v<T, BrowserReviewList>) {
    return ReviewRuns{std::move(value.reviews)};
  } else {
    return value;
  }
}

// A job list with every member kind: nulls, numbers written as 7.0 and 5, escapes, an unknown
// nested member and a repeated key (the last one counts).
constexpr std::string_view kJobs = R"([
 {"id":"j1","url":"https://jobs.example.com/1","company":"Acme","title":"Backend \u00e9ngineer \ud83d\ude00",
  "policy":{"mode":"guided","host":"jobs.example.com","reason":"Safe."},"target_url":"https://jobs.example.com/1/apply",
  "has_resume":false,"has_cover_letter":true,"fit_score":7.0,"candidate_experience_years":5,
  "required_experience_years":-1.5e0,"experience_gap_years":0.25,"matched_skills":["Go","SQL\n"],
  "skill_match_count":2,"location":null,"extra":{"deep":[[1,{"a":null}],-0]},"state":"discovered","state":"applied"},
 {"id":"j2","url":"u2","company":"B","policy":{"mode":"manual","reason":"r","host":null},"target_url":"t2",
  "has_resume":true,"has_cover_letter":false,"description":"tab\tand \"quotes\" \/ slash","posted_at":"2024-04-30",
  "applied_at":"2024-05-02 09:15:00","salary":"$1","site":"s","strategy":"catalog","application_url":"a",
  "score_reasoning":"x","experience_fit":"within","eligibility":"e","full_description":"f",
  "needs_human_reason":"n","needs_human_instructions":"i","discovered_at":"2024-05-01T08:30:00Z"}
])";

const std::string kBootstrap = std::string(R"({"profile":{"name":"Ann","email_configured":true,"phone_configured":false,
 "resume_ready":true,"location":"Berlin"},"stats":{"total":2,"scored":1,"applied":0,"needs_human":null},"jobs":)") +
                               std::string(kJobs) + "}";

// Values that change a member's type or range, or break the text.
const std::vector<std::string> kValues = {
    "null", "true", "false", "0", "-0", "7", "7.0", "7.5", "-1", "1e3", "1e19", "-1e400", "1e400", "1e-400",
    "9223372036854775807", "9223372036854775808", "18446744073709551616", "\"\"", "\"x\"", "\"\\ud800\"",
    "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\\ud83d\\ude00\"", "\"\\u00G0\"",
    "\"\\u00e9\"", "\"a\\u0000b\"", "[]", "{}", "[\"a\",1]", "{\"mode\":\"guided\",\"reason\":\"r\"}", "[[[]]]",
    "\"\xC3\xA9\"", "\"\xC3\"", "\"\x01\""};

// Bytes that break the text in the ways parsers differ on.
const std::vector<std::string> kFragments = {"{",   "}",     "[",         "]",      ",",     ":",   "\"",  "\\", " ",
                                             "\t",  "\n",    std::string(1, '\0'), "\xEF\xBB\xBF", "\x80", "\xFF", "e",
                                             "-",   ".",     "+",         "0",      "\"id\":", "nul", "\\u",  "\x7f"};

// One to three random edits of `seed`: most keep the text JSON and change a member's value or key,
// the rest insert, delete or repeat bytes.
std::string mutate(std::string text, std::mt19937& random) {
  const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  const std::size_t edits = 1 + pick(3);
  for (std::size_t edit = 0; edit < edits && !text.empty(); ++edit) {
    const std::size_t at = pick(text.size());
    switch (pick(6)) {
      case 0:
      case 1: {  // a member's value replaced
        const std::size_t colon = text.find(':', at);
        if (colon == std::string::npos) break;
        std::size_t end = colon + 1;
        int nesting = 0;
        bool inString = false;
        for (; end < text.size(); ++end) {
          const char c = text[end];
          if (inString) {
            if (c == '\\') ++end;
            else if (c == '"') inString = false;
          } else if (c == '"') {
            inString = true;
          } else if (c == '[' || c == '{') {
            ++nesting;
          } else if (c == ']' || c == '}') {
            if (nesting-- == 0) break;
          } else if (c == ',' && nesting == 0) {
            break;
          }
        }
        text.replace(colon + 1, end - colon - 1, kValues[pick(kValues.size())]);
        break;
      }
      case 2: {  // a key renamed to another key of the record, or a member removed
        const std::size_t quote = text.find("\":", at);
        if (quote == std::string::npos) break;
        const std::size_t open = text.rfind('"', quote - 1);
        if (open == std::string::npos) break;
        static const char* const kKeys[] = {"id", "url", "company", "policy", "mode", "has_resume", "jobs", "total",
                                            "fit_score", "matched_skills", "x"};
        text.replace(open + 1, quote - open - 1, kKeys[pick(std::size(kKeys))]);
        break;
      }
      case 3:
        text.insert(at, kFragments[pick(kFragments.size())]);
        break;
      case 4:
        text.erase(at, 1 + pick(8));
        break;
      default: {
        const std::size_t length = 1 + pick(24);
        text.insert(pick(text.size()), text.substr(at, length));
        break;
      }
    }
  }
  return text;
}

// Spellings that JSON parsers are often lenient about (numbers, literals, escapes, white space,
// comments, trailing commas, malformed UTF-8), each put in place of the first job's title.
const std::vector<std::string> kLenientSpellings = {
    "01", "-01", "1.", ".5", "-", "+1", "1e", "1e+", "0x1", "1E2", "-0.0e-0", "NaN", "Infinity", "-Infinity", "tru",
    "nulll", "'x'", "\"\\x\"", "\"\\u12\"", "\"\\U0041\"", "\"a\tb\"", "\"\\/\"", "[1,]", "{\"a\":1,}",
    "[1 2]", "/*c*/\"x\"", "\"x\" // c", "\f\"x\"", "\v\"x\"", "\xC2\xA0\"x\"", "\"\xED\xA0\x80\"",
    "\"\xF4\x90\x80\x80\"", "\"\xC0\x80\"", "\"\xE2\x9C\"", "123456789012345678901234567890"};

// Texts that the two parsers are known to treat differently, or that sit on a limit.
std::vector<std::string> edgeTexts(std::string_view seed) {
  const auto nested = [](std::size_t depth, std::string_view inner) {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
  };
  std::vector<std::string> texts;
  const std::size_t title = seed.find("\"title\":");
  const std::size_t policy = seed.find(",\"policy\":", title);
  if (title != std::string_view::npos && policy != std::string_view::npos) {
    for (const std::string& spelling : kLenientSpellings) {
      std::string text(seed);
      text.replace(title + 8, policy - title - 8, spelling);
      texts.push_back(std::move(text));
    }
  }
  const std::vector<std::string> limits = {"\xEF\xBB\xBF" + std::string(seed),
                                           std::string(seed) + std::string(1, '\0'),
                                           "[" + std::string(seed) + "]",
                                           nested(json::kMaxNestingDepth, ""),
                                           nested(json::kMaxNestingDepth - 1, "[]"),
                                           nested(json::kMaxNestingDepth, "1"),
                                           nested(json::kMaxNestingDepth + 1, ""),
                                           "[18446744073709551616]",
                                           "[-9223372036854775809]",
                                           "",
                                           " ",
                                           "null"};
  texts.insert(texts.end(), limits.begin(), limits.end());
  return texts;
}

// Runs both decoders over the seed, its edge texts and `count` mutations of it.
template <class T>
void expectSameDecoding(std::string_view seed, std::size_t count, std::uint32_t randomSeed) {
  std::mt19937 random(randomSeed);
  std::vector<std::string> texts = edgeTexts(seed);
  texts.emplace_back(seed);
  for (std::size_t i = 0; i < count; ++i) texts.push_back(mutate(std::string(seed), random));

  std::size_t readByBoth = 0;
  std::size_t decodedByBoth = 0;
  for (const std::string& text : texts) {
    const DecodingOutcome strict = decodingOutcome([&] { return encodable(json::decode<T>(json::parse(text))); });
    ASSERT_EQ(decodingOutcome([&] { return encodable(json::decodeText<T>(text)); }), strict) << text;
    // With room after it, as the HTTP client leaves it, the text is parsed where it lies.
    std::string roomy;
    roomy.reserve(text.size() + FastDocument::kPadding);
    roomy.assign(text);
    ASSERT_EQ(decodingOutcome([&] { return encodable(json::decodeText<T>(roomy)); }), strict) << "in place: " << text;

    const auto document = FastDocument::parse(text);
    if (!document) continue;
    // What simdjson accepts, the strict parser accepts too, with the same values.
    const DecodingOutcome parsed = decodingOutcome([&] { return json::parse(text); });
    ASSERT_TRUE(parsed.encoded.has_value()) << "accepted by simdjson only: " << text << "\n" << parsed;
    const Json fromDocument = json::decode<std::optional<Json>>(document->root()).value_or(Json());
    ASSERT_EQ(fromDocument.dump(), *parsed.encoded) << text;
    ++readByBoth;
    const DecodingOutcome fast = decodingOutcome([&] { return encodable(json::decode<T>(document->root())); });
    ASSERT_EQ(fast, strict) << text;
    if (fast.encoded) ++decodedByBoth;
  }
  // The comparison means something only if many texts took the fast way, and some decoded.
  EXPECT_GT(readByBoth, texts.size() / 4);
  EXPECT_GT(decodedByBoth, texts.size() / 50);
}

// Tests the job list, the shape of the queue's bulk load.
TEST(JobListDecoding, FastDecodingMatchesTheStrictReaders) { expectSameDecoding<std::vector<Job>>(kJobs, 6000, 1); }

// Tests repeated members, which a record read in one walk over its members meets in document order:
// the last one counts, whatever an earlier one held, and an earlier one's fault does not count.
TEST(JobListDecoding, RepeatedMembersDecodeAsTheStrictReadersDecodeThem) {
  const std::string job = R"({"id":"j","url":"u","company":"c","target_url":"t","has_resume":true,
 "has_cover_letter":false,"policy":{"mode":"guided","reason":"r"})";
  const struct {
    std::string members;
    bool decodes;
  } kCases[] = {
      {R"("id":1,"id":"k")", true},                    // a wrong type, then the right one
      {R"("id":"k","id":null)", false},                // a required member, then null
      {R"("id":"k","id":1)", false},                   // a required member, then a wrong type
      {R"("title":"x","title":null)", true},           // an optional member, then null: absent
      {R"("title":null,"title":"x")", true},
      {R"("title":1,"title":"x")", true},
      {R"("fit_score":7.5,"fit_score":7.0)", true},    // not an integer, then one
      {R"("has_resume":null,"has_resume":false)", true},
      {R"("policy":1,"policy":{"mode":"m","reason":"r"})", true},
      {R"("policy":{"mode":"m","reason":"r"},"policy":{"mode":"m"})", false},
      {R"("policy":{"mode":null,"mode":"m","reason":"r","host":1,"host":null})", true},
      {R"("policy":{"mode":"m","reason":"r","reason":null})", false},
      {R"("matched_skills":[1],"matched_skills":["Go"])", true},
  };
  for (const auto& [members, decodes] : kCases) {
    const std::string text = "[" + job + "," + members + "}]";
    const DecodingOutcome strict = decodingOutcome([&] { return json::decode<std::vector<Job>>(json::parse(text)); });
    EXPECT_EQ(strict.encoded.has_value(), decodes) << text << "\n" << strict;
    EXPECT_EQ(decodingOutcome([&] { return json::decodeText<std::vector<Job>>(text); }), strict) << text;
  }
}

// Jobs that hold the cuts a list read in pieces must refuse: `},{` inside strings, plain and
// escaped, and between the objects of a job's own list.
const std::string kTrapJob = R"({"id":"j3","url":"u3","company":"C},{","title":"x\"},{\"id\":\"j9\"","target_url":"t3",
 "policy":{"mode":"guided","reason":"r"},"has_resume":true,"has_cover_letter":false,"extra":[{"a":1},{"b":[{},{}]}]})";

// The jobs of kJobs and the trap job, twice, as one list's elements joined by `separator`.
std::string trapList(std::string_view separator) {
  const std::string_view jobs = kJobs.substr(kJobs.find('{'), kJobs.rfind('}') + 1 - kJobs.find('{'));
  std::string list = "[";
  for (int round = 0; round < 2; ++round) {
    if (round) list += separator;
    list += std::string(jobs) + std::string(separator) + kTrapJob;
  }
  return list + "]";
}

// A reply's text, as the service writes it: the jobs last.
std::string bootstrapText(std::string_view list, std::string_view profileExtra = "") {
  return R"({"profile": {"name": "Ann", "email_configured": true, "phone_configured": false, "resume_ready": true)" +
         std::string(profileExtra) + R"(}, "stats": {"total": 2, "scored": 1, "applied": 0, "needs_human": 1}, "jobs": )" +
         std::string(list) + "}";
}

// Runs `inPieces(text, pieceBytes)` from every place the first cut can be looked for, and over the
// text's edge texts and mutations at a few piece sizes: what it reads is what the strict readers
// read; `cuts(text, pieceBytes)` tells whether the text is cut into pieces at all.
template <class T, class InPieces, class Cuts>
void expectPiecesReadAsTheStrictReaders(const std::string& seed, InPieces inPieces, Cuts cuts, std::uint32_t randomSeed) {
  const auto strictOf = [](const std::string& text) {
    return decodingOutcome([&] { return encodable(json::decode<T>(json::parse(text))); });
  };
  ASSERT_TRUE(strictOf(seed).encoded.has_value()) << strictOf(seed);
  // Each boundary, the wrong ones too, is the first cut from one of these places.
  std::size_t read = 0;
  std::size_t refused = 0;
  for (std::size_t pieceBytes = 1; 2 * pieceBytes <= seed.size(); ++pieceBytes) {
    if (!cuts(seed, pieceBytes)) continue;
    const std::optional<T> pieces = inPieces(seed, pieceBytes);
    if (!pieces) {
      ++refused;
      continue;
    }
    ++read;
    ASSERT_EQ(decodingOutcome([&] { return encodable(*pieces); }), strictOf(seed)) << "pieces of " << pieceBytes;
  }
  EXPECT_GT(read, 0u);
  EXPECT_GT(refused, 0u);  // some first cut fell inside a string or a job's own list

  std::mt19937 random(randomSeed);
  std::vector<std::string> texts = edgeTexts(seed);
  for (std::size_t i = 0; i < 2000; ++i) texts.push_back(mutate(seed, random));
  std::size_t readMutated = 0;
  for (const std::string& text : texts) {
    for (const std::size_t pieceBytes : {1, 5, 64, 300}) {
      const std::optional<T> pieces = inPieces(text, pieceBytes);
      if (!pieces) continue;
      ++readMutated;
      ASSERT_EQ(decodingOutcome([&] { return encodable(*pieces); }), strictOf(text))
          << "pieces of " << pieceBytes << ": " << text;
    }
  }
  EXPECT_GT(readMutated, texts.size() / 10);
}

// Tests the list read in pieces: a piece that is not JSON sends the text the whole way, and
// whatever the pieces read is what the strict readers read, written compactly or as the service
// writes it (", " between the jobs).
TEST(JobListDecoding, PiecesReadWhatTheWholeTextHolds) {
  for (const std::string_view separator : {",", ", ", "\n ,\t"}) {
    SCOPED_TRACE(::testing::Message() << "separator \"" << separator << "\"");
    expectPiecesReadAsTheStrictReaders<std::vector<Job>>(
        trapList(separator),
        [](const std::string& text, std::size_t pieceBytes) {
          return json::detail::decodeInPieces<std::vector<Job>>(text, pieceBytes);
        },
        [](const std::string& text, std::size_t pieceBytes) { return json::ListPieces::of(text, pieceBytes).has_value(); },
        5);
  }
}

// Tests the reply whose last member is the list, cut out of the reply's text: the reply read from
// the rest with the pieces' jobs in its list, or the whole way where the list's name is first
// written elsewhere (inside a string, or in a member of its own).
TEST(JobListDecoding, APiecesReplyReadsWhatTheWholeReplyHolds) {
  const auto inPieces = [](const std::string& text, std::size_t pieceBytes) {
    return json::detail::decodeRecordInPieces<BootstrapResponse>(text, pieceBytes);
  };
  const auto cuts = [](const std::string& text, std::size_t pieceBytes) {
    std::string rest;
    return json::ListPieces::ofLastMember(text, "jobs", rest, pieceBytes).has_value();
  };
  expectPiecesReadAsTheStrictReaders<BootstrapResponse>(bootstrapText(trapList(", ")), inPieces, cuts, 6);

  // With no wrong cut in the list: the name written inside a string is not the name, one of a
  // member of the profile's own sends the reply the whole way.
  const std::string_view jobs = kJobs.substr(kJobs.find('{'), kJobs.rfind('}') + 1 - kJobs.find('{'));
  const std::string plainList = "[" + std::string(jobs) + ", " + std::string(jobs) + ", " + std::string(jobs) + "]";
  const struct {
    std::string profileExtra;
    bool inPieces;
  } kCases[] = {
      {R"(, "note": "\"jobs\": [")", true},
      {R"(, "jobs": [{}, {}])", false},
  };
  for (const auto& [profileExtra, readInPieces] : kCases) {
    const std::string text = bootstrapText(plainList, profileExtra);
    const DecodingOutcome strict = decodingOutcome([&] { return encodable(json::decode<BootstrapResponse>(json::parse(text))); });
    ASSERT_TRUE(strict.encoded.has_value()) << text;
    ASSERT_TRUE(cuts(text, 64)) << text;
    const std::optional<BootstrapResponse> pieces = inPieces(text, 64);
    EXPECT_EQ(pieces.has_value(), readInPieces) << text;
    if (pieces) EXPECT_EQ(decodingOutcome([&] { return encodable(*pieces); }), strict) << text;
    EXPECT_EQ(decodingOutcome([&] { return encodable(json::decodeText<BootstrapResponse>(text)); }), strict) << text;
  }
}

// Tests depth near the limit: a job whose unread member nests `levels` lists or objects, in a bare
// list and in the reply, where the list sits one level deeper. A piece nests as deep as the whole
// text, so the pieces way refuses what the strict parser refuses as too deep, and reads what it
// reads.
TEST(JobListDecoding, PiecesMeetTheDepthLimitOfTheWholeText) {
  const std::string_view plain = kJobs.substr(kJobs.find(R"({"id":"j2")"), kJobs.rfind('}') + 1 - kJobs.find(R"({"id":"j2")"));
  const auto deepJob = [&](std::size_t levels, bool objects) {
    std::string member = objects ? "{}" : "[]";
    for (std::size_t level = 1; level < levels; ++level) member = objects ? R"({"a":)" + member + "}" : "[" + member + "]";
    return std::string(plain.substr(0, plain.size() - 1)) + R"(,"x":)" + member + "}";
  };
  std::size_t refusedByBoth = 0;
  std::size_t readByBoth = 0;
  for (const bool objects : {false, true}) {
    for (std::size_t levels = 505; levels <= 513; ++levels) {
      const std::string list = "[" + std::string(plain) + ", " + deepJob(levels, objects) + ", " + std::string(plain) + "]";
      const std::string reply = bootstrapText(list);
      const DecodingOutcome strictList = decodingOutcome([&] { return json::decode<std::vector<Job>>(json::parse(list)); });
      const DecodingOutcome strictReply =
          decodingOutcome([&] { return encodable(json::decode<BootstrapResponse>(json::parse(reply))); });
      for (const std::size_t pieceBytes : {16, 200}) {
        SCOPED_TRACE(::testing::Message() << levels << (objects ? " objects" : " lists") << ", pieces of " << pieceBytes);
        if (const auto pieces = json::detail::decodeInPieces<std::vector<Job>>(list, pieceBytes)) {
          EXPECT_EQ(decodingOutcome([&] { return *pieces; }), strictList);
        }
        if (const auto pieces = json::detail::decodeRecordInPieces<BootstrapResponse>(reply, pieceBytes)) {
          EXPECT_EQ(decodingOutcome([&] { return encodable(*pieces); }), strictReply);
          ++readByBoth;
        } else if (!strictReply.encoded) {
          ++refusedByBoth;
        }
      }
    }
  }
  EXPECT_GT(readByBoth, 0u);     // the range holds depths both ways read
  EXPECT_GT(refusedByBoth, 0u);  // and depths both refuse
}

// Tests lists long enough for the default pieces, as the service writes them, through decodeText:
// they take the pieces way and decode as the strict readers decode them, and a fault in a late job
// is reported by the whole way with that job's index.
TEST(JobListDecoding, LongListsTakeThePiecesWay) {
  std::string list = "[";
  for (int i = 0; i < 4000; ++i) {
    if (i) list += ", ";
    list += R"({"id": "job-)" + std::to_string(i) + R"(", "url": "https://jobs.example.com/)" + std::to_string(i) +
            R"(", "company": "Acme", "title": "Engineer \u00e9 )" + std::to_string(i % 40) +
            R"(", "policy": {"mode": "guided", "reason": "Safe."}, "target_url": "https://jobs.example.com/apply", )"
            R"("has_resume": false, "has_cover_letter": true, "fit_score": )" + std::to_string(i % 11) +
            R"(, "description": "Build services, ship APIs and review designs with the team."})";
  }
  list += "]";
  ASSERT_GT(list.size(), 2 * json::ListPieces::kPieceBytes);
  const std::string reply = bootstrapText(list);
  ASSERT_TRUE(json::detail::decodeInPieces<std::vector<Job>>(list).has_value());
  ASSERT_TRUE(json::detail::decodeRecordInPieces<BootstrapResponse>(reply).has_value());
  EXPECT_EQ(decodingOutcome([&] { return json::decodeText<std::vector<Job>>(list); }),
            decodingOutcome([&] { return json::decode<std::vector<Job>>(json::parse(list)); }));
  EXPECT_EQ(decodingOutcome([&] { return encodable(json::decodeText<BootstrapResponse>(reply)); }),
            decodingOutcome([&] { return encodable(json::decode<BootstrapResponse>(json::parse(reply))); }));

  std::string faulty = reply;
  faulty.replace(faulty.rfind(R"("has_resume": false)"), 19, R"("has_resume": 0)");
  const DecodingOutcome outcome = decodingOutcome([&] { return json::decodeText<BootstrapResponse>(faulty); });
  EXPECT_EQ(outcome, decodingOutcome([&] { return json::decode<BootstrapResponse>(json::parse(faulty)); }));
  EXPECT_EQ(outcome.path, "jobs[3999].has_resume");
}

// Tests the bootstrap reply, which holds the list with its profile and statistics.
TEST(JobListDecoding, FastBootstrapDecodingMatchesTheStrictReaders) {
  expectSameDecoding<BootstrapResponse>(kBootstrap, 4000, 2);
}

// Tests the review list, whose runs each hold a job.
TEST(JobListDecoding, FastReviewListDecodingMatchesTheStrictReaders) {
  const std::string reviews = R"({"reviews":[{"id":"r1","job":)" + std::string(kJobs.substr(3, kJobs.find("},\n {") - 2)) +
                              R"(,"state":"running","message":"Filling.","turns":3.0,"ready":false,"active":null,
 "url":"https://jobs.example.com/1/apply","missing":["Phone"],"engine":"embedded","tab_id":"t","read_only":true}]})";
  expectSameDecoding<BrowserReviewList>(reviews, 3000, 3);
}

}  // namespace
}  // namespace tavix
