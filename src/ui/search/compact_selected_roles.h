#pragma once
// The selected roles of the search details: the role names joined by " · " in at most two lines,
// with a "+<n>" button that counts the roles left out and shows them all, and "Show less" to
// collapse again. How many fit is measured with the text's own font against the width the view
// last had (250 until it is first laid out).

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace tavix {

// The number of leading roles to show: all when expanded or at most one; else all when they fit
// two lines of `width`, else the longest prefix that fits two lines of `width` - 42, at least one.
// `fits(text, width)` says whether the text needs at most two lines at that width.
[[nodiscard]] std::size_t visibleRoleCount(const std::vector<std::string>& roles, double width, bool expanded,
                                           const std::function<bool(const std::string&, double)>& fits);
[[nodiscard]] std::string joinedRoles(const std::vector<std::string>& roles, std::size_t count);

class CompactSelectedRoles : public Gtk::Box {
 public:
  static constexpr double kInitialWidth = 250;
  static constexpr double kButtonReserve = 42;

  CompactSelectedRoles();
  ~CompactSelectedRoles() override;
  // A different list collapses the view.
  void setRoles(std::vector<std::string> roles);

  [[nodiscard]] std::size_t visibleCount() const;
  [[nodiscard]] Gtk::Label& text() { return text_; }
  [[nodiscard]] Gtk::Button& moreButton() { return more_; }
  [[nodiscard]] Gtk::Button& lessButton() { return less_; }
  [[nodiscard]] bool expanded() const { return expanded_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void render();
  [[nodiscard]] bool fitsTwoLines(const std::string& text, double width) const;

  std::vector<std::string> roles_;
  double width_ = kInitialWidth;
  bool expanded_ = false;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label text_;
  Gtk::Button more_;
  Gtk::Label moreLabel_;
  Gtk::Button less_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
