// The account scope that keeps the answers, preferences and stores of one cloud account apart:
// the lowercase hexadecimal SHA-256 of the cloud address and the account subject joined by "|"
// ("local" for either when absent).
#pragma once

#include <optional>
#include <string>

namespace tavix {

[[nodiscard]] std::string accountScope(const std::optional<std::string>& api, const std::optional<std::string>& subject);
// The scope of the process's cloud account object now.
[[nodiscard]] std::string currentAccountScope();

}  // namespace tavix
