// Tests of the job a LinkedIn page selects: which posted addresses and texts are taken, and when the
// job already selected is continued rather than a new one built.
#include <gtest/gtest.h>

#include "sites/application_routes.h"

namespace tavix::testing {
namespace {

using Posted = std::map<std::string, std::string>;

Posted posted(const std::string& url) {
  return {{"url", url}, {"title", "Data Engineer"}, {"description", "Build pipelines."}};
}

struct RefusalCase {
  const char* name;
  Posted message;
};

class LinkedInSelectedJobRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LinkedInSelectedJobRefusal, KeepsTheCurrentSelection) {
  EXPECT_EQ(LinkedInSelectedJob::makeJob(GetParam().message, std::nullopt), std::nullopt);
}

Posted with(Posted message, const std::string& key, const std::string& value) {
  message[key] = value;
  return message;
}

Posted without(Posted message, const std::string& key) {
  message.erase(key);
  return message;
}

const std::string kView = "https://www.linkedin.com/jobs/view/4012345678/";

INSTANTIATE_TEST_SUITE_P(
    Messages, LinkedInSelectedJobRefusal,
    ::testing::Values(
        RefusalCase{"search_results", posted("https://www.linkedin.com/jobs/search/?keywords=data")},
        RefusalCase{"apply_suffix", posted("https://www.linkedin.com/jobs/view/123/apply/")},
        RefusalCase{"capitalised_path", posted("https://www.linkedin.com/Jobs/View/123")},
        RefusalCase{"two_slashes", posted("https://www.linkedin.com/jobs/view/123//")},
        RefusalCase{"letters_in_id", posted("https://www.linkedin.com/jobs/view/12a3")},
        RefusalCase{"other_host", posted("https://linkedin.com.example/jobs/view/123")},
        RefusalCase{"lookalike_host", posted("https://notlinkedin.com/jobs/view/123")},
        RefusalCase{"other_scheme", posted("ftp://www.linkedin.com/jobs/view/123")},
        RefusalCase{"no_url", without(posted(kView), "url")},
        RefusalCase{"not_a_url", posted("linkedin jobs view 123")},
        RefusalCase{"no_title", without(posted(kView), "title")},
        RefusalCase{"blank_title", with(posted(kView), "title", "   ")},
        RefusalCase{"title_of_unicode_spaces", with(posted(kView), "title", "\u2003\u00a0\u3000")},
        RefusalCase{"blank_description", with(posted(kView), "description", "\n\t ")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkedInSelectedJob, ANewJobComesFromItsAddress) {
  const std::string url = "https://WWW.LinkedIn.com/jobs/view/4012345678?trk=search";
  const auto job = LinkedInSelectedJob::makeJob(with(posted(url), "location", "  "), std::nullopt);
  ASSERT_TRUE(job);
  const Job fresh = Job::browsedPage(url);
  EXPECT_EQ(job->id, fresh.id);
  EXPECT_EQ(job->url, url);
  EXPECT_EQ(job->company, fresh.company) << "without a company in the message";
  EXPECT_EQ(job->location, fresh.location) << "a blank location leaves the new job's";
  EXPECT_EQ(job->title, "Data Engineer");
  EXPECT_EQ(job->description, "Build pipelines.");
  EXPECT_EQ(job->fullDescription, "Build pipelines.");
}

TEST(LinkedInSelectedJob, TheSameJobAgainKeepsItsIdentity) {
  Job previous = Job::browsedPage(kView + "?currentJobId=1");
  previous.id = "kept-id";
  previous.state = "scored";
  previous.company = "Earlier Co";
  previous.location = "Austin, TX";
  // Same path under another query: the previous job continues with the message's texts.
  auto message = with(posted(kView + "?refId=9"), "company", " Northwind ");
  const auto job = LinkedInSelectedJob::makeJob(message, previous);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->id, "kept-id");
  EXPECT_EQ(job->url, previous.url);
  EXPECT_EQ(job->state, "scored");
  EXPECT_EQ(job->company, " Northwind ") << "a value that is not blank is used as sent";
  EXPECT_EQ(job->location, "Austin, TX");
  EXPECT_EQ(job->title, "Data Engineer");

  // Another job view builds a new job.
  const auto other = LinkedInSelectedJob::makeJob(posted("https://www.linkedin.com/jobs/view/999"), previous);
  ASSERT_TRUE(other);
  EXPECT_NE(other->id, "kept-id");
  EXPECT_EQ(other->url, "https://www.linkedin.com/jobs/view/999");
}

}  // namespace
}  // namespace tavix::testing
