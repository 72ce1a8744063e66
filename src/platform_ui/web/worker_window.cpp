#include "platform_ui/web/worker_window.h"

namespace tavix {

WorkerWindow::WorkerWindow() {
  window_.set_default_size(kWidth, kHeight);
  window_.set_size_request(kWidth, kHeight);
  window_.show();
}

WorkerWindow::~WorkerWindow() {
  // The view lives on when another holder keeps a reference to it.
  if (window_.get_child() != nullptr) window_.remove();
}

void WorkerWindow::show(WebKitWebView* view) {
  if (Gtk::Widget* child = window_.get_child()) {
    if (child->gobj() == GTK_WIDGET(view)) return;
    window_.remove();
  }
  moveWebView(view, window_);
}

WebKitWebView* WorkerWindow::view() const {
  const Gtk::Widget* child = window_.get_child();
  return child ? WEBKIT_WEB_VIEW(const_cast<GtkWidget*>(child->gobj())) : nullptr;
}

void moveWebView(WebKitWebView* view, Gtk::Container& destination) {
  GtkWidget* widget = GTK_WIDGET(view);
  GtkWidget* parent = gtk_widget_get_parent(widget);
  if (parent == GTK_WIDGET(destination.gobj())) return;
  g_object_ref(widget);  // the old parent drops its reference on remove
  if (parent != nullptr) gtk_container_remove(GTK_CONTAINER(parent), widget);
  gtk_container_add(GTK_CONTAINER(destination.gobj()), widget);
  gtk_widget_show(widget);
  g_object_unref(widget);
}

}  // namespace tavix
