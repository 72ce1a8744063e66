#pragma once

// A PDF shown inline, page under page at the width of the view: the résumé card's preview and the
// PDF pane of the résumé editor and of the custom résumé. The file is read and its pages drawn on a
// pool thread, so a large or damaged file never holds the window; what is drawn is bounded (the
// first pages of a file of at most 32 MiB). A missing, damaged or encrypted file leaves the view
// empty, without a message. Showing the same path again keeps what is drawn.

#include <gtkmm.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavix {

class ResumePdfView : public Gtk::ScrolledWindow {
 public:
  static constexpr std::size_t kLargestFile = 32u << 20;
  static constexpr int kMostPages = 12;
  static constexpr int kPageWidth = 800;  // pixels each page is drawn at, then scaled to the view

  ResumePdfView();
  ~ResumePdfView() override;
  ResumePdfView(const ResumePdfView&) = delete;
  ResumePdfView& operator=(const ResumePdfView&) = delete;

  // Shows the file at `path` (none: nothing). The same path again changes nothing.
  void show(const std::optional<std::string>& path);
  // Reads the file again even when the path is unchanged (its contents were replaced).
  void reload();

  [[nodiscard]] const std::optional<std::string>& path() const { return path_; }
  // The pages drawn for the current path; 0 while loading or for a file that could not be read.
  [[nodiscard]] int pageCount() const { return static_cast<int>(pages_.size()); }
  [[nodiscard]] bool isLoading() const { return loading_; }
  // Emitted when a load of the current path ended, drawn or not.
  sigc::signal<void>& loaded() { return loaded_; }

 // The drawn pages handed from the pool thread to the view.
  struct Pages;

 private:
  void start();
  void finish(std::shared_ptr<Pages> pages);
  bool drawPages(const Cairo::RefPtr<Cairo::Context>& context);

  std::optional<std::string> path_;
  std::vector<Cairo::RefPtr<Cairo::ImageSurface>> pages_;
  bool loading_ = false;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
  std::shared_ptr<ResumePdfView*> self_;
  Gtk::DrawingArea area_;
  sigc::signal<void> loaded_;
};

}  // namespace tavix
