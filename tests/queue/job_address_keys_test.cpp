/*
 * Checks how a job's address text becomes the keys that the queue compares: one for spotting the
 * same application twice, one for telling which jobs share an origin, plus a host test for one job
 * site. The first suite compares pairs of addresses for equality, and the later tests pin the
 * exact text. Text that does not parse as an address comes back unchanged, so it still works as a
 * key.
 */
#include "queue/job_address_keys.h"

#include <gtest/gtest.h>

namespace tavix::queue_detail {
namespace {

// Compares two keys with each other and not with a fixed text, so a row still holds if the
// canonical form changes for both sides alike. ExactCase fixes the form itself.
struct KeyCase {
  const char* name;
  const char* first;
  const char* second;
  bool sameKey;
};

class ApplicationKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Tests that addresses differing only in what does not change the application share a key, and others do not.
TEST_P(ApplicationKeyTest, ComparesAddresses) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.name);
  if (c.sameKey) {
    EXPECT_EQ(applicationKey(c.first), applicationKey(c.second));
  } else {
    EXPECT_NE(applicationKey(c.first), applicationKey(c.second));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationKeyTest,
    ::testing::Values(
        KeyCase{"host case", "https://Jobs.Example.com/apply/1", "https://jobs.example.com/apply/1", true},
        KeyCase{"trailing slash", "https://jobs.example.com/apply/1/", "https://jobs.example.com/apply/1", true},
        KeyCase{"fragment", "https://jobs.example.com/apply/1#top", "https://jobs.example.com/apply/1", true},
        KeyCase{"utm parameter", "https://jobs.example.com/a?utm_source=x", "https://jobs.example.com/a", true},
        KeyCase{"ref parameter", "https://jobs.example.com/a?ref=feed", "https://jobs.example.com/a", true},
        KeyCase{"Ref lowered before the test", "https://jobs.example.com/a?Ref=feed", "https://jobs.example.com/a", true},
        KeyCase{"source, referrer, trackingId", "https://jobs.example.com/a?source=x&referrer=y&trackingId=z",
                "https://jobs.example.com/a", true},
        KeyCase{"parameter order", "https://jobs.example.com/a?b=2&a=1", "https://jobs.example.com/a?a=1&b=2", true},
        KeyCase{"path case counts", "https://jobs.example.com/Apply", "https://jobs.example.com/apply", false},
        KeyCase{"other parameter values", "https://jobs.example.com/a?id=1", "https://jobs.example.com/a?id=2", false},
        KeyCase{"unparsable text only matches itself", "https://jobs.example.com/a b",
                "https://jobs.example.com/a%20b", false}),
    [](const auto& info) {
      // GoogleTest rejects spaces and punctuation in a parameter's name, so "host case" becomes
      // "host_case". Two rows whose names differ only in punctuation would collide. The cast is
      // needed because isalnum is undefined for negative char values.
      std::string name = info.param.name;
      for (auto& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

struct ExactCase {
  const char* address;
  const char* key;
};

// Tests the exact keys, including the worked example of an address reduced to its canonical form.
TEST(ApplicationKey, ComposesTheCanonicalForm) {
  // In the first row the host is lowered, the path loses its last slash, utm_medium and the
  // fragment go, and b=2&a=1 is sorted to a=1&b=2. A bare root keeps one slash, and repeated
  // parameters are sorted but not merged.
  const ExactCase cases[] = {
      {"https://JOBS.Example.com/careers/job/42/?utm_medium=mail&b=2&a=1#apply",
       "https://jobs.example.com/careers/job/42?a=1&b=2"},
      {"https://jobs.example.com//", "https://jobs.example.com/"},
      {"https://jobs.example.com/a?B=1&a=2", "https://jobs.example.com/a?B=1&a=2"},  // ordinal: "B" before "a"
      {"https://jobs.example.com/a?x=2&x=1&x", "https://jobs.example.com/a?x&x=1&x=2"},
      {"https://jobs.example.com/a?utm_source=x", "https://jobs.example.com/a"},
      {"not a url", "not a url"},
      {"https://jobs.example.com/%zz", "https://jobs.example.com/%zz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(applicationKey(c.address), c.key);
  }
}

// Tests the origin key: case-insensitive scheme and host, explicit ports kept, raw text without a host.
TEST(ConcurrencyKey, NamesTheOrigin) {
  // A written :443 makes another key than the same https host without it, although both reach the
  // same port. User information is dropped, and an address starting with // counts as https.
  const ExactCase cases[] = {
      {"HTTPS://Jobs.Example.com/apply?x=1#f", "https://jobs.example.com"},
      {"https://jobs.example.com:443/apply", "https://jobs.example.com:443"},
      {"http://jobs.example.com/apply", "http://jobs.example.com"},
      {"https://user@jobs.example.com:8443/a", "https://jobs.example.com:8443"},
      {"//jobs.example.com/apply", "https://jobs.example.com"},
      {"/apply/relative", "/apply/relative"},
      {"not a url", "not a url"},
      {"mailto:jobs@example.com", "mailto:jobs@example.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(concurrencyKey(c.address), c.key);
  }
}

// Tests the SmartRecruiters test by host, and that text that is no address is not such a job.
TEST(SmartRecruitersAddress, MatchesTheJobHostOnly) {
  // The whole host must match after lowering. Without a scheme the host name is read as part of a
  // path, and the space in the last address makes it unparsable despite the right host.
  EXPECT_TRUE(isSmartRecruitersAddress("https://Jobs.SmartRecruiters.com/Acme/123"));
  EXPECT_FALSE(isSmartRecruitersAddress("https://careers.smartrecruiters.com/Acme"));
  EXPECT_FALSE(isSmartRecruitersAddress("jobs.smartrecruiters.com/Acme"));
  EXPECT_FALSE(isSmartRecruitersAddress("https://jobs.smartrecruiters.com/a b"));
}

}  // namespace
}  // namespace tavix::queue_detail
