#pragma once

// The full-window cover laid over the workspace while the local service starts or after its start
// failed: the brand tile, a title, one explanatory line, and "Try again" or a progress indicator.

#include <gtkmm.h>

#include <functional>
#include <string>

namespace tavix {

class LaunchOverlay : public Gtk::EventBox {
 public:
  LaunchOverlay(const std::string& title, const std::string& detail, std::function<void()> retry = {});

  static constexpr const char* kStartingTitle = "Starting the local workspace";
  static constexpr const char* kStartingDetail = "Connecting your jobs, documents, and application memory…";
  static constexpr const char* kFailedTitle = "Local service needs attention";

 private:
  std::function<void()> retry_;
};

}  // namespace tavix
