/*
 * Keeps a tab strip and the content of the active tab in step with the root browser model. A model
 * change schedules one render on the next idle turn; render swaps the content if another tab
 * became active, then refreshes the strip and its menu. Clicks only call the model, and their
 * effect returns through that same path. Changes in the strip's size take a separate route through
 * fitStrip, which shows or hides the all-tabs button and brings the active tab back into view.
 */
#include "ui/browser_column/browser_column.h"

#include <algorithm>

#include "browser/browser_model.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {
constexpr int kTabLabelWidth = 150;
}  // namespace

bool showsTabStrip(bool hasChildTabs, bool hasSelectedJob) { return hasChildTabs || hasSelectedJob; }

BrowserColumn::BrowserColumn(std::shared_ptr<BrowserModel> browser)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), browser_(std::move(browser)) {
  set_name("browser.column");
  strip_.set_name("browser.tabStrip");
  // The external policy draws no scrollbar yet lets the tabs be wider than the strip, so the
  // column does not have to grow with them.
  strip_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  strip_.get_style_context()->add_class("browser-canvas");
  strip_.set_no_show_all(true);
  row_.set_border_width(6);
  strip_.add(row_);
  // show_all does not descend into a widget marked no-show-all, so the row has to be shown by
  // hand.
  row_.show();
  // The wheel moves the strip sideways, as it has no other way to go.
  strip_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  strip_.signal_scroll_event().connect(
      [this](GdkEventScroll* event) {
        auto adjustment = strip_.get_hadjustment();
        double step = 0;
        if (event->direction == GDK_SCROLL_SMOOTH) {
          // Smooth events carry a fraction of a step: a delta of 0.5 moves 30 pixels. The vertical
          // delta wins if it is not zero.
          step = (event->delta_y != 0 ? event->delta_y : event->delta_x) * 60;
        } else if (event->direction == GDK_SCROLL_UP || event->direction == GDK_SCROLL_LEFT) {
          step = -60;
        } else if (event->direction == GDK_SCROLL_DOWN || event->direction == GDK_SCROLL_RIGHT) {
          step = 60;
        }
        // An event without movement is passed on instead of being swallowed.
        if (step == 0) return false;
        const double highest = adjustment->get_upper() - adjustment->get_page_size();
        // With tabs 800 wide in a strip of 300 the highest value is 500, so a step of 60 from 480
        // stops there. The floor of 0 keeps the upper bound from dropping below the lower one,
        // which std::clamp requires.
        adjustment->set_value(std::clamp(adjustment->get_value() + step, adjustment->get_lower(), std::max(highest, 0.0)));
        return true;
      },
      false);
  // Every open tab stays within reach: the all-tabs button lists them while the strip cannot.
  allTabs_.set_name("browser.tabs.all");
  allTabs_.set_relief(Gtk::RELIEF_NONE);
  allTabs_.get_style_context()->add_class("plain-button");
  allTabs_.set_tooltip_text("All tabs");
  allTabs_.get_accessible()->set_name("All tabs");
  allTabs_.set_image(*makeSymbol("chevron.down", 11));
  allTabs_.set_valign(Gtk::ALIGN_CENTER);
  allTabs_.set_margin_end(6);
  allTabs_.set_popup(allTabsMenu_);
  allTabs_.set_no_show_all(true);
  stripBar_.set_name("browser.tabBar");
  stripBar_.get_style_context()->add_class("browser-canvas");
  stripBar_.set_no_show_all(true);
  stripBar_.pack_start(strip_, true, true);
  stripBar_.pack_start(allTabs_, false, false);
  pack_start(stripBar_, false, false);
  // This signal reports a new range or page size, not a new scroll value. Turning the wheel
  // therefore does not run fitStrip, which would pull the strip back to the active tab.
  connections_.push_back(strip_.get_hadjustment()->signal_changed().connect([this] { fitStrip(); }));
  connections_.push_back(browser_->objectWillChange().connect([this] { scheduleRender(); }));
  // The first render also creates content_, which content() and handleCommand dereference without
  // a check.
  render();
}

BrowserColumn::~BrowserColumn() {
  // The idle callbacks and signal handlers capture this, so none may remain connected after the
  // column is gone.
  pendingRender_.disconnect();
  pendingScroll_.disconnect();
  for (auto& connection : connections_) connection.disconnect();
}

void BrowserColumn::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void BrowserColumn::render() {
  pendingRender_.disconnect();
  const auto active = browser_->activeBrowser();
  // Content is tied to one browser for life, so another active tab gets a new one. What the old
  // content kept for itself, such as its address notice, ends with it.
  if (!content_ || content_->browser() != active) {
    if (content_) remove(*content_);
    content_ = std::make_unique<BrowserTabContent>(active);
    pack_start(*content_, true, true);
    content_->show();
  }
  const bool strip = showsTabStrip(!browser_->childTabs->empty(), browser_->selectedJob->has_value());
  strip_.set_visible(strip);
  stripBar_.set_visible(strip);
  // A hidden strip is not refreshed; the comparison of ids in renderStrip catches up when it shows
  // again.
  if (strip) renderStrip(active->tabID);
  renderSheets();
}

void BrowserColumn::renderStrip(const std::string& activeID) {
  const auto tabs = browser_->tabs();
  std::vector<std::string> ids;
  for (const auto& tab : tabs) ids.push_back(tab->tabID);
  std::vector<std::string> shownIDs;
  for (const auto& item : items_) shownIDs.push_back(item.tabID);
  // Opening, closing or reordering tabs rebuilds the row, as [a, b] becoming [a, b, c] does. A new
  // title or another active tab only updates the existing widgets below.
  if (ids != shownIDs) {
    row_.clear();
    items_.clear();
    for (const auto& tab : tabs) {
      Item item;
      item.tabID = tab->tabID;
      item.box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      item.box->get_style_context()->add_class("browser-tab");
      item.box->get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(10, FontWeight::medium)));
      item.select = Gtk::make_managed<Gtk::Button>();
      item.select->set_name("browser.tab.select");
      item.select->set_relief(Gtk::RELIEF_NONE);
      item.select->get_style_context()->add_class("plain-button");
      item.label = Gtk::make_managed<Gtk::Label>();
      item.label->set_ellipsize(Pango::ELLIPSIZE_END);
      item.label->set_single_line_mode(true);
      item.label->set_xalign(0);
      // Exactly 150 wide: the minimum is the request, the natural width is held below it.
      item.label->set_size_request(kTabLabelWidth, -1);
      item.label->set_max_width_chars(1);
      item.select->add(*item.label);
      // The handler keeps the id, not the tab. The rebuild that may follow waits for the idle
      // turn, so the button is not destroyed during its own click.
      item.select->signal_clicked().connect([this, id = tab->tabID] { browser_->selectTab(id); });
      item.box->pack_start(*item.select, false, false);
      // The root browser's own tab gets no close button; its close pointer stays null and is
      // tested further down.
      if (tab->tabID != browser_->tabID) {
        item.close = Gtk::make_managed<Gtk::Button>();
        item.close->set_name("browser.tab.close");
        item.close->set_relief(Gtk::RELIEF_NONE);
        item.close->get_style_context()->add_class("plain-button");
        item.close->set_image(*makeSymbol("xmark", 9));
        item.close->set_tooltip_text("Close tab");
        item.close->signal_clicked().connect([this, id = tab->tabID] { browser_->closeTab(id); });
        item.box->pack_start(*item.close, false, false);
      }
      row_.append(item.box);
      item.box->show_all();
      items_.push_back(item);
    }
  }
  for (std::size_t index = 0; index < items_.size(); ++index) {
    auto& item = items_[index];
    // After the comparison above, items_ and tabs hold the same ids in the same order, so one
    // index serves both.
    const std::string label = tabs[index]->tabLabel();
    const bool isActive = item.tabID == activeID;
    item.label->set_text(label);
    item.select->set_tooltip_text(label);
    item.select->get_accessible()->set_name("Select tab: " + label);
    if (isActive) {
      // The false adds the flag to those already set, such as hover, instead of replacing them.
      item.select->set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
      item.box->get_style_context()->add_class("active");
    } else {
      item.select->unset_state_flags(Gtk::STATE_FLAG_SELECTED);
      item.box->get_style_context()->remove_class("active");
    }
    if (item.close) item.close->get_accessible()->set_name("Close tab: " + label);
  }
  renderAllTabsMenu(activeID);
  // Scrolls only when the active tab changed, so a mere title update does not undo the user's own
  // scrolling.
  if (scrolledTo_ != activeID) {
    scrolledTo_ = activeID;
    scrollToActive();
  }
}

void BrowserColumn::renderAllTabsMenu(const std::string& activeID) {
  std::vector<std::pair<std::string, std::string>> listed;
  for (const auto& tab : browser_->tabs()) listed.emplace_back(tab->tabID, tab->tabLabel());
  // The active id is appended as an extra entry so that one comparison covers it too. With tabs a
  // and b, going from b to a changes only this last pair, and that is enough to rebuild the menu.
  listed.emplace_back(activeID, std::string());
  if (listed == menuTabs_) return;
  menuTabs_ = listed;
  // The extra entry has done its work in menuTabs_ and must not become a menu item.
  listed.pop_back();
  for (auto* child : allTabsMenu_.get_children()) allTabsMenu_.remove(*child);
  for (const auto& [id, label] : listed) {
    auto* item = Gtk::make_managed<Gtk::CheckMenuItem>(label);
    item->set_name("browser.tabs.all.item");
    item->set_draw_as_radio(true);
    // Setting a check item active emits its activate signal, so this comes before the handler is
    // connected; otherwise building the menu could select a tab.
    item->set_active(id == activeID);
    item->signal_activate().connect([this, id = id] {
      if (browser_->activeBrowser()->tabID != id) browser_->selectTab(id);
    });
    allTabsMenu_.append(*item);
  }
  allTabsMenu_.show_all();
}

void BrowserColumn::fitStrip() {
  auto adjustment = strip_.get_hadjustment();
  // Shown while the tabs overflow (the strip it narrows still overflows; hidden, the strip widens).
  const bool overflowing = adjustment->get_upper() > adjustment->get_page_size() + 0.5;
  if (overflowing != allTabs_.get_visible()) allTabs_.set_visible(overflowing);
  // A strip that grew narrower or longer keeps the selected tab in view.
  scrollToActive();
}

// Moves the strip only as far as needed to show the active tab, once it has its place.
void BrowserColumn::scrollToActive() {
  pendingScroll_.disconnect();
  pendingScroll_ = Glib::signal_idle().connect(
      [this] {
        // Looked up by id when the callback runs, because the row may have been rebuilt since it
        // was scheduled.
        const auto found = std::find_if(items_.begin(), items_.end(),
                                        [&](const Item& item) { return item.tabID == scrolledTo_; });
        if (found == items_.end()) return false;
        const auto allocation = found->box->get_allocation();
        if (allocation.get_width() <= 1 || !strip_.get_mapped()) return true;  // not laid out yet
        auto adjustment = strip_.get_hadjustment();
        const double left = allocation.get_x();
        const double right = left + allocation.get_width();
        const double shown = adjustment->get_page_size();
        double value = adjustment->get_value();
        if (left < value) {
          value = left;
        } else if (right > value + shown) {
          // With 300 pixels shown from 100, a tab from 350 to 540 moves the strip to 240, while
          // one from 150 to 340 leaves it alone.
          value = right - shown;
        }
        adjustment->set_value(value);
        return false;
      },
      Glib::PRIORITY_LOW);
}

}  // namespace tavix
