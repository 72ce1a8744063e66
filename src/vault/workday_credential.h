// The e-mail and password of one employer's Workday account, the two forms a Workday account page
// shows, and the interface of a store of saved sign-ins.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

enum class WorkdayAccountMode { signIn, createAccount };

// Built as given: nothing is trimmed or case-folded. Equal when both texts are equal exactly.
struct WorkdayCredential {
  std::string username;  // on Workday, the applicant's e-mail address
  std::string password;

  static constexpr std::size_t kMaxUsernameLength = 320;
  static constexpr std::size_t kMaxPasswordLength = 2048;

  // A user name that is not blank (trimmed) and at most 320 characters (untrimmed), and a password
  // that is not empty (spaces count) and at most 2048 characters; characters are grapheme clusters.
  [[nodiscard]] bool valid() const;

  // {"username":…,"password":…}, compact; the plaintext the vault seals and a keyring item's data.
  [[nodiscard]] std::string json() const;
  // Both members as strings (others ignored); throws json::DecodingError otherwise.
  [[nodiscard]] static WorkdayCredential fromJson(std::string_view text);

  bool operator==(const WorkdayCredential&) const = default;
};

// Test output and assertions print a credential with its password masked.
void PrintTo(const WorkdayCredential& credential, std::ostream* out);

// A store of saved sign-ins, keyed by account scope and origin ("workday-shared" or an employer's
// credential site). Every call is synchronous and throws on failure: the store's own refusals as
// DesktopServiceError, platform errors as they come.
class WorkdayCredentialStoring {
 public:
  virtual ~WorkdayCredentialStoring() = default;
  // Nothing saved for the pair gives nullopt.
  [[nodiscard]] virtual std::optional<WorkdayCredential> read(const std::string& scope, const std::string& origin) = 0;
  // Replaces whatever is saved for the pair.
  virtual void write(const WorkdayCredential& credential, const std::string& scope, const std::string& origin) = 0;
  // Removing a pair that has nothing saved is not an error.
  virtual void remove(const std::string& scope, const std::string& origin) = 0;
  // The origins saved under the scope, in ascending order.
  [[nodiscard]] virtual std::vector<std::string> sites(const std::string& scope) { (void)scope; return {}; }
};

// The origin key of the one sign-in all Workday employers share (WorkdaySignInSite::sharedCredentialKey).
inline const std::string kSharedWorkdayOrigin = "workday-shared";

// The normalised credential site of an address, or nullopt (WorkdaySignInSite::credentialSite).
// The stores accept an origin only when this gives it back unchanged.
using CredentialSiteRule = std::optional<std::string> (*)(std::string_view url);

}  // namespace tavix
