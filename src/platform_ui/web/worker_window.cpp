#include "platform_ui/web/worker_window.h"

namespace tavix {

WorkerWindow::WorkerWindow() {
  window_.set_default_size(kWidth, kHeight);
  window_.set_size_request(kWidth, kHeight);
  // Nobody sees the window and nothing reads its pixels (a snapshot comes from the web process), so
  // it draws nothing. Drawing its view would reach WebKit's draw, which right after the page moved to
  // a web process of its own waits on the main thread for that process's first picture, up to half
  // a second, while the page loads.
  g_signal_connect(window_.gobj(), "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  window_.show();
}

// The window's child is read through the C interface: a toolkit wrapper made for the view would
// hold a reference of its own until the view is destroyed.
WorkerWindow::~WorkerWindow() {
  // The view lives on when another holder keeps a reference to it.
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_.gobj()))) gtk_container_remove(GTK_CONTAINER(window_.gobj()), child);
}

void WorkerWindow::show(WebKitWebView* view) {
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_.gobj()))) {
    if (child == GTK_WIDGET(view)) return;
    gtk_container_remove(GTK_CONTAINER(window_.gobj()), child);
  }
  moveWebView(view, window_);
}

WebKitWebView* WorkerWindow::view() const {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(const_cast<GtkOffscreenWindow*>(window_.gobj())));
  return child ? WEBKIT_WEB_VIEW(child) : nullptr;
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
