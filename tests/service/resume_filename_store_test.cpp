// Tests of the résumé upload names: the name checks, the default name, the named copies, the name
// records of an application and of the account, and the client's rename.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "service/resume_filename_store.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

std::filesystem::path madeFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  return pattern;
}

std::string nameFailure(std::string_view proposed, const std::filesystem::path& source = "/x/resume.pdf") {
  try {
    return ResumeFilenameStore::validatedName(proposed, source);
  } catch (const DesktopServiceError& error) {
    return std::string("error: ") + error.what();
  }
}

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(ResumeUploadName, Checks) {
  const std::string invalid = "error: Enter a filename without slashes, colons, or control characters.";
  const std::string tooLong = "error: Choose a shorter résumé filename (240 bytes or fewer).";
  std::string twoByteLetters;
  for (int i = 0; i < 120; ++i) twoByteLetters += "é";
  struct Case {
    std::string proposed;
    std::filesystem::path source;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  My Résumé \n", "/x/resume.pdf", "My Résumé.pdf"},
      {"CV.PDF", "/x/resume.pdf", "CV.PDF"},
      {"cv.pdf.bak", "/x/resume.pdf", "cv.pdf.bak.pdf"},
      {"CV", "/x/resume", "CV"},
      {".hidden", "/x/resume.pdf", invalid},
      {"a/b", "/x/resume.pdf", invalid},
      {"a\\b", "/x/resume.pdf", invalid},
      {"a:b", "/x/resume.pdf", invalid},
      {"a\tb", "/x/resume.pdf", invalid},
      {"a\u200Bb", "/x/resume.pdf", invalid},
      {"   ", "/x/resume.pdf", invalid},
      {std::string(236, 'a'), "/x/resume.pdf", std::string(236, 'a') + ".pdf"},
      {std::string(237, 'a'), "/x/resume.pdf", tooLong},
      {twoByteLetters, "/x/resume.pdf", tooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    EXPECT_EQ(nameFailure(c.proposed, c.source), c.expected);
  }
}

TEST(ResumeUploadName, DefaultName) {
  struct Case {
    std::optional<std::string> applicant, title;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"élan vital-2", "Senior Backend Engineer (Go)", "ElanVital2-GolangDeveloper.pdf"},
      {"ada lovelace", "Full-Stack React Engineer", "AdaLovelace-FullStackDeveloper.pdf"},
      {std::nullopt, "Data Engineer", "Applicant-DataEngineer.pdf"},
      {"", "Director of Sales", "Applicant-SoftwareDeveloper.pdf"},
      {"Øß", std::nullopt, "Applicant-SoftwareDeveloper.pdf"},
      {"mcDonald o'neil", "Backend Engineer", "McDonaldONeil-BackendDeveloper.pdf"},
      {std::string(120, 'z'), "iOS Engineer", std::string(1, 'Z') + std::string(99, 'z') + "-MobileDeveloper.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ResumeFilenameStore::defaultUploadName(c.applicant, c.title), c.expected);
  }
}

class ResumeFilenameStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = madeFolder("tavix-resume-names-");
    source_ = folder_ / "source" / "resume.pdf";
    std::filesystem::create_directories(source_.parent_path());
    write("%PDF-1.4 first");
    store_.emplace(folder_ / "names");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void write(const std::string& bytes) { std::ofstream(source_, std::ios::trunc) << bytes; }
  DocumentsResponse documents() const {
    DocumentsResponse documents;
    documents.resume = source_.string();
    documents.resumeName = "Given.pdf";
    return documents;
  }
  std::filesystem::path applicationFolder() const { return folder_ / "names" / crypto::sha256Hex(kScope + "\n" + kJob); }

  static inline const std::string kScope = "local";
  static inline const std::string kJob = "https://jobs.example/1";
  std::filesystem::path folder_, source_;
  std::optional<ResumeFilenameStore> store_;
};

// Tests the default name applied once, the application's name winning once renamed, the earlier
// copy kept, and the name carried to a changed résumé.
TEST_F(ResumeFilenameStoreTest, ApplicationNames) {
  const DocumentsResponse first = store_->applying(documents(), kScope, kJob, "Ada-PythonDeveloper.pdf", true);
  const std::filesystem::path content = applicationFolder() / crypto::sha256Hex(std::string("%PDF-1.4 first"));
  EXPECT_EQ(first.resume, std::optional((content / "Ada-PythonDeveloper.pdf").string()));
  EXPECT_EQ(first.resumeName, std::optional<std::string>("Ada-PythonDeveloper.pdf"));
  EXPECT_EQ(first.sourceResumeName, std::optional<std::string>("resume.pdf"));
  EXPECT_EQ(first.previousResumeUploadNames, std::vector<std::string>{"resume.pdf"});
  EXPECT_EQ(modeOf(content), 0700u);
  EXPECT_EQ(modeOf(*first.resume), 0600u);
  // Applied again to unchanged documents: the copy in place is kept, not written again.
  EXPECT_EQ(inodeOf(*store_->applying(documents(), kScope, kJob, "Ada-PythonDeveloper.pdf", true).resume),
            inodeOf(*first.resume));

  const DocumentsResponse renamed = store_->rename(first, " Ada CV ", kScope, kJob);
  EXPECT_EQ(renamed.resume, std::optional((content / "Ada CV.pdf").string()));
  EXPECT_EQ(renamed.sourceResumeName, std::optional<std::string>("resume.pdf"));
  EXPECT_TRUE(std::filesystem::exists(*first.resume));
  EXPECT_EQ(modeOf(applicationFolder() / "name.json"), 0600u);
  // The application's name now wins over the default; the document's earlier names are merged in
  // order without repeats.
  DocumentsResponse withEarlier = documents();
  withEarlier.previousResumeUploadNames = {"resume.pdf", "Zed.pdf", "Ada CV.pdf"};
  const DocumentsResponse again = store_->applying(withEarlier, kScope, kJob, "Ada-PythonDeveloper.pdf", true);
  EXPECT_EQ(again.resumeName, std::optional<std::string>("Ada CV.pdf"));
  EXPECT_EQ(again.previousResumeUploadNames, (std::vector<std::string>{"Ada CV.pdf", "Zed.pdf", "resume.pdf"}));

  // A changed résumé gets its own content folder under the same name.
  write("%PDF-1.4 second");
  const DocumentsResponse changed = store_->applying(documents(), kScope, kJob, "Ada-PythonDeveloper.pdf", true);
  EXPECT_EQ(changed.resume,
            std::optional((applicationFolder() / crypto::sha256Hex(std::string("%PDF-1.4 second")) / "Ada CV.pdf").string()));

  // An unreadable record falls back to the default name; another job has none of this one's.
  std::ofstream(applicationFolder() / "name.json", std::ios::trunc) << "\"a/b\"";
  EXPECT_EQ(store_->applying(documents(), kScope, kJob, "Ada-PythonDeveloper.pdf", true).resumeName,
            std::optional<std::string>("Ada-PythonDeveloper.pdf"));
  EXPECT_EQ(store_->applying(documents(), kScope, kJob + "/other", std::nullopt, true).resumeName,
            std::optional<std::string>("Given.pdf"));
}

// Tests the default name given to a résumé that is no PDF: it takes the résumé's own extension in
// place of ".pdf", never both; a PDF keeps the name as it is.
TEST_F(ResumeFilenameStoreTest, DefaultNameOfAnotherKind) {
  const std::filesystem::path docx = folder_ / "source" / "resume.docx";
  std::ofstream(docx) << "PK docx";
  DocumentsResponse word = documents();
  word.resume = docx.string();
  EXPECT_EQ(store_->applying(word, kScope, kJob, "Ada-PythonDeveloper.pdf", true).resumeName,
            std::optional<std::string>("Ada-PythonDeveloper.docx"));
  EXPECT_EQ(store_->applying(word, kScope, kJob, "Ada-PythonDeveloper.pdf", false).resumeName,
            std::optional<std::string>("Ada-PythonDeveloper.docx"));
  EXPECT_EQ(store_->applying(documents(), kScope, kJob, "Ada-PythonDeveloper.pdf", true).resumeName,
            std::optional<std::string>("Ada-PythonDeveloper.pdf"));
}

// Tests the refusals: no résumé to rename, an invalid new name; and documents without a résumé
// come back unchanged from applying.
TEST_F(ResumeFilenameStoreTest, Refusals) {
  DocumentsResponse none;
  none.resumeName = "Given.pdf";
  EXPECT_EQ(store_->applying(none, kScope, kJob, "Default.pdf", true).resume, std::nullopt);
  for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
           {"New.pdf", "Load a résumé before renaming it."},
           {"a:b", "Enter a filename without slashes, colons, or control characters."}}) {
    SCOPED_TRACE(name);
    try {
      (void)store_->rename(name == "New.pdf" ? none : documents(), name, kScope, kJob);
      ADD_FAILURE() << "renamed";
    } catch (const DesktopServiceError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(applicationFolder() / "name.json"));
}

// Tests the account's name: six earlier names at most, most recent first, never the new name, and
// the account's name chosen when names are not per job.
TEST_F(ResumeFilenameStoreTest, AccountName) {
  DocumentsResponse current = documents();
  for (int index = 0; index < 9; ++index) {
    current = store_->renameCommon(current, "Name" + std::to_string(index % 8), kScope, kJob);
  }
  const Json stored = Json::parse(files::readFile(folder_ / "names" / ("account-" + crypto::sha256Hex(kScope)) / "upload-name.json"));
  EXPECT_EQ(stored.at("name"), "Name0.pdf");
  EXPECT_EQ(stored.at("previousNames"),
            (Json{"Name7.pdf", "Name6.pdf", "Name5.pdf", "Name4.pdf", "Name3.pdf", "Name2.pdf"}));
  const DocumentsResponse applied = store_->applying(documents(), kScope, kJob, "Default.pdf", false);
  EXPECT_EQ(applied.resumeName, std::optional<std::string>("Name0.pdf"));
  EXPECT_EQ(applied.previousResumeUploadNames,
            (std::vector<std::string>{"Name2.pdf", "Name3.pdf", "Name4.pdf", "Name5.pdf", "Name6.pdf", "Name7.pdf",
                                      "resume.pdf"}));
}

// Tests the client's rename against a scripted local service: announced once, applied on the next
// load without a request, and a job without a résumé refused without an announcement.
TEST(ResumeRename, ThroughTheClient) {
  ScriptedServer server;
  DesktopService::Options options;
  options.cloud = std::make_shared<FakeCloudAccount>();
  auto service = DesktopService::create(server.url(), "TOKEN", options);
  const std::filesystem::path folder = madeFolder("tavix-rename-");
  const std::string resume = (folder / "resume.pdf").string();
  std::ofstream(resume) << "%PDF-1.4 rename";
  const Job job = Job::fromJson({{"id", "id-r"}, {"url", "https://jobs.example/rename"}, {"target_url", "https://jobs.example/rename"},
                                 {"company", "Acme"}, {"title", "Python Engineer"}, {"has_resume", true},
                                 {"has_cover_letter", false}, {"policy", {{"mode", "guided"}, {"reason", "ok"}}}});
  server.replyJson(200, Json{{"resume", resume}}.dump());
  const auto revision = service->resumeDocumentsRevision.get();
  const DocumentsResponse renamed = blockOn(service->renameResume(job, "Ada Lovelace CV"));
  EXPECT_EQ(renamed.resumeName, std::optional<std::string>("Ada Lovelace CV.pdf"));
  EXPECT_EQ(std::filesystem::path(*renamed.resume).filename(), "Ada Lovelace CV.pdf");
  EXPECT_EQ(service->resumeDocumentsRevision.get(), revision + 1);
  EXPECT_EQ(service->resumeDocumentsUpdatedJobURL, std::optional(job.url));
  EXPECT_EQ(blockOn(service->documents(job)).resume, renamed.resume);
  EXPECT_EQ(server.received().size(), 1u);

  Job other = job;
  other.url = "https://jobs.example/none";
  server.replyJson(200, Json::object().dump());
  try {
    (void)blockOn(service->renameResume(other, "New"));
    ADD_FAILURE() << "renamed";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Load a résumé before renaming it.");
  }
  EXPECT_EQ(service->resumeDocumentsRevision.get(), revision + 1);
  service->stop();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavix
