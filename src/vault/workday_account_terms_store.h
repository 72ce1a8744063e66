// WorkdayAccountTermsStore: receipts of the employer account terms the user approved, one per
// account scope, employer site and e-mail, so the same agreements are not put to the user again.
// A receipt counts only for the exact agreement texts, in order, and the agreement context.
//
// Receipt: directory/H([scope, origin, e-mail trimmed and lower-cased]).json holding
// {"version":1,"signature":H(agreements + [context])}, where H is the lowercase hex SHA-256 of the
// list's compact JSON text ("/" written as "\/"). Folder 0700, receipts 0600, replaced atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vault/workday_credential.h"

namespace tavix {

class WorkdayAccountTermsStoring {
 public:
  virtual ~WorkdayAccountTermsStoring() = default;
  [[nodiscard]] virtual bool approved(const std::string& scope, const std::string& origin, const std::string& username,
                                      const std::vector<std::string>& agreements, const std::string& context) = 0;
  virtual void approve(const std::string& scope, const std::string& origin, const std::string& username,
                       const std::vector<std::string>& agreements, const std::string& context) = 0;
};

class WorkdayAccountTermsStore final : public WorkdayAccountTermsStoring {
 public:
  // `directory` absent: applicationSupport()/"Tavix/WorkdayAccountTerms". Only employer sites that
  // `credentialSite` gives back unchanged are accepted. Touches nothing.
  WorkdayAccountTermsStore(std::optional<std::filesystem::path> directory, CredentialSiteRule credentialSite);

  // False, without touching the disk, for no agreements or an empty context. A receipt that cannot
  // be read or decoded is an error, not a refusal.
  [[nodiscard]] bool approved(const std::string& scope, const std::string& origin, const std::string& username,
                              const std::vector<std::string>& agreements, const std::string& context) override;
  // Does nothing for no agreements or an empty context.
  void approve(const std::string& scope, const std::string& origin, const std::string& username,
               const std::vector<std::string>& agreements, const std::string& context) override;

  // H(list): the hash of a list of texts that names receipts and signs them.
  [[nodiscard]] static std::string listHash(const std::vector<std::string>& texts);

 private:
  [[nodiscard]] std::filesystem::path receiptPath(const std::string& scope, const std::string& origin,
                                                  const std::string& username) const;

  std::filesystem::path directory_;
  CredentialSiteRule credentialSite_;
};

}  // namespace tavix
