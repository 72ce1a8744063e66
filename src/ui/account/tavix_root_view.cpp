#include "ui/account/tavix_root_view.h"

#include "cloud/hosted_account_model.h"
#include "ui/account/hosted_authentication_view.h"
#include "ui/account/onboarding_view.h"

namespace tavix {

TavixRootView::TavixRootView(HostedAccountModel& account, WorkspaceFactory makeWorkspace)
    : account_(account), makeWorkspace_(std::move(makeWorkspace)) {
  set_name("root");
  // The window's minimum content size.
  set_size_request(1180, 720);
  base_.set_hexpand(true);
  base_.set_vexpand(true);
  add(base_);
  cover_.get_style_context()->add_class("canvas");
  cover_.set_no_show_all(true);
  add_overlay(cover_);
  accountChanged_ = account_.objectWillChange().connect([this] { scheduleRender(); });
  base_.show();
  render();
}

TavixRootView::~TavixRootView() {
  accountChanged_.disconnect();
  pendingRender_.disconnect();
  if (restoreTask_) restoreTask_->cancel();
  dropCover();
  dropWorkspace();
  if (alone_) base_.remove(*alone_);
}

void TavixRootView::on_map() {
  Gtk::Overlay::on_map();
  // Restore the saved session once per appearance, unless it was already checked.
  if (!restoreTask_ && !account_.sessionChecked.get()) restoreTask_ = spawn(account_.restore());
}

void TavixRootView::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void TavixRootView::dropWorkspace() {
  if (!workspace_) return;
  base_.remove(*workspace_);
  workspace_.reset();
  workspaceIdentity_.reset();
}

void TavixRootView::dropCover() {
  if (!coverView_) return;
  cover_.remove(*coverView_);
  coverView_.reset();
  cover_.hide();
}

void TavixRootView::showAlone(std::unique_ptr<Gtk::Widget> widget, RootScreen screen) {
  dropCover();
  dropWorkspace();
  if (alone_) base_.remove(*alone_);
  alone_ = std::move(widget);
  base_.pack_start(*alone_, true, true);
  alone_->show();
  screen_ = screen;
}

void TavixRootView::render() {
  const RootInputs inputs{account_.configured.get(), account_.sessionChecked.get(), account_.accountSubject(),
                          account_.needsOnboarding.get(), account_.connected.get()};
  const RootScreen screen = chooseRootScreen(inputs);
  const bool sameScreen = rendered_ && screen == screen_;
  rendered_ = true;
  switch (screen) {
    case RootScreen::cloudUnavailable:
      if (sameScreen) {
        static_cast<AccountLoadingView*>(alone_.get())->setDetail(account_.status.get());
      } else {
        showAlone(std::make_unique<AccountLoadingView>("Cloud connection unavailable", account_.status.get()), screen);
      }
      return;
    case RootScreen::restoring:
      if (!sameScreen) {
        showAlone(std::make_unique<AccountLoadingView>("Opening your workspace", "Restoring your secure session…"),
                  screen);
      }
      return;
    case RootScreen::signIn:
      if (!sameScreen) showAlone(std::make_unique<HostedAuthenticationView>(account_), screen);
      return;
    case RootScreen::onboarding:
      if (!sameScreen) showAlone(std::make_unique<ApplicantOnboardingView>(account_), screen);
      return;
    case RootScreen::workspaceWithIdentity:
    case RootScreen::workspace: {
      if (alone_) {
        base_.remove(*alone_);
        alone_.reset();
      }
      const std::optional<std::string> identity =
          screen == RootScreen::workspaceWithIdentity ? inputs.accountSubject : std::nullopt;
      if (!workspace_ || workspaceIdentity_ != identity || screen != screen_) {
        dropWorkspace();  // a new subject gets a new workspace: the old one is torn down first
        workspace_ = makeWorkspace_();
        workspaceIdentity_ = identity;
        base_.pack_start(*workspace_, true, true);
        workspace_->show();
      }
      screen_ = screen;
      workspace_->set_sensitive(inputs.connected);
      if (inputs.connected) {
        dropCover();
      } else if (!coverView_) {
        coverView_ = std::make_unique<HostedAuthenticationView>(account_);
        cover_.pack_start(*coverView_, true, true);
        coverView_->show();
        cover_.show();
      }
      return;
    }
  }
}

}  // namespace tavix
