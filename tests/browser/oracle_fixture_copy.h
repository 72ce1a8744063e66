// A copy of the fixture sites with the fixture Oracle application also served on the host of the one
// employer whose Oracle identity step the application passes, and the mail spool both the sites and
// the Corvane stand-in's inbox use (named in the environment the stand-in inherits). Removed, with
// the environment entry, when it goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tavix::testing {

struct OracleFixtureCopy {
  explicit OracleFixtureCopy(const std::string& host) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "oracle-entry-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
    root = folder / "fixtures";
    spool = folder / "mail.jsonl";
    fs::copy(fs::path(TAVIX_SOURCE_DIR) / "fixtures", root, fs::copy_options::recursive);
    const fs::path application = "hcmUI/CandidateExperience/en/sites/CX/job/2";
    fs::create_directories(root / "sites" / host / application);
    fs::copy(root / "sites" / "tavix-test.fa.us2.oraclecloud.com" / application, root / "sites" / host / application,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ::setenv("TAVIX_FIXTURE_MAIL_SPOOL", spool.c_str(), 1);
  }
  ~OracleFixtureCopy() {
    ::unsetenv("TAVIX_FIXTURE_MAIL_SPOOL");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  OracleFixtureCopy(const OracleFixtureCopy&) = delete;
  OracleFixtureCopy& operator=(const OracleFixtureCopy&) = delete;

  std::filesystem::path folder;
  std::filesystem::path root;
  std::filesystem::path spool;
};

}  // namespace tavix::testing
