#include "app/workspace_tour_layer.h"

#include "app/workspace_covers.h"
#include "app/workspace_tour.h"
#include "cloud/hosted_account_model.h"
#include "ui/tour/portal_tour_overlay.h"

namespace tavix {

WorkspaceTourLayer::WorkspaceTourLayer(Gtk::Overlay& host, Gtk::Widget& content, WorkspaceCovers& covers,
                                       WorkspaceTourHook& hook)
    : host_(host), content_(content), covers_(covers), hook_(hook) {
  // Escape ends the guided tour, wherever in the workspace the keyboard is.
  escape_ = host_.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape || !overlay_) return false;
        HostedAccountModel::shared().showPortalTour = false;
        return true;
      },
      false);
}

WorkspaceTourLayer::~WorkspaceTourLayer() {
  escape_.disconnect();
  close();
}

void WorkspaceTourLayer::start() {
  wanted_ = HostedAccountModel::shared().showPortalTour.get();
  hook_.showPortalTourChanged(*wanted_);
}

void WorkspaceTourLayer::close() {
  overlay_.reset();
  forgetFocusBeforeTour();
}

void WorkspaceTourLayer::render(bool serviceConnected) {
  const bool wanted = HostedAccountModel::shared().showPortalTour.get();
  if (wanted_ && *wanted_ != wanted) {
    wanted_ = wanted;
    hook_.showPortalTourChanged(wanted);
  }
  const bool shown = WorkspaceTourHook::overlayShown(wanted, serviceConnected);
  if (shown == static_cast<bool>(overlay_)) return;
  hook_.overlayShownChanged(shown);
  if (!shown) {
    overlay_.reset();
    // The card held the keyboard: it goes back where it was, so a keyboard user goes on from there.
    GtkWidget* back = focusBeforeTour_;
    forgetFocusBeforeTour();
    if (back && gtk_widget_get_mapped(back) &&
        gtk_widget_get_toplevel(back) == gtk_widget_get_toplevel(GTK_WIDGET(host_.gobj()))) {
      gtk_widget_grab_focus(back);
    }
    return;
  }
  // The tour over the workspace's content; the card takes the keyboard and gives it back when it goes.
  overlay_ = std::make_unique<PortalTourOverlay>(host_, content_, PortalTourProgress::shared(), hook_.tourSession(),
                                                 [] { HostedAccountModel::shared().showPortalTour = false; });
  covers_.keepToastOnTop();
  forgetFocusBeforeTour();
  if (auto* window = dynamic_cast<Gtk::Window*>(host_.get_toplevel()); window && window->get_focus()) {
    focusBeforeTour_ = window->get_focus()->gobj();
    g_object_add_weak_pointer(G_OBJECT(focusBeforeTour_), reinterpret_cast<gpointer*>(&focusBeforeTour_));
  }
  overlay_->focusCard();
}

void WorkspaceTourLayer::forgetFocusBeforeTour() {
  if (!focusBeforeTour_) return;
  g_object_remove_weak_pointer(G_OBJECT(focusBeforeTour_), reinterpret_cast<gpointer*>(&focusBeforeTour_));
  focusBeforeTour_ = nullptr;
}

}  // namespace tavix
