/*
 * Every change of state (a new list, a click on either button, a new width) ends in render(),
 * which asks visibleCount() how many roles to show and sets the text and both buttons from the
 * answer. The choice of that count is a free function that receives the measurement as a callback,
 * so it needs no widget. The width comes from on_size_allocate, which leaves the redraw to an idle
 * callback.
 */
#include "ui/search/compact_selected_roles.h"

#include <cmath>

#include "ui/theme/app_theme.h"

namespace tavix {

// A count beyond the list is cut to its size. For the roles A, B, C a count of 2 gives "A · B" and
// a count of 0 gives an empty string.
std::string joinedRoles(const std::vector<std::string>& roles, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < roles.size(); ++i) text += (i ? " \u00B7 " : "") + roles[i];
  return text;
}

std::size_t visibleRoleCount(const std::vector<std::string>& roles, double width, bool expanded,
                             const std::function<bool(const std::string&, double)>& fits) {
  // Leaving here for an empty list also keeps size() - 1 below from wrapping around.
  if (expanded || roles.size() <= 1) return roles.size();
  if (fits(joinedRoles(roles, roles.size()), std::max(1.0, width))) return roles.size();
  // The button takes room only when roles are hidden, so the full list was tried at the whole
  // width and shorter ones get the rest: 250 leaves 208.
  const double narrower = std::max(1.0, width - CompactSelectedRoles::kButtonReserve);
  // Counting down makes the first fit the longest one.
  for (std::size_t n = roles.size() - 1; n >= 1; --n) {
    if (fits(joinedRoles(roles, n), narrower)) return n;
  }
  // Not even one role fits, but one is still shown; the label's ellipsis shortens it.
  return 1;
}

CompactSelectedRoles::CompactSelectedRoles() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 3) {
  set_name("jobs.selectedRolesLine");
  text_.set_name("jobs.selected-roles");
  styleLabel(text_, AppTheme::body(11, FontWeight::semibold), "ink");
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  text_.set_lines(2);
  text_.set_hexpand(true);
  line_.set_valign(Gtk::ALIGN_END);
  line_.pack_start(text_, true, true);
  more_.set_name("jobs.more-roles");
  more_.set_relief(Gtk::RELIEF_NONE);
  more_.set_tooltip_text("Show all selected roles");
  styleLabel(moreLabel_, AppTheme::body(11, FontWeight::semibold), "signal-text");
  more_.add(moreLabel_);
  addStyleClass(more_, "skills-badge");
  more_.set_valign(Gtk::ALIGN_END);
  // render() alone decides whether the button shows, so a parent's show_all() must pass it by.
  // That call then skips the child label too, which is why the label is shown by hand.
  more_.set_no_show_all(true);
  moreLabel_.show();
  line_.pack_start(more_, false, false);
  pack_start(line_, false, false);
  less_.set_name("jobs.fewer-roles");
  less_.set_relief(Gtk::RELIEF_NONE);
  addStyleClass(less_, "plain-button");
  less_.add(*makeLabel("Show less", AppTheme::body(10), "signal-text"));
  less_.get_child()->show();
  less_.set_halign(Gtk::ALIGN_START);
  less_.set_no_show_all(true);
  pack_start(less_, false, false);
  more_.signal_clicked().connect([this] {
    expanded_ = true;
    render();
  });
  less_.signal_clicked().connect([this] {
    expanded_ = false;
    render();
  });
  render();
}

// The idle callback captures this, so it must not outlive the view.
CompactSelectedRoles::~CompactSelectedRoles() { pendingRender_.disconnect(); }

void CompactSelectedRoles::setRoles(std::vector<std::string> roles) {
  // Setting an equal list again keeps an expanded view expanded.
  if (roles == roles_) return;
  roles_ = std::move(roles);
  expanded_ = false;
  render();
}

bool CompactSelectedRoles::fitsTwoLines(const std::string& text, double width) const {
  // Size, weight and wrapping must match those given to text_ in the constructor, or the count
  // would not agree with what the label draws.
  auto layout = const_cast<CompactSelectedRoles*>(this)->create_pango_layout(text);
  Pango::FontDescription font;
  font.set_family(AppTheme::kBodyFamily);
  font.set_weight(Pango::WEIGHT_SEMIBOLD);
  font.set_absolute_size(11 * PANGO_SCALE);
  layout->set_font_description(font);
  layout->set_width(static_cast<int>(std::max(1.0, width) * PANGO_SCALE));
  layout->set_wrap(Pango::WRAP_WORD_CHAR);
  return layout->get_line_count() <= 2;
}

std::size_t CompactSelectedRoles::visibleCount() const {
  return visibleRoleCount(roles_, width_, expanded_,
                          [this](const std::string& text, double width) { return fitsTwoLines(text, width); });
}

void CompactSelectedRoles::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const double width = allocation.get_width();
  if (width > 1 && std::abs(width - width_) >= 1) {
    width_ = width;
    // Changing the text during allocation would ask for a new layout in the middle of one. One
    // idle callback serves several allocations, as it reads the latest width_; returning false
    // disconnects it, so a later width change can schedule another.
    if (!pendingRender_.connected()) {
      pendingRender_ = Glib::signal_idle().connect([this] {
        render();
        return false;
      });
    }
  }
}

void CompactSelectedRoles::render() {
  const std::size_t count = visibleCount();
  text_.set_text(joinedRoles(roles_, count));
  // -1 lifts the line limit, and without an ellipsis the expanded text wraps over as many lines as
  // it needs.
  text_.set_lines(expanded_ ? -1 : 2);
  text_.set_ellipsize(expanded_ ? Pango::ELLIPSIZE_NONE : Pango::ELLIPSIZE_END);
  // count is never above the size, so this cannot wrap around; five roles with three shown give
  // "+2".
  const std::size_t hidden = roles_.size() - count;
  more_.set_visible(count < roles_.size());
  moreLabel_.set_text("+" + std::to_string(hidden));
  if (auto accessible = more_.get_accessible()) {
    accessible->set_name("Show " + std::to_string(hidden) + " more selected roles");
  }
  less_.set_visible(expanded_);
}

}  // namespace tavix
