#include "ui/popups/application_verification_popup.h"

#include "browser/prompts/browser_prompts.h"
#include "sites/oracle_application_entry.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

Gtk::Label* verificationLabel(const std::string& text, const ThemeFont& font, const char* colour = "ink") {
  return makeWrappedLabel(text, font, colour, 50);
}

constexpr int kVerificationWidth = 460;

}  // namespace

ApplicationVerificationPopup::ApplicationVerificationPopup(std::shared_ptr<BrowserModel> browser,
                                                           ApplicationVerificationRequest request)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), browser_(std::move(browser)), request_(std::move(request)) {
  set_name("application.verification");
  get_style_context()->add_class("canvas");
  set_border_width(28);
  set_size_request(kVerificationWidth, -1);

  pack_start(*verificationLabel("Enter verification code", AppTheme::display(24, FontWeight::semibold)), false, false);
  pack_start(*verificationLabel(request_.employer, AppTheme::body(14, FontWeight::semibold)), false, false);
  pack_start(*verificationLabel(request_.origin, AppTheme::body(11), "muted-ink"), false, false);
  pack_start(*verificationLabel(request_.message, AppTheme::body(13)), false, false);
  code_.set_name("application.verification.code");
  code_.set_placeholder_text("Code from your email");
  code_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  code_.signal_changed().connect(
      [this] { verify_.set_sensitive(OracleApplicationEntry::validCode(code_.get_text().raw()).has_value()); });
  code_.signal_activate().connect([this] { submit(); });
  pack_start(code_, false, false);
  pack_start(*verificationLabel("Used only in this application tab. The code is not saved to Context or sent to the AI.",
                          AppTheme::body(11), "muted-ink"),
             false, false);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* keep = Gtk::make_managed<Gtk::Button>("Keep in Review");
  keep->set_name("verification.code.skip");
  keep->signal_clicked().connect([this] {
    code_.set_text("");
    browser_->prompts().skipApplicationVerification();
  });
  row->pack_start(*keep, false, false);
  verify_.set_name("application.verification.submit");
  verify_.get_style_context()->add_class("suggested-action");
  verify_.set_can_default(true);
  verify_.set_sensitive(false);
  verify_.signal_clicked().connect([this] { submit(); });
  row->pack_end(verify_, false, false);
  pack_start(*row, false, false);
  signal_unmap().connect([this] { code_.set_text(""); });
  show_all();
}

ApplicationVerificationPopup::~ApplicationVerificationPopup() { code_.set_text(""); }

void ApplicationVerificationPopup::submit() {
  const auto cleaned = OracleApplicationEntry::validCode(code_.get_text().raw());
  if (!cleaned) return;
  code_.set_text("");
  browser_->prompts().submitApplicationVerification(request_.id, *cleaned);
}

}  // namespace tavix
