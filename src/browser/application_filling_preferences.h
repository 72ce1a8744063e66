// The "Use Autofill" setting (the Auto Apply menu's toggle): whether a preparation run answers the
// form with the application's autofill. Read anew at every call, so a change of the toggle takes
// effect from the next run.
#pragma once

namespace tavix {

class UserDefaults;

namespace ApplicationFillingPreferences {
inline constexpr const char* kUseAutofillKey = "application.useNativeAutofill";
// The stored Boolean, or true when nothing or something other than a Boolean is stored.
[[nodiscard]] bool usesAutofill(const UserDefaults& defaults);
// The same on the standard settings.
[[nodiscard]] bool usesAutofill();
}  // namespace ApplicationFillingPreferences

}  // namespace tavix
