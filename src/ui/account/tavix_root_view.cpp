#include "ui/account/tavix_root_view.h"

#include "cloud/hosted_account_model.h"
#include "ui/account/hosted_authentication_view.h"
#include "ui/account/onboarding_view.h"
#include "ui/updates/app_update_view.h"
#include "updates/app_update_model.h"

namespace tavix {

TavixRootView::TavixRootView(HostedAccountModel& account, WorkspaceFactory makeWorkspace, AppUpdateModel* updates)
    : account_(account), makeWorkspace_(std::move(makeWorkspace)), updates_(updates) {
  set_name("root");
  // The window's minimum content size.
  set_size_request(1180, 720);
  base_.set_hexpand(true);
  base_.set_vexpand(true);
  add(base_);
  cover_.get_style_context()->add_class("canvas");
  cover_.set_no_show_all(true);
  add_overlay(cover_);
  updateCover_.set_no_show_all(true);
  add_overlay(updateCover_);
  accountChanged_ = account_.objectWillChange().connect([this] { scheduleRender(); });
  if (updates_ != nullptr) {
    updatesChanged_ = updates_->objectWillChange().connect([this] {
      if (pendingUpdateRender_.connected()) return;
      pendingUpdateRender_ = Glib::signal_idle().connect([this] {
        renderUpdateScreen();
        return false;
      });
    });
  }
  base_.show();
  render();
  renderUpdateScreen();
}

TavixRootView::~TavixRootView() {
  accountChanged_.disconnect();
  pendingRender_.disconnect();
  updatesChanged_.disconnect();
  pendingUpdateRender_.disconnect();
  if (updateChecks_) updateChecks_->cancel();
  if (updateView_) updateCover_.remove(*updateView_);
  if (restoreTask_) restoreTask_->cancel();
  dropCover();
  dropWorkspace();
  if (alone_) base_.remove(*alone_);
}

void TavixRootView::on_map() {
  Gtk::Overlay::on_map();
  // Restore the saved session once per appearance, unless it was already checked.
  if (!restoreTask_ && !account_.sessionChecked.get()) restoreTask_ = spawn(account_.restore());
  if (updates_ != nullptr && !updateChecks_) updateChecks_ = spawn(updates_->runPeriodicChecks());
}

void TavixRootView::on_unmap() {
  if (updateChecks_) updateChecks_->cancel();
  updateChecks_.reset();
  Gtk::Overlay::on_unmap();
}

void TavixRootView::renderUpdateScreen() {
  const bool covers = updates_ != nullptr && updates_->coversWorkspace();
  base_.set_sensitive(!covers);
  if (covers && !updateView_) {
    updateView_ = std::make_unique<AppUpdateView>(*updates_);
    updateCover_.pack_start(*updateView_, true, true);
    updateView_->show();
    updateCover_.show();
  } else if (!covers && updateView_) {
    updateCover_.remove(*updateView_);
    updateView_.reset();
    updateCover_.hide();
  }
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
