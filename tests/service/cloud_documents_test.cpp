// Tests of the cloud side of the documents client: the conditional download with the disk record,
// the written files, the one-run-per-job guard of tailoring and the normalised job keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "cloud/desktop_service_error.h"
#include "platform/async/spawn.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

// A cloud account whose document downloads are scripted.
class DocumentsCloud : public FakeCloudAccount {
 public:
  struct Download {
    std::string jobID;
    bool baseResume;
    std::optional<std::string> etag;
  };
  std::vector<Download> downloads;
  std::function<CloudDocumentData(const Download&)> answer;

  Task<CloudDocumentData> documentData(std::string jobID, bool baseResume, std::optional<std::string> etag) override {
    downloads.push_back({jobID, baseResume, etag});
    co_return answer(downloads.back());
  }
};

std::string envelopeFor(const std::string& content, bool tailored = true) {
  const Json resume = {{"filename", "Tailored.pdf"}, {"content_type", "application/pdf"}, {"size", content.size()},
                       {"sha256", crypto::sha256Hex(content)}, {"content_base64", crypto::base64Encode(content)}};
  return Json{{"documents", {{"resume", "Tailored.pdf"}, {"resume_is_tailored", tailored}, {"cover_letter", "x.pdf"}}},
              {"transfer", {{"resume", resume}}}}
      .dump();
}

// What the guided tour heard.
class RecordedTourEvents : public ServiceTourEvents {
 public:
  void recordSearched() override { ++searches; }
  void recordTailored(const std::string& jobURL) override { tailored.push_back(jobURL); }
  int searches = 0;
  std::vector<std::string> tailored;
};

Job jobAt(const std::string& url, const std::string& target) {
  return Job::fromJson({{"id", "id"}, {"url", url}, {"target_url", target}, {"company", "Example"},
                        {"title", "Engineer"}, {"has_resume", true}, {"has_cover_letter", false},
                        {"policy", {{"mode", "guided"}, {"reason", "ok"}}}});
}

class CloudDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = std::make_shared<DocumentsCloud>();
    cloud_->configured_ = true;
    cloud_->connected_ = true;
    cloud_->url_ = "https://cloud.example/";
    DesktopService::Options options;
    options.cloud = cloud_;
    options.tourEvents = tour_;
    service_ = DesktopService::create(options);
  }
  void TearDown() override { service_->stop(); }

  std::shared_ptr<DocumentsCloud> cloud_;
  std::shared_ptr<RecordedTourEvents> tour_ = std::make_shared<RecordedTourEvents>();
  std::shared_ptr<DesktopService> service_;
};

// Tests a download written into the documents folder, its record reused after "not modified", and
// a second download without a tag once the file of the record is gone.
TEST_F(CloudDocumentsTest, ConditionalDownloadWithTheDiskRecord) {
  const std::string pdf = "%PDF-1.7 tailored for Example";
  cloud_->answer = [&](const DocumentsCloud::Download& download) -> CloudDocumentData {
    if (download.etag) return {std::nullopt, download.etag};
    return {envelopeFor(pdf), std::string("\"v1\"")};
  };
  const Job job = jobAt("https://jobs.example/1?a=b+c", "https://jobs.example/1/apply");
  const DocumentsResponse first = blockOn(service_->documents(job));
  ASSERT_TRUE(first.resume);
  // Written into the documents folder, and presented under its upload name.
  const auto written = DesktopService::documentsFolder() / crypto::sha256Hex(pdf) / "Tailored.pdf";
  EXPECT_TRUE(std::filesystem::exists(written));
  EXPECT_EQ(first.sourceResumeName, std::optional<std::string>("Tailored.pdf"));
  EXPECT_FALSE(first.coverLetter);  // named, but not transferred
  EXPECT_EQ(cloud_->downloads.at(0).jobID, job.url);

  // Another session of the same account: the record's tag is sent and the record's documents used.
  cloud_->revision_ = "R2";
  EXPECT_EQ(blockOn(service_->documents(job)).resume, first.resume);
  ASSERT_EQ(cloud_->downloads.size(), 2u);
  EXPECT_EQ(cloud_->downloads.at(1).etag, std::optional<std::string>("\"v1\""));

  // The file is gone: the record is dropped, the documents downloaded again without a tag and
  // written again.
  std::filesystem::remove(written);
  cloud_->revision_ = "R3";
  EXPECT_EQ(blockOn(service_->documents(job)).resume, first.resume);
  EXPECT_TRUE(std::filesystem::exists(written));
  ASSERT_EQ(cloud_->downloads.size(), 3u);
  EXPECT_FALSE(cloud_->downloads.at(2).etag);
  EXPECT_TRUE(service_->hostedDocumentCache.load(service_->documentAccountScope(), DesktopService::documentCacheKey(job.url)));
}

// Tests the refusals of the cloud path: signed out (remembered), and an answer without a résumé.
TEST_F(CloudDocumentsTest, Refusals) {
  cloud_->connected_ = false;
  const Job job = jobAt("https://jobs.example/2", "https://jobs.example/2/apply");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      (void)blockOn(service_->documents(job));
      ADD_FAILURE() << "loaded";
    } catch (const DesktopServiceError& error) {
      EXPECT_STREQ(error.what(), "Sign in again to load your résumé.");
    }
  }
  EXPECT_TRUE(cloud_->downloads.empty());
  cloud_->connected_ = true;
  cloud_->revision_ = "R9";  // the sign-in renews the session
  cloud_->answer = [](const DocumentsCloud::Download&) -> CloudDocumentData {
    return {Json{{"documents", Json::object()}, {"transfer", Json::object()}}.dump(), std::nullopt};
  };
  EXPECT_THROW(
      {
        try {
          (void)blockOn(service_->documents(job));
        } catch (const DesktopServiceError& error) {
          EXPECT_STREQ(error.what(), "Tavix Cloud did not return a résumé document.");
          throw;
        }
      },
      DesktopServiceError);
}

// Tests the normalised keys of a job and the refusal of a second run while one holds them.
TEST_F(CloudDocumentsTest, OneCloudRunPerJob) {
  const Job job = jobAt("https://Jobs.Example/roles/1/?utm_campaign=x&Ref=y&id=7#top",
                        "https://acme.wd5.myworkdayjobs.com/en-US/careers/job/1");
  const std::string scope = service_->documentAccountScope();
  EXPECT_EQ(service_->cloudTailoringKeys(job),
            (std::set<std::string>{scope + "|https://jobs.example/roles/1?id=7",
                                   scope + "|https://acme.wd5.myworkdayjobs.com/careers/job/1"}));
  const Job sameTarget = jobAt("https://other.example/9", "https://acme.wd5.myworkdayjobs.com/en-US/careers/job/1/");
  bool heldWhileRunning = false;
  cloud_->reply = [&](const FakeCloudAccount::Call& call) -> Json {
    heldWhileRunning = service_->isCloudTailoringResume(sameTarget);
    if (call.path == "v1/jobs/tailor") throw DesktopServiceError::server("Cloud request failed (HTTP 500).");
    return Json::object();
  };
  Job complete = job;
  complete.fullDescription = std::string(100, 'd');
  const auto revision = service_->resumeDocumentsRevision.get();
  EXPECT_THROW((void)blockOn(service_->tailorResumeInCloud(complete, "", {}, false, "app-1")), DesktopServiceError);
  EXPECT_TRUE(service_->cloudTailoringJobs.get().empty());
  EXPECT_TRUE(heldWhileRunning);
  EXPECT_FALSE(service_->isCloudTailoringResume(sameTarget));
  EXPECT_EQ(cloud_->calls.size(), 1u);
  EXPECT_EQ(service_->resumeDocumentsRevision.get(), revision + 1);
  EXPECT_EQ(service_->resumeDocumentsUpdatedJobURL, complete.url);
  const auto& body = *cloud_->calls.back().body;
  EXPECT_EQ(body.at("job_id"), complete.url);
  EXPECT_EQ(body.at("automation"), (Json{{"application_id", "app-1"}, {"engine", "embedded"}, {"turn", 0}, {"platform", "other"}}));
  EXPECT_EQ(body.at("automatic_job_skills"), false);
}

// Tests that a cloud run tells the guided tour about the job only when it returns a tailored
// résumé that can be reused.
TEST_F(CloudDocumentsTest, TailoredRunTellsTheTour) {
  for (const bool tailored : {true, false}) {
    SCOPED_TRACE(tailored ? "tailored" : "not tailored");
    tour_->tailored.clear();
    const std::string pdf = std::string("%PDF-1.7 run ") + (tailored ? "a" : "b");
    cloud_->reply = [&](const FakeCloudAccount::Call&) { return Json::parse(envelopeFor(pdf, tailored)); };
    Job job = jobAt("https://jobs.example/tour/1", "https://jobs.example/tour/1/apply");
    job.fullDescription = std::string(120, 'd');
    const DocumentsResponse documents = blockOn(service_->tailorResumeInCloud(job, "", {}, false, std::nullopt));
    EXPECT_EQ(documents.resumeIsTailored, std::optional(tailored));
    EXPECT_EQ(tour_->tailored, tailored ? std::vector<std::string>{job.url} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tavix
