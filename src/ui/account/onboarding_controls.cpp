/*
 * Builds the labelled inputs, buttons and file panels of the account screens, and the CSS text
 * that styles them. The stylesheet and the widgets meet through class names: a constructor or
 * applyOnboardingButtonStyle() adds a class, and onboardingControlsCss() holds the rules for it. A
 * field changes its look by adding or dropping one more class in setError(). The choice keeps a
 * text that fits none of its rows beside the picker, so a loaded value survives until the user
 * picks a row. Both file choosers set up a native panel and pass it to chosenFile(), which waits
 * for the answer and releases the panel.
 */
#include "ui/account/onboarding_controls.h"

#include <array>
#include <memory>

#include "platform/async/awaiters.h"
#include "ui/theme/wheel_scrolls_panel.h"

namespace tavix {
namespace {

// The two arrays run in parallel: a picker row indexes both, so row 2 shows "No" and yields "No".
// Adding or moving an entry in one needs the same change in the other, since selection() indexes
// the values by a row that was appended from the titles.
constexpr std::array<const char*, 3> kChoiceTitles = {"Choose later", "Yes", "No"};
constexpr std::array<const char*, 3> kChoiceValues = {"", "Yes", "No"};

Gtk::Label* makeControlTitle(const std::string& title) {
  return makeLabel(title, AppTheme::body(10, FontWeight::semibold), "ink");
}

}  // namespace

const ThemeColor& onboardingErrorColor() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers that hold it.
  static const ThemeColor color{0.72, 0.10, 0.14, 1};
  return color;
}

std::string onboardingControlsCss() {
  const std::string error = onboardingErrorColor().css();
  // Added to each base rule because a desktop theme may draw buttons and entries with a gradient
  // image, which would cover the background colour set here.
  const std::string flat = " background-image: none; box-shadow: none; text-shadow: none;";
  std::string css;
  css += "." + std::string(kOnboardingErrorText) + " { color: " + error + "; }\n";
  css += ".onboarding-input {" + flat + " background-color: " + AppTheme::paper.css() + "; color: " +
         AppTheme::ink.css() + "; caret-color: " + AppTheme::signal.css() + "; border: 1px solid " +
         AppTheme::line.css() + "; border-radius: 9px; min-height: 40px; padding: 0 12px; }\n";
  css += ".onboarding-input:focus { border-color: " + AppTheme::signal.css() + "; }\n";
  // The :focus form is listed too, so that a field at fault keeps the error border while it has
  // the keyboard instead of taking the focus colour from the rule above.
  css += ".onboarding-input.at-fault, .onboarding-input.at-fault:focus { border-color: " + error + "; }\n";
  css += ".onboarding-input placeholder { color: " + AppTheme::mutedInk.css() + "; }\n";
  css += ".onboarding-input selection { background-color: " + AppTheme::signal.css() + "; color: white; }\n";
  css += ".onboarding-choice button, .onboarding-choice button:hover {" + flat + " background-color: " +
         AppTheme::paper.css() + "; color: " + AppTheme::ink.css() + "; border: 1px solid " + AppTheme::line.css() +
         "; border-radius: 9px; min-height: 40px; padding: 0 8px; }\n";
  // Hover and disabled are listed with the plain state so that the theme's own looks for them do
  // not show through.
  css += ".onboarding-primary, .onboarding-primary:hover, .onboarding-primary:disabled {" + flat +
         " background-color: " + AppTheme::signal.css() +
         "; border: none; border-radius: 9px; min-height: 42px; padding: 0 18px; }\n";
  // This has to come after the rule with :hover. A pressed button is normally hovered as well,
  // both selectors weigh the same, and the later one wins.
  css += ".onboarding-primary:active { background-color: " + AppTheme::signal.withOpacity(0.82).css() + "; }\n";
  // The colour is set on the label node itself, because a theme rule that matches the label
  // directly would beat a colour inherited from the button.
  css += ".onboarding-primary label, .onboarding-primary:disabled label { color: white; }\n";
  css += ".onboarding-secondary, .onboarding-secondary:hover, .onboarding-secondary:disabled {" + flat +
         " background-color: " + AppTheme::paper.css() + "; border: 1px solid " + AppTheme::line.css() +
         "; border-radius: 9px; min-height: 38px; padding: 0 16px; }\n";
  css += ".onboarding-secondary:active { background-color: " + AppTheme::signalSoft.css() + "; }\n";
  css += ".onboarding-secondary label, .onboarding-secondary:disabled label { color: " + AppTheme::ink.css() + "; }\n";
  return css;
}

OnboardingField::OnboardingField(const std::string& title, const std::string& prompt, Gtk::InputPurpose purpose,
                                 const std::string& identifier, bool secure)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), secure_(secure) {
  pack_start(*makeControlTitle(title), false, false);
  entry_.set_placeholder_text(prompt);
  // The purpose is a hint to input methods and on-screen keyboards; the dots come from
  // set_visibility(false) below. A secure field ignores the purpose passed in.
  entry_.set_input_purpose(secure ? Gtk::INPUT_PURPOSE_PASSWORD : purpose);
  entry_.set_size_request(-1, 42);
  if (secure) entry_.set_visibility(false);
  if (!identifier.empty()) entry_.set_name(identifier);
  // The visible title is a separate label that is not tied to the entry, so a screen reader gets
  // the name from here.
  entry_.get_accessible()->set_name(title);
  auto style = entry_.get_style_context();
  style->add_class("onboarding-input");
  style->add_class(AppTheme::fontClass(AppTheme::body(12)));
  pack_start(entry_, false, false);
  errorLabel_.set_xalign(0);
  errorLabel_.set_line_wrap(true);
  errorLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  errorLabel_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(10, FontWeight::medium)));
  errorLabel_.get_style_context()->add_class(kOnboardingErrorText);
  // Keeps a show_all() on a parent from revealing the empty error row; setError() shows it with a
  // direct show().
  errorLabel_.set_no_show_all(true);
  pack_start(errorLabel_, false, false);
  set_hexpand(true);
}

// For a field that is not secure, the stored error, the border class and the message row change
// together. The early return comes before the store, so error() on a secure field stays empty
// whatever was passed.
void OnboardingField::setError(const std::optional<std::string>& error) {
  if (secure_) return;  // a password field shows no message and keeps its line border
  error_ = error;
  auto style = entry_.get_style_context();
  if (error) {
    style->add_class("at-fault");
    errorLabel_.set_text(*error);
    errorLabel_.show();
  } else {
    style->remove_class("at-fault");
    errorLabel_.hide();
  }
}

OnboardingChoice::OnboardingChoice(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
  pack_start(*makeControlTitle(title), false, false);
  for (const char* entry : kChoiceTitles) picker_.append(entry);
  // Chosen before the handler below is connected, so this first selection does not run it.
  picker_.set_active(0);
  letWheelScrollThePanel(picker_);
  picker_.get_accessible()->set_name(title);  // the picker's own label is the title, not shown twice
  picker_.get_style_context()->add_class("onboarding-choice");
  picker_.set_size_request(-1, 42);
  // Drops the kept text once a real row is active. The row test matters because setSelection()
  // itself sets row -1, which also fires this signal, and the text it has just kept must survive
  // that.
  picker_.signal_changed().connect([this] {
    if (picker_.get_active_row_number() >= 0) unmatched_.clear();
  });
  pack_start(picker_, false, false);
  set_hexpand(true);
}

std::string OnboardingChoice::selection() const {
  const int row = picker_.get_active_row_number();
  // No row is active after setSelection() met an unknown text, so that text is handed back as it
  // was. Saving a choice the user has not touched therefore does not alter the value.
  if (row < 0) return unmatched_;
  return kChoiceValues[static_cast<std::size_t>(row)];
}

void OnboardingChoice::setSelection(const std::string& value) {
  // The match is exact and case-sensitive. "No" selects row 2, while "yes" matches no row, goes
  // into unmatched_ and leaves the picker without an active entry.
  for (std::size_t row = 0; row < kChoiceValues.size(); ++row) {
    if (value == kChoiceValues[row]) {
      unmatched_.clear();
      picker_.set_active(static_cast<int>(row));
      return;
    }
  }
  unmatched_ = value;
  picker_.set_active(-1);
}

// The file-chooser widget inside `widget`, or none.
static GtkWidget* fileChooserWidgetIn(GtkWidget* widget) {
  if (GTK_IS_FILE_CHOOSER_WIDGET(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* child = children; child && !found; child = child->next) {
    found = fileChooserWidgetIn(static_cast<GtkWidget*>(child->data));
  }
  // Frees the list links alone; the widgets still belong to their container.
  g_list_free(children);
  return found;
}

// GTK's own chooser (the one shown where no desktop portal answers) opens its location field when
// the user types "/" or "~" and hands that key to the field before the field is realized: GTK then
// reports a critical error and the keys typed next are lost. The chooser over `parent` is opened
// with its location field shown, so a typed path goes straight into it.
static void showLocationField(GtkWindow* parent) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    auto* window = static_cast<GtkWindow*>(item->data);
    // The visibility test skips a chooser that exists but is not on screen, as when a portal shows
    // the panel instead. The parent test leaves choosers over other windows alone; a null parent
    // matches choosers that have none.
    if (!GTK_IS_FILE_CHOOSER_DIALOG(window) || !gtk_widget_get_visible(GTK_WIDGET(window)) ||
        gtk_window_get_transient_for(window) != parent) {
      continue;
    }
    if (GtkWidget* chooser = fileChooserWidgetIn(GTK_WIDGET(window))) g_signal_emit_by_name(chooser, "location-popup", "");
  }
  g_list_free(windows);
}

Task<std::optional<std::string>> chosenFile(GtkFileChooserNative* panel) {
  Continuation<std::optional<std::string>> chosen;
  // The handler outlives this statement and gets a plain pointer, so it is given a heap copy to
  // resume while the coroutine awaits the original.
  auto* waiting = new Continuation<std::optional<std::string>>(chosen);
  g_signal_connect(panel, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
    // Takes ownership of the copy and frees it when the handler returns, so one call of
    // chosenFile() can take one response.
    std::unique_ptr<Continuation<std::optional<std::string>>> answer(
        static_cast<Continuation<std::optional<std::string>>*>(data));
    std::optional<std::string> path;
    // Any other response, such as cancel or closing the panel, leaves the path empty, and so does
    // an accepted choice that has no local file name.
    if (response == GTK_RESPONSE_ACCEPT) {
      if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        path = file;
        g_free(file);
      }
    }
    answer->resume(std::move(path));
  }), waiting);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(panel));
  // Runs after the panel is shown, since showLocationField() looks for a chooser window that is
  // already visible.
  if (gtk_file_chooser_get_action(GTK_FILE_CHOOSER(panel)) == GTK_FILE_CHOOSER_ACTION_OPEN) {
    showLocationField(gtk_native_dialog_get_transient_for(GTK_NATIVE_DIALOG(panel)));
  }
  std::optional<std::string> file = co_await chosen;
  // Gives up the reference the caller got from gtk_file_chooser_native_new(). It waits for the
  // answer because the panel must live while it is open, and the caller must not use the panel
  // afterwards.
  g_object_unref(panel);
  co_return file;
}

Task<std::optional<std::string>> chooseResumeFile(Gtk::Widget& anchor) {
  // get_toplevel() returns the topmost widget even when that is no window; the cast then gives
  // null and the panel opens without a parent.
  auto* top = dynamic_cast<Gtk::Window*>(anchor.get_toplevel());
  GtkFileChooserNative* panel = gtk_file_chooser_native_new("Choose your résumé", top ? top->gobj() : nullptr,
                                                            GTK_FILE_CHOOSER_ACTION_OPEN, "Upload", nullptr);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "PDF or DOCX");
  // The MIME types and patterns are alternatives, so a file is listed when one of them fits. The
  // patterns still catch a document whose type the system reports differently.
  gtk_file_filter_add_mime_type(filter, "application/pdf");
  gtk_file_filter_add_mime_type(filter, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  gtk_file_filter_add_pattern(filter, "*.pdf");
  gtk_file_filter_add_pattern(filter, "*.docx");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(panel), filter);  // the chooser takes the filter
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(panel), FALSE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(panel), TRUE);
  co_return co_await chosenFile(panel);
}

// The name is taken by value, so the coroutine owns its text however long the panel stays open.
Task<std::optional<std::string>> chooseTexSaveFile(Gtk::Widget& anchor, std::string proposedName) {
  auto* top = dynamic_cast<Gtk::Window*>(anchor.get_toplevel());
  GtkFileChooserNative* panel = gtk_file_chooser_native_new("Save Overleaf source", top ? top->gobj() : nullptr,
                                                            GTK_FILE_CHOOSER_ACTION_SAVE, "Save", nullptr);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "LaTeX source");
  // The filter narrows the listing and adds no ending to the name, so ".tex" has to be part of
  // proposedName or be typed.
  gtk_file_filter_add_pattern(filter, "*.tex");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(panel), filter);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(panel), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(panel), proposedName.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(panel), TRUE);
  co_return co_await chosenFile(panel);
}

// Adds the style's class and removes none, so style a button once. The font is set when the
// button's direct child is a label; a button holding a box needs its inner label styled by the
// caller.
void applyOnboardingButtonStyle(Gtk::Button& button, OnboardingButtonStyle style) {
  auto context = button.get_style_context();
  context->add_class(style == OnboardingButtonStyle::primary ? "onboarding-primary" : "onboarding-secondary");
  if (auto* label = dynamic_cast<Gtk::Label*>(button.get_child())) {
    label->get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(11, FontWeight::semibold)));
  }
}

Gtk::Button* makeOnboardingButton(const std::string& title, OnboardingButtonStyle style, const std::string& identifier) {
  auto* button = Gtk::make_managed<Gtk::Button>(title);
  if (!identifier.empty()) button->set_name(identifier);
  applyOnboardingButtonStyle(*button, style);
  return button;
}

}  // namespace tavix
