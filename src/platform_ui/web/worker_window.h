// Hidden windows for web views that work while nobody sees them, and moving a view between such
// a window and a visible container without reloading it.
#pragma once

#include <gtkmm.h>
#include <webkit2/webkit2.h>

namespace tavix {

// A Gtk::OffscreenWindow of 1100×850 that keeps its web view mapped, so the page runs at full
// speed (an unmapped view is throttled), and never draws it (the application's views are drawn
// without compositing, where WebKit takes in the page's pictures whether they are drawn or not).
// Never send it synthetic focus-change events: X ends the process with BadWindow. Owner: the batch
// worker that drives the view.
class WorkerWindow {
 public:
  static constexpr int kWidth = 1100;
  static constexpr int kHeight = 850;

  WorkerWindow();
  WorkerWindow(const WorkerWindow&) = delete;
  WorkerWindow& operator=(const WorkerWindow&) = delete;
  ~WorkerWindow();

  // Shows `view` in the window, taking it from wherever it is (see moveWebView); the window
  // shows one view at a time and gives up the previous one (kept alive only by its holders).
  void show(WebKitWebView* view);
  // The view shown, or null.
  [[nodiscard]] WebKitWebView* view() const;
  [[nodiscard]] Gtk::OffscreenWindow& window() { return window_; }

 private:
  Gtk::OffscreenWindow window_;
};

// Moves `view` into `destination` (a Gtk::Bin holding one child or any other container), out of
// its current parent, without reloading: a reference is held across the move so the view is
// never destroyed. Does nothing when it already is there.
void moveWebView(WebKitWebView* view, Gtk::Container& destination);

}  // namespace tavix
