// The widget that shows one tab's web view. A surface is bound to one model for its life; to show
// another tab the browser column makes a new surface. Building it moves the model's view into it
// (out of a worker window or an older surface) without reloading the page.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "browser/browser_model.h"

namespace tavix {

class BrowserSurface : public Gtk::EventBox {
 public:
  explicit BrowserSurface(std::shared_ptr<BrowserModel> model);
  [[nodiscard]] const std::shared_ptr<BrowserModel>& model() const { return model_; }

 private:
  std::shared_ptr<BrowserModel> model_;
};

}  // namespace tavix
