/*
 * Turns the cloud address and account subject into one fixed-length name; the current scope is
 * computed afresh on each call, so it follows the shared account.
 */
#include "answers/answer_scope.h"

#include "cloud/hosted_account_model.h"
#include "platform/crypto/sha256.h"

namespace tavix {

std::string accountScope(const std::optional<std::string>& api, const std::optional<std::string>& subject) {
  // An absent part hashes like the text "local"; with both absent the input is "local|local".
  return crypto::sha256Hex(std::string_view(api.value_or("local") + "|" + subject.value_or("local")));
}

std::string currentAccountScope() {
  const HostedAccountModel& account = HostedAccountModel::shared();
  return accountScope(account.cloudAIURL(), account.accountSubject());
}

}  // namespace tavix
