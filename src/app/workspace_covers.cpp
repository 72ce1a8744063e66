#include "app/workspace_covers.h"

#include "app/launch_overlay.h"
#include "app/workspace_toast.h"
#include "platform/async/spawn.h"
#include "service/desktop_service.h"
#include "ui/theme/app_theme.h"

namespace tavix {

WorkspaceCovers::WorkspaceCovers(Gtk::Overlay& host, std::shared_ptr<DesktopService> service,
                                 std::shared_ptr<WorkspaceToast> toast)
    : host_(host), service_(std::move(service)), toast_(std::move(toast)) {
  toastLabel_.set_name("workspace.toast");
  // A store's notice names a file: long paths break anywhere rather than run off the window.
  toastLabel_.set_line_wrap(true);
  toastLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  toastLabel_.set_max_width_chars(90);
  toastLabel_.get_style_context()->add_class("toast");
  toastLabel_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(12, FontWeight::semibold)));
  toastRevealer_.add(toastLabel_);
  toastRevealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  toastRevealer_.set_transition_duration(280);
  toastRevealer_.set_halign(Gtk::ALIGN_CENTER);
  toastRevealer_.set_valign(Gtk::ALIGN_END);
  host_.add_overlay(toastRevealer_);
  // Clicks pass through the toast's empty area.
  host_.set_overlay_pass_through(toastRevealer_, true);
}

void WorkspaceCovers::render() {
  renderLaunchCover();
  renderToast();
}

void WorkspaceCovers::keepToastOnTop() { host_.reorder_overlay(toastRevealer_, -1); }

void WorkspaceCovers::renderLaunchCover() {
  const auto& state = service_->state.get();
  const int kind = static_cast<int>(state.kind);
  if (kind == overlayKind_ && state.message == overlayMessage_) return;
  overlayKind_ = kind;
  overlayMessage_ = state.message;
  if (launchOverlay_) {
    host_.Gtk::Container::remove(*launchOverlay_);
    launchOverlay_.reset();
  }
  switch (state.kind) {
    case DesktopService::State::Case::connected:
      return;
    case DesktopService::State::Case::starting:
      launchOverlay_ = std::make_unique<LaunchOverlay>(LaunchOverlay::kStartingTitle, LaunchOverlay::kStartingDetail);
      break;
    case DesktopService::State::Case::failed: {
      std::weak_ptr<DesktopService> weak = service_;
      launchOverlay_ = std::make_unique<LaunchOverlay>(LaunchOverlay::kFailedTitle, state.message, [weak] {
        if (auto service = weak.lock()) {
          spawn([](std::shared_ptr<DesktopService> running) -> Task<void> { co_await running->start(); }(service));
        }
      });
      break;
    }
  }
  host_.add_overlay(*launchOverlay_);
  // The toast stays the topmost layer.
  keepToastOnTop();
  launchOverlay_->show();
}

void WorkspaceCovers::renderToast() {
  const auto& message = toast_->toast.get();
  if (message) toastLabel_.set_text(*message);
  toastRevealer_.set_reveal_child(message.has_value());
}

}  // namespace tavix
