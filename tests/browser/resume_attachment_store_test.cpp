// The upload receipts: which receipts count as valid, and what loading and saving keep apart.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "browser/attachment/resume_attachment_store.h"
#include "platform/crypto/sha256.h"
#include "cloud/desktop_service_error.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

using Receipt = ResumeAttachmentStore::Receipt;

const std::string kHash(64, 'a');

Receipt goodReceipt() {
  return {"Ada-Lovelace-Resume.pdf", kHash, "https://acme.wd5.myworkdayjobs.com",
          "data-attachment-id:att_7f3c2a91d4e85b60"};
}

struct ValidityCase {
  const char* what;
  Receipt receipt;
  bool valid;
};

Receipt with(void (*change)(Receipt&)) {
  Receipt receipt = goodReceipt();
  change(receipt);
  return receipt;
}

class ReceiptValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ReceiptValidity, Holds) { EXPECT_EQ(GetParam().receipt.valid(), GetParam().valid) << GetParam().what; }

INSTANTIATE_TEST_SUITE_P(
    Receipts, ReceiptValidity,
    ::testing::Values(
        ValidityCase{"a complete receipt", goodReceipt(), true},
        ValidityCase{"an origin ending in a slash, with a port", with([](Receipt& r) { r.origin = "https://a.example:8443/"; }), true},
        ValidityCase{"a name of 240 characters (not bytes)", with([](Receipt& r) {
                       r.name.clear();
                       for (int i = 0; i < 240; ++i) r.name += "é";
                     }), true},
        ValidityCase{"a name of 240 letters each with a combining accent", with([](Receipt& r) {
                       r.name.clear();
                       for (int i = 0; i < 240; ++i) r.name += "e\u0301";
                     }), true},
        ValidityCase{"a name of 241 letters each with a combining accent", with([](Receipt& r) {
                       r.name.clear();
                       for (int i = 0; i < 241; ++i) r.name += "e\u0301";
                     }), false},
        ValidityCase{"an identity of 4,096 flags", with([](Receipt& r) {
                       r.identity.clear();
                       for (int i = 0; i < 4096; ++i) r.identity += "\U0001F1EB\U0001F1F7";
                     }), true},
        ValidityCase{"an empty name", with([](Receipt& r) { r.name.clear(); }), false},
        ValidityCase{"a name of 241 characters", with([](Receipt& r) { r.name = std::string(241, 'n'); }), false},
        ValidityCase{"a name with a slash", with([](Receipt& r) { r.name = "../resume.pdf"; }), false},
        ValidityCase{"a name with a backslash", with([](Receipt& r) { r.name = "a\\resume.pdf"; }), false},
        ValidityCase{"an upper-case hash", with([](Receipt& r) { r.hash = std::string(64, 'A'); }), false},
        ValidityCase{"a short hash", with([](Receipt& r) { r.hash = std::string(63, 'a'); }), false},
        ValidityCase{"an http origin", with([](Receipt& r) { r.origin = "http://acme.wd5.myworkdayjobs.com"; }), false},
        ValidityCase{"an origin with a path", with([](Receipt& r) { r.origin += "/apply"; }), false},
        ValidityCase{"an origin with a query", with([](Receipt& r) { r.origin += "/?a=1"; }), false},
        ValidityCase{"an origin with a fragment", with([](Receipt& r) { r.origin += "#top"; }), false},
        ValidityCase{"an origin with a user", with([](Receipt& r) { r.origin = "https://ada@acme.example"; }), false},
        ValidityCase{"an origin without a host", with([](Receipt& r) { r.origin = "https:///"; }), false},
        ValidityCase{"an empty identity", with([](Receipt& r) { r.identity.clear(); }), false},
        ValidityCase{"an identity of 4,097 characters", with([](Receipt& r) { r.identity = std::string(4097, 'i'); }), false}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.what); });

class ResumeAttachmentStoreTest : public ::testing::Test {
 protected:
  static std::filesystem::path temporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-receipts-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    return pattern;
  }
  ~ResumeAttachmentStoreTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // The one file the store wrote.
  std::filesystem::path onlyFile() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(store_.directory())) files.push_back(entry.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::filesystem::path() : files.front();
  }

  std::filesystem::path root_ = temporaryFolder();
  ResumeAttachmentStore store_{root_ / "ResumeAttachments"};
};

TEST_F(ResumeAttachmentStoreTest, KeepsOneReceiptPerScopeAndJobAndHandsItOutOnlyForTheSameFile) {
  const Receipt receipt = goodReceipt();
  EXPECT_EQ(store_.load("scope", "https://jobs.example/1", kHash, receipt.name), std::nullopt) << "nothing stored yet";
  store_.save(receipt, "scope", "https://jobs.example/1");
  EXPECT_EQ(store_.load("scope", "https://jobs.example/1", kHash, receipt.name), receipt);
  EXPECT_EQ(store_.load("scope", "https://jobs.example/1", std::string(64, 'b'), receipt.name), std::nullopt);
  EXPECT_EQ(store_.load("scope", "https://jobs.example/1", kHash, "Other.pdf"), std::nullopt);
  EXPECT_EQ(store_.load("other scope", "https://jobs.example/1", kHash, receipt.name), std::nullopt);
  EXPECT_EQ(store_.load("scope", "https://jobs.example/2", kHash, receipt.name), std::nullopt);

  // A new receipt for the same application replaces the old one.
  Receipt renamed = receipt;
  renamed.name = "Ada-Resume.pdf";
  store_.save(renamed, "scope", "https://jobs.example/1");
  EXPECT_EQ(store_.load("scope", "https://jobs.example/1", kHash, receipt.name), std::nullopt);
  EXPECT_EQ(store_.load("scope", "https://jobs.example/1", kHash, renamed.name), renamed);

  const std::filesystem::path file = onlyFile();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(store_.directory().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(file.filename().string().size(), 64u + std::string(".json").size());
}

// Tests where a receipt lives: its file is named by the SHA-256 of the scope and the job URL on two
// lines, and a store folder that was made earlier with wider rights is narrowed to its owner.
TEST_F(ResumeAttachmentStoreTest, TheReceiptsFileAndFolderAreTheAccountsOwn) {
  std::filesystem::create_directories(store_.directory());
  ASSERT_EQ(::chmod(store_.directory().c_str(), 0755), 0);
  store_.save(goodReceipt(), "0123|subject-7", "https://jobs.example/1");

  EXPECT_EQ(onlyFile().filename().string(),
            crypto::sha256Hex(std::string_view("0123|subject-7\nhttps://jobs.example/1")) + ".json");
  struct stat info {};
  ASSERT_EQ(::stat(store_.directory().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ResumeAttachmentStoreTest, RefusesWhatItMustNotKeep) {
  Receipt insecure = goodReceipt();
  insecure.origin = "http://acme.example";
  EXPECT_THROW(store_.save(insecure, "scope", "https://jobs.example/1"), DesktopServiceError);
  EXPECT_THROW(store_.save(goodReceipt(), "", "https://jobs.example/1"), DesktopServiceError);
  EXPECT_THROW(store_.save(goodReceipt(), "scope", ""), DesktopServiceError);
  EXPECT_FALSE(std::filesystem::exists(store_.directory())) << "a refused save writes nothing";
}

TEST_F(ResumeAttachmentStoreTest, StoredFilesThatCannotBeTrusted) {
  const std::string job = "https://jobs.example/1";
  const Receipt receipt = goodReceipt();
  store_.save(receipt, "scope", job);
  const std::filesystem::path file = onlyFile();
  auto write = [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };

  // A receipt that is no longer valid is never handed out.
  write(R"({"name": "Ada-Lovelace-Resume.pdf", "hash": ")" + kHash +
        R"(", "origin": "http://acme.example", "identity": "x"})");
  EXPECT_EQ(store_.load("scope", job, kHash, receipt.name), std::nullopt);
  // An oversized file is not read.
  write(std::string(16'384, ' ') + goodReceipt().toJson().dump());
  EXPECT_EQ(store_.load("scope", job, kHash, receipt.name), std::nullopt);
  // A damaged file is an error the caller sees (and counts as no receipt).
  write("{not json");
  EXPECT_ANY_THROW((void)store_.load("scope", job, kHash, receipt.name));
  write(R"({"name": "Ada-Lovelace-Resume.pdf"})");
  EXPECT_ANY_THROW((void)store_.load("scope", job, kHash, receipt.name));
}

}  // namespace
}  // namespace tavix
