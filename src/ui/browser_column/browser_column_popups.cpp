// The browser column's modal popups: the end-of-batch questions, the Workday sign-in prompt and the
// verification-code prompt, each keyed by the id of the request the root browser publishes.
#include "browser/browser_model.h"
#include "browser/prompts/browser_prompts.h"
#include "ui/theme/app_theme.h"
#include "ui/popups/application_verification_popup.h"
#include "ui/popups/auto_apply_questions_popup.h"
#include "ui/popups/workday_sign_in_popup.h"
#include "ui/browser_column/browser_column.h"

namespace tavix {

void BrowserColumn::renderSheets() {
  const auto browser = browser_;
  const auto& questions = browser->prompts().autoApplyQuestions.get();
  presentSheet(
      questions_, questions ? std::optional(questions->id) : std::nullopt,
      [browser, request = questions] { return Gtk::make_managed<AutoApplyQuestionsPopup>(browser, *request); },
      /*userMayClose=*/false, [browser] { browser->prompts().keepAutoApplyQuestionsInReview(); });

  const auto& signIn = browser->prompts().workdaySignIn.get();
  presentSheet(
      signIn_, signIn ? std::optional(signIn->id) : std::nullopt,
      [browser, request = signIn] { return Gtk::make_managed<WorkdaySignInPopup>(browser, *request); },
      /*userMayClose=*/true, [browser] { browser->prompts().skipWorkdaySignIn(); });

  const auto& verification = browser->prompts().applicationVerification.get();
  presentSheet(
      verification_, verification ? std::optional(verification->id) : std::nullopt,
      [browser, request = verification] {
        return Gtk::make_managed<ApplicationVerificationPopup>(browser, *request);
      },
      /*userMayClose=*/true, [browser] { browser->prompts().skipApplicationVerification(); });
}

void BrowserColumn::presentSheet(Sheet& sheet, const std::optional<std::string>& id,
                                 const std::function<Gtk::Widget*()>& build, bool userMayClose,
                                 const std::function<void()>& skip) {
  if (sheet.window && sheet.requestID != id.value_or("")) {
    // Hidden now, released on a later turn: this may run inside one of the window's own signals.
    const bool hadFocus = sheet.window->is_active();
    sheet.window->hide();
    Glib::signal_idle().connect_once([window = sheet.window.release()] { delete window; });
    sheet.requestID.clear();
    // The window under the sheet takes the keyboard back: the pages a run goes on with take native
    // key presses and clicks only in the active window, and without a window manager to hand the
    // focus back it would stay with the sheet that is gone.
    auto* parent = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (hadFocus && parent && parent->get_is_toplevel() && parent->get_visible()) parent->present();
    // A request that replaced the shown one is pending itself and must not be skipped.
    if (!id) skip();
  }
  if (!id) return;
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!sheet.window) {
    sheet.requestID = *id;
    sheet.window = std::make_unique<Gtk::Window>();
    Gtk::Window& window = *sheet.window;
    window.set_modal(true);
    window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    window.set_resizable(false);
    window.set_deletable(userMayClose);
    window.set_skip_taskbar_hint(true);
    window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    window.signal_delete_event().connect([skip, userMayClose](GdkEventAny*) {
      if (userMayClose) skip();
      return true;  // the model's request decides when the window goes
    });
    window.signal_key_press_event().connect(
        [skip, userMayClose](GdkEventKey* event) {
          if (event->keyval != GDK_KEY_Escape) return false;
          if (userMayClose) skip();
          return true;
        },
        false);
    Gtk::Widget* content = build();
    window.add(*content);
    content->show();
    if (auto* popup = dynamic_cast<AutoApplyQuestionsPopup*>(content)) {
      popup->primaryButton().grab_default();
      if (auto* first = popup->initialFocus()) window.set_focus(*first);
    } else if (auto* prompt = dynamic_cast<SheetContent*>(content)) {
      prompt->defaultButton().grab_default();
      if (auto* first = prompt->initialFocus()) window.set_focus(*first);
    }
  }
  if (top && top->get_is_toplevel() && sheet.window->get_transient_for() != top) {
    sheet.window->set_transient_for(*top);
  }
  if (!sheet.window->get_visible()) sheet.window->present();
}

}  // namespace tavix
