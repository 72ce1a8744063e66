// The shared Workday password the applicant chooses in onboarding: the six password rules, and the
// model that loads the shared sign-in ("workday-shared") of the account scope from the vault, holds
// the password being typed and saves the new pair. The view lives in src/ui/account/.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/observation/published.h"
#include "vault/workday_credential.h"

namespace tavix {

namespace WorkdayPasswordRequirements {

struct Check {
  std::string label;
  bool met = false;
  bool operator==(const Check&) const = default;
};

// The six rules in display order: at least 12 characters (grapheme clusters), a lowercase, an
// uppercase, an alphabetic (ASCII letters), a numeric (ASCII digit) and a special character (neither
// an ASCII letter or digit nor white space).
[[nodiscard]] std::vector<Check> checks(std::string_view password);
// All six met and at most 2048 characters.
[[nodiscard]] bool valid(std::string_view password);

}  // namespace WorkdayPasswordRequirements

class WorkdayPasswordSettingsModel : public ObservableObject {
 public:
  static constexpr const char* kUnreadable = "Couldn’t read your Workday password from Tavix’s encrypted local storage.";
  static constexpr const char* kAccountChanged = "Your account changed. Reopen Workday password settings.";
  static constexpr const char* kRulesUnmet = "Use your application email and a password meeting all six requirements.";
  static constexpr const char* kUnsaved = "Couldn’t save the Workday password. Your previous saved password is unchanged.";
  static constexpr const char* kSaved = "Workday password saved in Tavix’s encrypted local storage.";

  explicit WorkdayPasswordSettingsModel(std::shared_ptr<WorkdayCredentialStoring> store) : store_(std::move(store)) {}

  Published<std::string> password{*this};
  Published<bool> visible{*this, false};
  Published<std::optional<std::string>> message{*this};

  [[nodiscard]] bool canSave() const { return WorkdayPasswordRequirements::valid(password.get()); }

  // Reads the scope's shared sign-in; its password stands in the field. Never throws.
  void load(const std::string& scope);
  // Writes the trimmed e-mail and the password as the scope's shared sign-in; false (with the
  // reason in `message`) when the account changed since the load, a rule is unmet or the vault
  // fails. Never throws.
  bool save(const std::string& email, const std::string& scope);
  // Forgets the typed password and the load; the message stays.
  void clear();

 private:
  std::shared_ptr<WorkdayCredentialStoring> store_;
  std::optional<std::string> loadedScope_;
  std::optional<WorkdayCredential> saved_;
};

}  // namespace tavix

namespace tavix {

enum class VaultKeyPlace;

// The settings' line on where the vault key is kept: nothing more to say when the desktop's secret
// store holds it; a warning when no secret service runs and the key is in a file beside the records.
[[nodiscard]] std::optional<std::string> vaultKeyNote(VaultKeyPlace place);

}  // namespace tavix
