// The keys everything kept per Workday tenant and per cloud account is filed under: the account
// scope, the origin of a tenant page, the key of one employer's saved sign-in and the key of the
// sign-in all Workday employers share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavix::WorkdaySignInSite {

// The key of the one sign-in every Workday employer shares.
inline constexpr std::string_view sharedCredentialKey = "workday-shared";

// The key space of one cloud account: SHA-256 of `api` "|" `subject`, 64 lowercase hex digits.
// Callers pass "local" for a missing cloud address or account subject.
[[nodiscard]] std::string accountScope(std::string_view api, std::string_view subject);

// "https://" and the lower-cased host of an https address (no user, no password, no port but 443)
// on a sub-host of a Workday tenant domain; none for any other address.
[[nodiscard]] std::optional<std::string> origin(std::string_view url);

// The key of one employer's saved sign-in: the origin on the first tenant domain; on the second,
// where employers share a host, the origin, "/recruiting/" and the tenant the path names
// ([locale/]recruiting/<tenant>, the tenant of letters, digits, "_" and "-"), lower-cased. Read back
// as an address it gives itself again.
[[nodiscard]] std::optional<std::string> credentialSite(std::string_view url);

// Whether the address's path (as written, neither its query nor its fragment) contains
// "/activate/": the page a verification link opens before the site moves on.
[[nodiscard]] bool isActivationPage(std::string_view url);

}  // namespace tavix::WorkdaySignInSite
