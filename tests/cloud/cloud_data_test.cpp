// Tests the account object's cloud context data against the cloud stand-in: the conditional
// download of documents, the catalog's entity-tag revalidation, the LaTeX sources and the tour offer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "cloud_test_support.h"
#include "memory_refresh_token_store.h"
#include "model/wire_job_search.h"
#include "model/wire_transfer.h"
#include "platform/files/files.h"

namespace tavix {
namespace {

using test::kEmail;
using test::kPassword;

class CloudDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_.createAccount(kEmail, kPassword);
    ASSERT_TRUE(blockOn(model_.signIn(kEmail, kPassword))) << model_.status.get();
    const auto resume = files_.path() / "cv.pdf";
    // A résumé with text the stand-in reads: it tailors and writes sources only from an account's own text.
    std::ofstream(resume, std::ios::binary) << "%PDF-1.4\n1 0 obj\n<< /Length 44 >>\nstream\n"
                                               "BT /F1 11 Tf 72 720 Td (Ada Lovelace) Tj ET\nendstream\nendobj\n%%EOF\n";
    ASSERT_TRUE(blockOn(model_.importResume(resume.string()))) << model_.status.get();
  }
  HostedAccountModel::SaveFileChooser saveTo(std::string name, std::string* proposed = nullptr) {
    return [this, name, proposed](std::string offered) -> Task<std::optional<std::string>> {
      if (proposed) *proposed = offered;
      co_return (files_.path() / name).string();
    };
  }

  test::CloudStandIn cloud_;
  test::TempFolder files_;
  HostedAccountModel model_{HostedConnectionConfiguration(cloud_.api()), std::make_shared<test::MemoryRefreshTokenStore>()};
};

// Tests that a download comes with an entity tag and is answered "not modified" for that tag.
TEST_F(CloudDataTest, DocumentDownloadRevalidates) {
  const auto first = blockOn(model_.documentData("https://a.example/1", false, std::nullopt));
  ASSERT_TRUE(first.data && first.etag);
  const auto envelope = json::decode<DocumentTransferEnvelope>(json::parse(*first.data));
  EXPECT_TRUE(envelope.transfer.resume);
  const auto second = blockOn(model_.documentData("https://a.example/1", false, first.etag));
  EXPECT_FALSE(second.data);
  EXPECT_EQ(second.etag, first.etag);
  cloud_.inject("v1/application-documents", 500, 1, {{"detail", "  "}});
  try {
    (void)blockOn(model_.documentData("https://a.example/1", false, std::nullopt));
    ADD_FAILURE() << "no error";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Could not load résumé (HTTP 500).");
  }
}

// Tests that the same criteria revalidate the remembered page and other criteria do not.
TEST_F(CloudDataTest, CatalogSearchRevalidates) {
  const json::Json criteria = {{"roles", {"engineer"}}};
  const CatalogSearchPage page = blockOn(model_.catalogSearch(criteria));
  EXPECT_FALSE(page.jobs.empty());
  const CatalogSearchPage again = blockOn(model_.catalogSearch(criteria));  // answered 304, served from memory
  EXPECT_EQ(again.jobs, page.jobs);
  EXPECT_EQ(again.nextOffset, page.nextOffset);
  EXPECT_EQ(cloud_.requests("GET v1/jobs/catalog-search"), 2);
  EXPECT_EQ(blockOn(model_.catalogPolicy()).maxDays, 30);
  // A search whose address would pass 7,500 bytes goes by POST.
  const json::Json large = {{"roles", {std::string(8'000, 'x')}}};
  EXPECT_EQ(blockOn(model_.catalogSearch(large)).jobs.size(), 0u);
  EXPECT_EQ(cloud_.requests("POST v1/jobs/catalog-search"), 1);
}

// Tests the catalog replies as records: a policy or page the reader accepts (an unknown key is
// ignored, a null next offset is none) decodes, one missing a required key or with a wrong type
// fails with the reader's error naming the key, and a refusal fails with the service's detail.
TEST_F(CloudDataTest, CatalogRepliesAreStrictRecords) {
  const json::Json policy = {{"title", "Latest Jobs"}, {"placeholder", "Roles"}, {"enabled_filters", {"skills"}},
                             {"role_suggestions", {"Data Analyst"}}, {"default_days", 7}, {"max_days", 21},
                             {"work_modes", {"remote"}}, {"max_roles", 3}};
  const json::Json job = {{"id", "j1"}, {"url", "https://boards.greenhouse.io/acme/jobs/1"}, {"company", "Acme"},
                          {"policy", {{"mode", "guided"}, {"reason", "Safe."}}},
                          {"target_url", "https://boards.greenhouse.io/acme/jobs/1"}, {"has_resume", false},
                          {"has_cover_letter", false}};
  const json::Json page = {{"jobs", json::Json::array({job})}, {"total", 1}, {"searched", 40}, {"notice", ""},
                           {"policy", policy}, {"reset", false}, {"next_offset", nullptr}, {"target_roles", json::Json::array()},
                           {"skill_keywords", json::Json::array()}, {"priority_companies", json::Json::array()}};
  auto with = [](json::Json base, const char* key, json::Json value) {
    if (value.is_discarded()) {
      base.erase(key);
    } else {
      base[key] = std::move(value);
    }
    return base;
  };
  const json::Json gone(json::Json::value_t::discarded);
  struct Case {
    const char* name;
    bool policyPath;  // the reply of v1/jobs/search-policy, else of v1/jobs/catalog-search
    int status;
    json::Json body;
    std::string outcome;  // "" when it decodes, else the start of the error message
  };
  const std::vector<Case> cases = {
      {"policy", true, 200, policy, ""},
      {"policy with an unknown key", true, 200, with(policy, "theme", "dark"), ""},
      {"policy without max_roles", true, 200, with(policy, "max_roles", gone), "max_roles"},
      {"policy with max_days as text", true, 200, with(policy, "max_days", "21"), "max_days"},
      {"policy with null work_modes", true, 200, with(policy, "work_modes", nullptr), "work_modes"},
      {"policy refused", true, 503, {{"detail", "Catalog resting."}}, "Catalog resting."},
      {"page", false, 200, page, ""},
      {"page without reset", false, 200, with(page, "reset", gone), "reset"},
      {"page whose policy lacks a title", false, 200, with(page, "policy", with(policy, "title", gone)), "title"},
      {"page with jobs as an object", false, 200, with(page, "jobs", json::Json::object()), "jobs"},
      {"page with a job without url", false, 200, with(page, "jobs", json::Json::array({with(job, "url", gone)})), "url"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_.inject(c.policyPath ? "v1/jobs/search-policy" : "v1/jobs/catalog-search", c.status, 1, c.body);
    std::string failure;
    try {
      if (c.policyPath) {
        EXPECT_EQ(blockOn(model_.catalogPolicy()).maxDays, 21);
      } else {
        const CatalogSearchPage decoded = blockOn(model_.catalogSearch({{"roles", {"analyst"}}}));
        ASSERT_EQ(decoded.jobs.size(), 1u);
        EXPECT_EQ(decoded.jobs.front().company, "Acme");
        EXPECT_EQ(decoded.policy.maxRoles, 3);
        EXPECT_EQ(decoded.nextOffset, std::nullopt);
      }
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (c.outcome.empty()) {
      EXPECT_EQ(failure, "");
    } else {
      EXPECT_THAT(failure, ::testing::HasSubstr(c.outcome));
    }
  }
}

// Tests that the tailored source of a job whose URL holds "+" is the source of that job: the plus
// reaches the service as "%2B", not as a space.
TEST_F(CloudDataTest, TailoredSourceKeepsThePlusOfTheJobURL) {
  const std::string job = "https://a.example/jobs?role=C++";
  EXPECT_THROW((void)blockOn(model_.saveTailoredOverleafSource(job, saveTo("t.tex"))), DesktopServiceError);
  (void)blockOn(model_.request<json::Json>("v1/jobs/tailor", "POST",
                                           json::Json{{"job_id", job}, {"job", {{"title", "Dev"}}}}));
  std::string proposed;
  EXPECT_EQ(blockOn(model_.saveTailoredOverleafSource(job, saveTo("t.tex", &proposed))), "t.tex");
  EXPECT_EQ(proposed, "tailored_resume.tex");
  const std::string source = files::readFile(files_.path() / "t.tex");
  EXPECT_EQ(source.substr(0, source.find('\n')), "% Job: " + job);
}

// Tests the export of the base source into the chosen file and its status, and the upload of one.
TEST_F(CloudDataTest, ExportAndUploadOfTheBaseSource) {
  std::string proposed;
  blockOn(model_.exportOverleafSource(saveTo("base.tex", &proposed)));
  EXPECT_EQ(model_.status.get(), "Overleaf source saved.");
  EXPECT_EQ(proposed, "cv.tex");
  EXPECT_FALSE(files::readFile(files_.path() / "base.tex").empty());
  EXPECT_FALSE(model_.busy.get());

  const auto own = files_.path() / "Mine.TEX";
  std::ofstream(own) << "\\documentclass{article}";
  blockOn(model_.importOriginalOverleafSource(own.string()));
  EXPECT_EQ(model_.status.get(), "Original Overleaf layout saved for tailoring.");
  EXPECT_EQ(model_.resumeSourceFilename.get(), std::optional<std::string>("resume.tex"));
  blockOn(model_.exportOverleafSource(saveTo("again.tex")));
  EXPECT_EQ(files::readFile(files_.path() / "again.tex"), "\\documentclass{article}");
  blockOn(model_.importOriginalOverleafSource((files_.path() / "notes.txt").string()));
  EXPECT_EQ(model_.errorMessage.get(), std::optional<std::string>("Choose the original résumé .tex source file."));
}

// Tests the tour offer after a completed onboarding, once per account until it was shown.
TEST_F(CloudDataTest, TourOfferedOnceCompleted) {
  model_.showPortalTour = false;
  ASSERT_TRUE(blockOn(model_.saveOnboarding({}, true)));
  EXPECT_FALSE(model_.needsOnboarding.get());
  EXPECT_TRUE(model_.showPortalTour.get());
  model_.markPortalTourPresented();
  model_.showPortalTour = false;
  ASSERT_TRUE(blockOn(model_.saveOnboarding({}, true)));
  EXPECT_FALSE(model_.showPortalTour.get());
}

}  // namespace
}  // namespace tavix
