// Tests of the documents client: the request, one shared load per job, the forced refresh, the
// reload when a remembered file is gone, and the reuse of a tailored résumé.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "service_test_support.h"

namespace tavix {
namespace {

// Whether the documents present this file's résumé: a named copy with its bytes, made from it.
::testing::AssertionResult namedCopyOf(const DocumentsResponse& documents, const std::string& file) {
  if (!documents.resume) return ::testing::AssertionFailure() << "no résumé";
  if (documents.sourceResumeName != std::filesystem::path(file).filename().string()) {
    return ::testing::AssertionFailure() << "made from " << documents.sourceResumeName.value_or("nothing");
  }
  auto bytes = [](const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  };
  if (bytes(*documents.resume) != bytes(file)) return ::testing::AssertionFailure() << *documents.resume << " differs";
  return ::testing::AssertionSuccess();
}

Job jobAt(const std::string& url) {
  return Job::fromJson({{"id", "id-" + url}, {"url", url}, {"target_url", url + "/apply"}, {"company", "Example"},
                        {"has_resume", true}, {"has_cover_letter", false},
                        {"policy", {{"mode", "guided"}, {"reason", "ok"}}}});
}

class DocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    service_ = DesktopService::create(server_.url(), "TOKEN", options);
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-documents-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    resume_ = (folder_ / "resume.pdf").string();
    std::ofstream(resume_) << "%PDF-1.4";
  }
  void TearDown() override {
    service_->stop();
    std::filesystem::remove_all(folder_);
  }
  void reply(const std::string& documents) { server_.replyJson(200, documents); }
  std::string resumeReply(bool tailored = false) {
    return R"({"resume": ")" + resume_ + R"(", "resume_name": "Ada.pdf", "resume_is_tailored": )" +
           (tailored ? "true" : "false") + R"(, "unknown_key": 1})";
  }

  ScriptedServer server_;
  std::shared_ptr<DesktopService> service_;
  std::filesystem::path folder_;
  std::string resume_;
};

TEST_F(DocumentsTest, OneLoadPerJobUntilARefreshOrAMissingFile) {
  reply(resumeReply());
  const DocumentsResponse first = blockOn(service_->documents(jobAt("http://a.example/1")));
  EXPECT_TRUE(namedCopyOf(first, resume_));
  // The default upload name (no profile, no title) comes before the service's.
  EXPECT_EQ(first.resumeName, "Applicant-SoftwareDeveloper.pdf");
  EXPECT_EQ(first.resumeIsTailored, false);
  ASSERT_EQ(server_.received().size(), 1u);
  const auto request = server_.received().at(0);
  EXPECT_EQ(request.head.substr(0, request.head.find("\r\n")), "POST /api/documents HTTP/1.1");
  EXPECT_EQ(json::parse(request.body), (json::Json{{"url", "http://a.example/1"}, {"base_resume", false}}));

  // The same job again: no request. The base résumé is another key.
  EXPECT_TRUE(namedCopyOf(blockOn(service_->documents(jobAt("http://a.example/1"))), resume_));
  EXPECT_EQ(server_.received().size(), 1u);
  reply(resumeReply());
  blockOn(service_->documents(jobAt("http://a.example/1"), true));
  EXPECT_EQ(json::parse(server_.received().back().body).at("base_resume"), true);

  // A forced refresh loads again.
  reply(R"({})");
  EXPECT_EQ(blockOn(service_->documents(jobAt("http://a.example/1"), false, true)).resume, std::nullopt);
  EXPECT_EQ(server_.received().size(), 3u);

  // Documents that name a file that is not here: their content is transferred and verified into
  // the documents folder of the caches; a transfer without a résumé leaves none.
  const std::string pdf = "%PDF-1.4 transferred";
  const json::Json transferred = {{"filename", "Ada.pdf"}, {"content_type", "application/pdf"},
                                  {"size", pdf.size()}, {"sha256", crypto::sha256Hex(pdf)},
                                  {"content_base64", crypto::base64Encode(pdf)}};
  reply(R"({"resume": "/nonexistent/resume.pdf", "cover_letter": "/nonexistent/letter.pdf"})");
  reply(json::Json{{"resume", transferred}}.dump());
  const DocumentsResponse moved = blockOn(service_->documents(jobAt("http://a.example/2")));
  const std::string movedFile = (DesktopService::documentsFolder() / crypto::sha256Hex(pdf) / "Ada.pdf").string();
  EXPECT_TRUE(namedCopyOf(moved, movedFile));
  EXPECT_FALSE(moved.coverLetter);
  ASSERT_EQ(server_.received().size(), 5u);
  EXPECT_EQ(server_.received().at(4).head.substr(0, server_.received().at(4).head.find("\r\n")),
            "POST /api/documents/transfer HTTP/1.1");
  EXPECT_EQ(json::parse(server_.received().at(4).body), json::parse(server_.received().at(3).body));

  // A remembered value whose file has gone since: loaded once more with a forced refresh.
  std::filesystem::remove(movedFile);
  reply(resumeReply());
  EXPECT_TRUE(namedCopyOf(blockOn(service_->documents(jobAt("http://a.example/2"))), resume_));
  EXPECT_EQ(server_.received().size(), 6u);
}

TEST_F(DocumentsTest, ConcurrentRequestsShareOneLoadAndAFailureIsRemembered) {
  reply(resumeReply());
  auto first = spawn(service_->documents(jobAt("http://a.example/1")));
  auto second = spawn(service_->documents(jobAt("http://a.example/1")));
  EXPECT_TRUE(namedCopyOf(blockOn(first.value()), resume_));
  EXPECT_TRUE(namedCopyOf(blockOn(second.value()), resume_));
  EXPECT_EQ(server_.received().size(), 1u);

  // A failure is remembered for the key until a forced refresh.
  server_.replyJson(500, R"({"error": "The documents are not ready."})");
  EXPECT_THROW(blockOn(service_->documents(jobAt("http://a.example/3"))), DesktopServiceError);
  EXPECT_THROW(blockOn(service_->documents(jobAt("http://a.example/3"))), DesktopServiceError);
  EXPECT_EQ(server_.received().size(), 2u);
  reply(resumeReply());
  EXPECT_TRUE(namedCopyOf(blockOn(service_->documents(jobAt("http://a.example/3"), false, true)), resume_));
  EXPECT_EQ(server_.received().size(), 3u);
}

// Tests a request whose load a newer one of the same key superseded while it ran (another forced
// refresh, the invalidation of a finished tailoring run): it is served the newer load's documents
// rather than cancelled; a new scope of the cache still cancels it.
TEST_F(DocumentsTest, ASupersededLoadServesTheNewerOne) {
  struct Case {
    const char* name;
    std::function<Task<void>(std::shared_ptr<DesktopService>, std::string)> supersede;
    bool cancelled;
  };
  const std::vector<Case> cases = {
      {"forced refresh",
       [](std::shared_ptr<DesktopService> service, std::string url) -> Task<void> {
         (void)co_await service->documents(jobAt(url), false, true);
       },
       false},
      {"invalidated",
       [](std::shared_ptr<DesktopService> service, std::string url) -> Task<void> {
         service->documentRequests.invalidate(DesktopService::documentCacheKey(url, false));
         co_return;
       },
       false},
      {"new scope",
       [](std::shared_ptr<DesktopService> service, std::string) -> Task<void> {
         service->documentRequests.activate("another scope");
         co_return;
       },
       true},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = "http://superseded.example/" + std::to_string(++index);
    // The superseded load may or may not have sent its request before it was dropped.
    reply(resumeReply());
    reply(resumeReply());
    // Started in this order: the first request's load is running when the second task supersedes it.
    auto first = spawn(service_->documents(jobAt(url)));
    auto second = spawn(c.supersede(service_, url));
    if (c.cancelled) {
      EXPECT_THROW(blockOn(first.value()), CancellationError);
    } else {
      EXPECT_TRUE(namedCopyOf(blockOn(first.value()), resume_));
    }
    blockOn(second.value());
  }
}

TEST_F(DocumentsTest, ReusableTailoredDocuments) {
  struct Case {
    const char* what;
    std::string reply;
    bool reusable;
  };
  const Case cases[] = {
      {"a tailored PDF that exists", resumeReply(true), true},
      {"the base résumé", resumeReply(false), false},
      {"a failed latest attempt",
       R"({"resume": ")" + resume_ + R"(", "resume_is_tailored": true, "latest_tailoring_attempt": {"status": "failed", "errors": []}})",
       false},
      {"a tailored file that is not a PDF", R"({"resume": ")" + resume_ + R"(.docx", "resume_is_tailored": true})", false},
      {"a request that fails", "", false},
  };
  std::ofstream(resume_ + ".docx") << "PK";
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.reply.empty()) {
      server_.replyJson(503, R"({"error": "unavailable"})");
    } else {
      reply(c.reply);
    }
    const auto documents = blockOn(service_->reusableTailoredDocuments(jobAt("http://a.example/r" + std::to_string(index++))));
    EXPECT_EQ(documents.has_value(), c.reusable);
  }
}

}  // namespace
}  // namespace tavix
