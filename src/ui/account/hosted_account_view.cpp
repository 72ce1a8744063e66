#include "ui/account/hosted_account_view.h"

#include "cloud/hosted_account_model.h"
#include "platform/async/spawn.h"
#include "ui/theme/app_theme.h"
#include "ui/account/onboarding_controls.h"

namespace tavix {

HostedAccountView::HostedAccountView(HostedAccountModel& account)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), account_(account) {
  set_name("account.settings");
  set_size_request(480, 260);
  form_.set_margin_start(24);
  form_.set_margin_end(24);
  form_.set_margin_top(20);
  form_.set_margin_bottom(20);
  form_.pack_start(*makeLabel("Tavix account", AppTheme::body(13, FontWeight::bold), "ink"), false, false);

  auto* statusRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  statusRow->pack_start(statusSymbol_, false, false);
  statusSymbol_.set_name("account.statusSymbol");
  status_.set_name("account.status");
  status_.set_xalign(0);
  status_.set_line_wrap(true);
  statusRow->pack_start(status_, true, true);
  form_.pack_start(*statusRow, false, false);

  importResume_.set_label("Upload or replace résumé (PDF or DOCX)");
  importResume_.set_name("account.importResume");
  exportSource_.set_label("Save Overleaf .tex copy");
  exportSource_.set_name("account.exportSource");
  importResume_.signal_clicked().connect([this] {
    spawn([](Gtk::Widget& anchor, HostedAccountModel& account) -> Task<void> {
      const std::optional<std::string> file = co_await chooseResumeFile(anchor);
      if (file) (void)co_await account.importResume(*file);
    }(*this, account_));
  });
  exportSource_.signal_clicked().connect([this] {
    HostedAccountModel::SaveFileChooser choose = [this](std::string proposed) {
      return chooseTexSaveFile(*this, std::move(proposed));
    };
    spawn(account_.exportOverleafSource(std::move(choose)));
  });
  signOut_.set_label("Sign out on this computer");
  signOut_.set_name("account.signOut");
  signOut_.signal_clicked().connect([this] { (void)account_.disconnect(); });
  deleteAccount_.set_label("Delete account permanently");
  deleteAccount_.set_name("account.delete");
  deleteAccount_.get_style_context()->add_class("destructive-action");
  deleteAccount_.signal_clicked().connect([this] { showDeletion(); });
  for (auto* button : {&importResume_, &exportSource_, &signOut_, &deleteAccount_}) {
    buttons_.pack_start(*button, false, false);
  }
  form_.pack_start(buttons_, false, false);
  signInHint_.set_text("Sign in from the main Tavix window.");
  signInHint_.set_name("account.signInHint");
  signInHint_.get_style_context()->add_class("muted-ink");
  signInHint_.set_xalign(0);
  form_.pack_start(signInHint_, false, false);
  busy_.set_halign(Gtk::ALIGN_START);
  form_.pack_start(busy_, false, false);
  pack_start(form_, true, true);

  accountChanged_ = account_.objectWillChange().connect([this] { scheduleRender(); });
  show_all();
  // The account's state decides what of these is shown: a window's show_all must not undo it.
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&buttons_, &signInHint_, &busy_}) part->set_no_show_all(true);
  render();
}

HostedAccountView::~HostedAccountView() {
  *alive_ = false;
  accountChanged_.disconnect();
  pendingRender_.disconnect();
}

void HostedAccountView::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void HostedAccountView::render() {
  const bool connected = account_.connected.get();
  const bool busy = account_.busy.get();
  status_.set_text(account_.status.get());
  statusSymbol_.set_from_icon_name(
      AppTheme::symbol(connected ? "checkmark.circle.fill" : "person.crop.circle.badge.exclamationmark"),
      Gtk::ICON_SIZE_BUTTON);
  buttons_.set_visible(connected);
  signInHint_.set_visible(!connected);
  busy_.set_visible(busy);
  busy_.property_active() = busy;
  form_.set_sensitive(!busy);
  if (deletion_) {
    const auto& error = account_.errorMessage.get();
    deletionError_->set_visible(error.has_value());
    deletionError_->set_text(error.value_or(""));
    confirmDeletion_->set_sensitive(!deletePassword_->get_text().empty() && !busy);
  }
}

void HostedAccountView::showDeletion() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  deletion_ = std::make_unique<Gtk::Dialog>("", true);
  deletion_->set_name("account.deleteDialog");
  if (window) deletion_->set_transient_for(*window);
  auto* column = deletion_->get_content_area();
  column->set_spacing(16);
  column->set_margin_start(24);
  column->set_margin_end(24);
  column->set_margin_top(24);
  column->set_margin_bottom(24);
  column->set_size_request(440, -1);
  column->pack_start(*makeLabel("Delete your Tavix account?", AppTheme::body(17, FontWeight::semibold), "ink"), false,
                     false);
  auto* explanation = makeLabel(
      "This permanently removes your account, saved Context, uploaded documents, and active sessions. Enter your "
      "password to continue.",
      AppTheme::body(12), "muted-ink");
  explanation->set_line_wrap(true);
  explanation->set_max_width_chars(50);
  column->pack_start(*explanation, false, false);
  deletePassword_ = Gtk::make_managed<Gtk::Entry>();
  deletePassword_->set_name("account.deletePassword");
  deletePassword_->set_placeholder_text("Password");
  deletePassword_->set_visibility(false);
  deletePassword_->set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  deletePassword_->signal_changed().connect([this] { render(); });
  column->pack_start(*deletePassword_, false, false);
  deletionError_ = makeLabel("", AppTheme::body(12), "coral-text");
  deletionError_->set_name("account.deleteError");
  deletionError_->set_line_wrap(true);
  deletionError_->set_no_show_all(true);
  column->pack_start(*deletionError_, false, false);
  auto* cancel = deletion_->add_button("Cancel", Gtk::RESPONSE_CANCEL);
  cancel->set_name("account.deleteCancel");
  confirmDeletion_ = deletion_->add_button("Delete account", Gtk::RESPONSE_ACCEPT);
  confirmDeletion_->set_name("account.deleteConfirm");
  confirmDeletion_->get_style_context()->add_class("destructive-action");
  deletion_->signal_response().connect([this](int response) {
    if (response != Gtk::RESPONSE_ACCEPT) {
      closeDeletion();
      return;
    }
    spawn([](HostedAccountModel& account, std::string password, std::shared_ptr<bool> alive,
             HostedAccountView* view) -> Task<void> {
      const bool deleted = co_await account.deleteAccount(std::move(password));
      if (deleted && *alive) view->closeDeletion();
    }(account_, deletePassword_->get_text(), alive_, this));
  });
  deletion_->show_all();
  render();
}

void HostedAccountView::closeDeletion() {
  if (!deletion_) return;
  // Hide now, release on the next turn (this may run inside the dialog's own signal).
  deletion_->hide();
  auto* dialog = deletion_.release();
  Glib::signal_idle().connect_once([dialog] { delete dialog; });
  deletePassword_ = nullptr;
  deletionError_ = nullptr;
  confirmDeletion_ = nullptr;
}

}  // namespace tavix
