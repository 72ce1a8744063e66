#pragma once

// The inputs and buttons shared by the sign-in, confirmation and onboarding screens: a labelled
// text field with an error line, a labelled secure field, a labelled Yes/No/"Choose later"
// choice, the error colour, and the filled primary and outlined secondary button styles.

#include <gtkmm.h>

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "ui/theme/app_theme.h"

namespace tavix {

// sRGB 0.72, 0.10, 0.14: the border and text of a field at fault and of the onboarding's messages.
[[nodiscard]] const ThemeColor& onboardingErrorColor();
// The stylesheet rules of the controls below; part of the theme's one stylesheet.
[[nodiscard]] std::string onboardingControlsCss();

// Style classes: "onboarding-error-text" colours a label with onboardingErrorColor().
inline constexpr const char* kOnboardingErrorText = "onboarding-error-text";

// Label (body 10 semibold), a 42-point borderless field on paper with a rounded line border, and,
// while an error is set, the error in body 10 medium under it (wrapping; an empty error still
// draws the error border and an empty row).
class OnboardingField : public Gtk::Box {
 public:
  // `identifier` names the text field (empty: none); `secure` makes a dotted password field that
  // never shows an error.
  OnboardingField(const std::string& title, const std::string& prompt, Gtk::InputPurpose purpose,
                  const std::string& identifier = "", bool secure = false);

  [[nodiscard]] Gtk::Entry& entry() noexcept { return entry_; }
  [[nodiscard]] std::string text() const { return entry_.get_text(); }
  void setText(const std::string& text) { entry_.set_text(text); }
  void setError(const std::optional<std::string>& error);
  [[nodiscard]] const std::optional<std::string>& error() const noexcept { return error_; }

 private:
  Gtk::Entry entry_;
  Gtk::Label errorLabel_;
  bool secure_ = false;
  std::optional<std::string> error_;
};

// The labelled three-way choice: "Choose later" (the empty text), "Yes", "No".
class OnboardingChoice : public Gtk::Box {
 public:
  explicit OnboardingChoice(const std::string& title);

  // The value of the chosen entry; the empty text for "Choose later" and for no entry.
  [[nodiscard]] std::string selection() const;
  // Any other value than "", "Yes" or "No" (for example "yes") selects no entry.
  void setSelection(const std::string& value);
  [[nodiscard]] Gtk::ComboBoxText& picker() noexcept { return picker_; }
  // The value a stored text that matches no entry keeps until the user chooses one.
  [[nodiscard]] const std::string& unmatchedValue() const noexcept { return unmatched_; }

 private:
  Gtk::ComboBoxText picker_;
  std::string unmatched_;
};

enum class OnboardingButtonStyle { primary, secondary };
// Applies a button style: primary is signal-filled white text (dimmed to 82 % while pressed),
// secondary is paper with a line border (signalSoft while pressed). Neither draws a disabled look.
void applyOnboardingButtonStyle(Gtk::Button& button, OnboardingButtonStyle style);
// A button with a plain label in the given style.
[[nodiscard]] Gtk::Button* makeOnboardingButton(const std::string& title, OnboardingButtonStyle style,
                                                const std::string& identifier = "");

// The open panel for one résumé file over `anchor`'s window, limited to PDF and DOCX; its path, or
// nothing when cancelled.
[[nodiscard]] Task<std::optional<std::string>> chooseResumeFile(Gtk::Widget& anchor);
// The save panel for a LaTeX source, proposing `proposedName`; nothing when cancelled.
[[nodiscard]] Task<std::optional<std::string>> chooseTexSaveFile(Gtk::Widget& anchor, std::string proposedName);
// Shows a file panel and waits for its answer: the chosen file, or nothing when cancelled. Takes the
// panel (a panel that opens a file shows its location field at once, so a typed path lands there).
[[nodiscard]] Task<std::optional<std::string>> chosenFile(GtkFileChooserNative* panel);

}  // namespace tavix
