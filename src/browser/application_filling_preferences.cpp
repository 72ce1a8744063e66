/*
 * Looks up the autofill toggle; the overload without arguments forwards to the other, so the
 * default stands in one place.
 */
#include "browser/application_filling_preferences.h"

#include "platform/settings/user_defaults.h"

namespace tavix {

bool ApplicationFillingPreferences::usesAutofill(const UserDefaults& defaults) {
  return defaults.boolean(kUseAutofillKey).valueOr(true);
}

bool ApplicationFillingPreferences::usesAutofill() { return usesAutofill(UserDefaults::standard()); }

}  // namespace tavix
