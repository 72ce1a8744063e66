/*
 * Moves a model's existing web view into a styled event box and shows it, keeping the model alive
 * meanwhile.
 */
#include "browser/browser_surface.h"

#include "platform_ui/web/worker_window.h"

namespace tavix {

BrowserSurface::BrowserSurface(std::shared_ptr<BrowserModel> model) : model_(std::move(model)) {
  set_name("browser-surface");
  get_style_context()->add_class("browser-surface");
  moveWebView(model_->webView(), *this);
  gtk_widget_show(GTK_WIDGET(model_->webView()));
}

}  // namespace tavix
