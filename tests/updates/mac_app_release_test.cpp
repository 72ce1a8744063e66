#include "updates/mac_app_release.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/decoding_error.h"

namespace tavix {
namespace {

const UpdateChannel kChannel{};  // tavix.app, ".deb"

std::string manifest(const std::string& version = "2.4.0", const std::string& build = "240",
                     const std::string& minimum = "200", const std::string& url = "https://tavix.app/Tavix-2.4.0.deb",
                     const std::string& notes = R"(["Faster fills", "  spaced  ", ""])") {
  return R"({"version": ")" + version + R"(", "build": )" + build + R"(, "notes": )" + notes +
         R"(, "minimum_supported_build": )" + minimum + R"(, "download_url": ")" + url + R"(", "extra": 1})";
}

std::string notesOf(std::size_t count, std::size_t length) {
  std::string notes = "[";
  for (std::size_t i = 0; i < count; ++i) notes += (i ? ",\"" : "\"") + std::string(length, 'n') + "\"";
  return notes + "]";
}

enum class Outcome { accepted, decodingError, badServerResponse };

struct ParseCase {
  const char* name;
  std::string data;
  Outcome outcome;
};

// Tests that each rule of the manifest holds on its own edge: the accepted side parses, the other
// side fails with the error kind the caller can tell apart.
TEST(MacAppRelease, ParseAcceptsOnlyConsistentManifests) {
  const std::string emoji = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";  // woman technologist: 3 code points
  std::string emojiNote = "[\"";
  for (int i = 0; i < 600; ++i) emojiNote += emoji;
  emojiNote += "\"]";
  const ParseCase cases[] = {
      {"valid", manifest(), Outcome::accepted},
      {"build equals minimum", manifest("2.4.0", "240", "240"), Outcome::accepted},
      {"build below minimum", manifest("2.4.0", "239", "240"), Outcome::badServerResponse},
      {"build zero", manifest("2.4.0", "0", "0"), Outcome::badServerResponse},
      {"build negative", manifest("2.4.0", "-5", "1"), Outcome::badServerResponse},
      {"minimum zero", manifest("2.4.0", "5", "0"), Outcome::badServerResponse},
      {"minimum negative", manifest("2.4.0", "5", "-1"), Outcome::badServerResponse},
      {"two-digit parts", manifest("10.0.12"), Outcome::accepted},
      {"two-part version", manifest("2.4"), Outcome::badServerResponse},
      {"four-part version", manifest("2.4.0.1"), Outcome::badServerResponse},
      {"pre-release version", manifest("2.4.0-beta"), Outcome::badServerResponse},
      {"leading letter", manifest("v2.4.0"), Outcome::badServerResponse},
      {"trailing space", manifest("2.4.0 "), Outcome::badServerResponse},
      {"trailing line break", manifest("2.4.0\\n"), Outcome::badServerResponse},
      {"build suffix link", manifest("2.4.0", "240", "200", "https://www.tavix.app/Tavix-2.4.0-build240.deb"),
       Outcome::accepted},
      {"untrusted link", manifest("2.4.0", "240", "200", "https://tavix.example/Tavix-2.4.0.deb"),
       Outcome::badServerResponse},
      {"link not a URL", manifest("2.4.0", "240", "200", "not a link"), Outcome::decodingError},
      {"12 notes", manifest("2.4.0", "240", "200", "https://tavix.app/Tavix-2.4.0.deb", notesOf(12, 5)),
       Outcome::accepted},
      {"13 notes", manifest("2.4.0", "240", "200", "https://tavix.app/Tavix-2.4.0.deb", notesOf(13, 5)),
       Outcome::badServerResponse},
      {"note of 600", manifest("2.4.0", "240", "200", "https://tavix.app/Tavix-2.4.0.deb", notesOf(1, 600)),
       Outcome::accepted},
      {"note of 601", manifest("2.4.0", "240", "200", "https://tavix.app/Tavix-2.4.0.deb", notesOf(1, 601)),
       Outcome::badServerResponse},
      {"600 emoji of several code points", manifest("2.4.0", "240", "200", "https://tavix.app/Tavix-2.4.0.deb", emojiNote),
       Outcome::accepted},
      {"empty notes", manifest("2.4.0", "240", "200", "https://tavix.app/Tavix-2.4.0.deb", "[]"), Outcome::accepted},
      {"notes missing",
       R"({"version":"2.4.0","build":2,"minimum_supported_build":1,"download_url":"https://tavix.app/Tavix-2.4.0.deb"})",
       Outcome::decodingError},
      {"build as text", manifest("2.4.0", "\"240\""), Outcome::decodingError},
      {"build fractional", manifest("2.4.0", "240.5"), Outcome::decodingError},
      {"key in another case",
       R"({"Version":"2.4.0","build":2,"notes":[],"minimum_supported_build":1,"download_url":"https://tavix.app/Tavix-2.4.0.deb"})",
       Outcome::decodingError},
      {"not JSON", "<html>maintenance</html>", Outcome::decodingError},
      {"a list", "[]", Outcome::decodingError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.outcome) {
      case Outcome::accepted:
        EXPECT_NO_THROW((void)MacAppRelease::parse(c.data, kChannel));
        break;
      case Outcome::decodingError:
        EXPECT_THROW((void)MacAppRelease::parse(c.data, kChannel), json::DecodingError);
        break;
      case Outcome::badServerResponse:
        try {
          (void)MacAppRelease::parse(c.data, kChannel);
          ADD_FAILURE() << "accepted";
        } catch (const ReleaseManifestError& error) {
          EXPECT_EQ(error.kind(), ReleaseManifestError::Kind::badServerResponse);
          EXPECT_EQ(error.code(), -1011);
        }
        break;
    }
  }
}

// Tests that the decoded value is returned as written (notes untouched) and that the size limit is
// tested before decoding, at exactly 32,768 bytes.
TEST(MacAppRelease, ParseKeepsNotesAndLimitsSize) {
  const auto release = MacAppRelease::parse(manifest(), kChannel);
  EXPECT_EQ(release.version, "2.4.0");
  EXPECT_EQ(release.build, 240);
  EXPECT_EQ(release.minimumSupportedBuild, 200);
  EXPECT_EQ(release.downloadURL, "https://tavix.app/Tavix-2.4.0.deb");
  EXPECT_EQ(release.notes, (std::vector<std::string>{"Faster fills", "  spaced  ", ""}));

  std::string exact = manifest();
  exact.append(MacAppRelease::kMaximumManifestBytes - exact.size(), ' ');
  ASSERT_EQ(exact.size(), 32768u);
  EXPECT_NO_THROW((void)MacAppRelease::parse(exact, kChannel));
  try {
    (void)MacAppRelease::parse(exact + " ", kChannel);
    ADD_FAILURE() << "accepted one byte over the limit";
  } catch (const ReleaseManifestError& error) {
    EXPECT_EQ(error.kind(), ReleaseManifestError::Kind::dataLengthExceedsMaximum);
    EXPECT_EQ(error.code(), -1103);
  }
}

// Tests that a download is taken only from the root of the product's own site over https.
TEST(MacAppRelease, TrustedDownloadOnlyFromTheSiteRoot) {
  struct Case {
    const char* url;
    bool trusted;
  };
  const Case cases[] = {
      {"https://tavix.app/Tavix-2.4.0.deb", true},
      {"https://www.tavix.app/Tavix-2.4.0-build240.deb", true},
      {"https://tavix.app:443/Tavix-2.4.0.deb", true},
      {"https://tavix.app/Tavix%2D2.4.0.deb", true},  // the path is compared decoded
      {"http://tavix.app/Tavix-2.4.0.deb", false},
      {"HTTPS://tavix.app/Tavix-2.4.0.deb", false},
      {"https://tavix.app:8443/Tavix-2.4.0.deb", false},
      {"https://user@tavix.app/Tavix-2.4.0.deb", false},
      {"https://user:secret@tavix.app/Tavix-2.4.0.deb", false},
      {"https://tavix.app/Tavix-2.4.0.deb?x=1", false},
      {"https://tavix.app/Tavix-2.4.0.deb#top", false},
      {"https://tavix.app/downloads/Tavix-2.4.0.deb", false},
      {"https://tavix.app/Tavix-2.4.deb", false},
      {"https://tavix.app/Tavix-2.4.0.dmg", false},
      {"https://tavix.app/Tavix-2.4.0.deb.exe", false},
      {"https://evil.tavix.app/Tavix-2.4.0.deb", false},
      {"https://tavix.app.evil.example/Tavix-2.4.0.deb", false},
      {"https://tavix.example/Tavix-2.4.0.deb", false},
      {"tavix.app/Tavix-2.4.0.deb", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(MacAppRelease::trustedDownload(c.url, kChannel), c.trusted);
  }
}

// Tests the two build comparisons at their edges, and that note order counts for equality.
TEST(MacAppRelease, ComparesByBuildNumber) {
  const auto release = MacAppRelease::parse(manifest(), kChannel);
  EXPECT_FALSE(release.isNewer(240));
  EXPECT_TRUE(release.isNewer(239));
  EXPECT_FALSE(release.isRequired(200));
  EXPECT_TRUE(release.isRequired(199));

  auto reordered = release;
  reordered.notes = {"  spaced  ", "Faster fills", ""};
  EXPECT_NE(release, reordered);
  EXPECT_EQ(release, MacAppRelease::parse(manifest(), kChannel));
}

}  // namespace
}  // namespace tavix
