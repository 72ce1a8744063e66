// Tests of the account-terms receipts: one approval counts for exactly its agreements, context,
// scope, site and e-mail.
#include "vault/workday_account_terms_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "support/test_support/temporary_folder.h"
#include "vault_fakes.h"

namespace tavix::testing {
namespace {

// Sixty-four characters, as long as a SHA-256 digest in hex; the row with another scope differs
// from it only in the letter.
const std::string kTermsScope = std::string(64, 'a');
const std::string kTermsSite = "https://acme.example";
const std::vector<std::string> kAgreements = {"I accept the terms.", "I accept the privacy notice."};

class WorkdayAccountTermsStoreTest : public TemporaryFolderTest {
 protected:
  WorkdayAccountTermsStoreTest() : TemporaryFolderTest("tavix-terms") {}
  // Each call builds a new store over the same folder, so approvals carry over between stores only
  // through files on disk. Building one does not create the folder.
  WorkdayAccountTermsStore store() { return {root_ / "Terms", testCredentialSite}; }
};

TEST_F(WorkdayAccountTermsStoreTest, AnApprovalCountsOnlyForItsExactAgreementsAndContext) {
  auto terms = store();
  // Asking before any receipt exists is an ordinary "no", not an error.
  EXPECT_FALSE(terms.approved(kTermsScope, kTermsSite, "a@example.com", kAgreements, "create"));
  terms.approve(kTermsScope, kTermsSite, "a@example.com", kAgreements, "create");

  struct Case {
    const char* name;
    std::string scope, site, user;
    std::vector<std::string> agreements;
    std::string context;
    bool approved;
  };
  const Case cases[] = {
      {"same", kTermsScope, kTermsSite, "a@example.com", kAgreements, "create", true},
      {"e-mail in other case and spaces", kTermsScope, kTermsSite, "  A@Example.COM\n", kAgreements, "create", true},
      {"other context", kTermsScope, kTermsSite, "a@example.com", kAgreements, "sign-in", false},
      {"other order", kTermsScope, kTermsSite, "a@example.com", {kAgreements[1], kAgreements[0]}, "create", false},
      {"one dropped", kTermsScope, kTermsSite, "a@example.com", {kAgreements[0]}, "create", false},
      {"one edited", kTermsScope, kTermsSite, "a@example.com", {kAgreements[0], "I accept."}, "create", false},
      {"other scope", std::string(64, 'b'), kTermsSite, "a@example.com", kAgreements, "create", false},
      {"other site", kTermsScope, "https://globex.example", "a@example.com", kAgreements, "create", false},
      {"no agreements", "", "workday-shared", "", {}, "create", false},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(terms.approved(entry.scope, entry.site, entry.user, entry.agreements, entry.context), entry.approved)
        << entry.name;
  }
  struct stat info {};
  ASSERT_EQ(::stat((root_ / "Terms").c_str(), &info), 0);
  // The mask keeps the set-id and sticky bits too, so the folder must be open to its owner and
  // nobody else.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(WorkdayAccountTermsStoreTest, RefusalsAndDamagedReceipts) {
  auto terms = store();
  // An empty context makes approve return quietly without writing; not even the folder appears.
  terms.approve(kTermsScope, kTermsSite, "a@example.com", kAgreements, "");
  EXPECT_FALSE(std::filesystem::exists(root_ / "Terms"));
  for (const std::string site : {"workday-shared", "https://acme.example/"}) {
    EXPECT_THROW(terms.approve(kTermsScope, site, "a@example.com", kAgreements, "create"), DesktopServiceError);
    EXPECT_THROW((void)terms.approved(kTermsScope, site, "a@example.com", kAgreements, "create"), DesktopServiceError);
  }

  terms.approve(kTermsScope, kTermsSite, "a@example.com", kAgreements, "create");
  // The file name covers scope, site and normalized e-mail only, so approvals of different
  // agreements or contexts for that triple share one receipt.
  const auto receipt = root_ / "Terms" /
                       (WorkdayAccountTermsStore::listHash({kTermsScope, kTermsSite, "a@example.com"}) + ".json");
  ASSERT_TRUE(std::filesystem::exists(receipt));
  // Agreements in order, then the context: the signature fits the question asked below, which
  // leaves version 2 as the intended ground for refusal.
  auto signature = WorkdayAccountTermsStore::listHash({kAgreements[0], kAgreements[1], "create"});
  files::writeAtomically(receipt, R"({"version":2,"signature":")" + signature + "\"}");
  EXPECT_FALSE(terms.approved(kTermsScope, kTermsSite, "a@example.com", kAgreements, "create"));
  files::writeAtomically(receipt, std::string_view("{not json"));
  // Unlike an unknown version, which reads as not approved, a receipt that cannot be parsed raises
  // an error.
  EXPECT_ANY_THROW((void)terms.approved(kTermsScope, kTermsSite, "a@example.com", kAgreements, "create"));
}

TEST(WorkdayAccountTermsHashTest, TheListIsHashedInItsCompactFormWithEscapedSlashes) {
  // sha256 of ["https:\/\/a"]
  EXPECT_EQ(WorkdayAccountTermsStore::listHash({"https://a"}),
            crypto::sha256Hex(std::string_view(R"(["https:\/\/a"])")));
}

}  // namespace
}  // namespace tavix::testing
