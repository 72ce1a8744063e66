// Saved Workday sign-ins in memory, for tests of what reads and writes them: it keeps the
// vault's one rule that an invalid credential is refused, and can be made to fail reads or writes
// as an unreadable or refusing vault does.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cloud/desktop_service_error.h"
#include "vault/workday_credential.h"

namespace tavix::testing {

class MemoryWorkdayCredentials final : public WorkdayCredentialStoring {
 public:
  std::optional<WorkdayCredential> read(const std::string& scope, const std::string& origin) override {
    if (failReads) throw DesktopServiceError::invalidResponse();
    const auto found = records.find({scope, origin});
    return found == records.end() ? std::nullopt : std::optional(found->second);
  }
  void write(const WorkdayCredential& credential, const std::string& scope, const std::string& origin) override {
    if (failWrites || !credential.valid()) throw DesktopServiceError::invalidResponse();
    records[{scope, origin}] = credential;
  }
  void remove(const std::string& scope, const std::string& origin) override {
    if (failWrites) throw DesktopServiceError::invalidResponse();
    records.erase({scope, origin});
  }
  std::vector<std::string> sites(const std::string& scope) override {
    if (failReads) throw DesktopServiceError::invalidResponse();
    std::set<std::string> origins;
    for (const auto& [key, credential] : records) {
      if (key.first == scope) origins.insert(key.second);
    }
    return {origins.begin(), origins.end()};
  }

  // The record of the pair; a default (empty) credential when there is none.
  WorkdayCredential at(const std::string& scope, const std::string& origin) const {
    const auto found = records.find({scope, origin});
    return found == records.end() ? WorkdayCredential{} : found->second;
  }

  std::map<std::pair<std::string, std::string>, WorkdayCredential> records;
  bool failReads = false;
  bool failWrites = false;
};

}  // namespace tavix::testing
