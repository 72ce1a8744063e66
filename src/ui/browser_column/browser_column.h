#pragma once

// The middle column of a workspace page: a strip of the root browser's tabs over the active tab's
// content. The column keeps no state of its own; it shows the root browser's published tabs and
// turns each click into one model operation.
//
// The column is also where a browser's modal popups appear, in this order: the end-of-batch
// questions, the Workday sign-in prompt and the verification-code prompt. Each is a modal window over
// the column's window, shown while the root browser publishes the matching request and keyed by the
// request's id; whenever one goes away the column calls the matching skip operation, which answers
// a request still pending with "skip" and finds nothing after an answer.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/browser_column/browser_column_content.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class BrowserModel;

// The strip is shown while the root has a child tab or a selected job.
[[nodiscard]] bool showsTabStrip(bool hasChildTabs, bool hasSelectedJob);

class BrowserColumn : public Gtk::Box {
 public:
  explicit BrowserColumn(std::shared_ptr<BrowserModel> browser);
  ~BrowserColumn() override;
  BrowserColumn(const BrowserColumn&) = delete;
  BrowserColumn& operator=(const BrowserColumn&) = delete;

  [[nodiscard]] const std::shared_ptr<BrowserModel>& browser() const { return browser_; }
  // The content of the active tab; rebuilt whenever another tab becomes active.
  [[nodiscard]] BrowserTabContent& content() const { return *content_; }
  [[nodiscard]] Gtk::ScrolledWindow& tabStrip() { return strip_; }
  // The button beside the strip that lists every open tab, shown while the strip cannot show them
  // all; its menu selects the tab picked.
  [[nodiscard]] Gtk::MenuButton& allTabsButton() { return allTabs_; }
  [[nodiscard]] Gtk::Menu& allTabsMenu() { return allTabsMenu_; }
  // A Browser menu command for the tab shown.
  BrowserCommandOutcome handleCommand(const std::string& raw) { return content_->handleCommand(raw); }
  // Brings the model's state on screen now (it otherwise follows on the next idle turn).
  void render();
  // The popup windows shown now, or null.
  [[nodiscard]] Gtk::Window* questionsSheet() const { return questions_.window.get(); }
  [[nodiscard]] Gtk::Window* workdaySignInSheet() const { return signIn_.window.get(); }
  [[nodiscard]] Gtk::Window* verificationSheet() const { return verification_.window.get(); }

 private:
  struct Item {
    std::string tabID;
    Gtk::Box* box = nullptr;
    Gtk::Button* select = nullptr;
    Gtk::Label* label = nullptr;
    Gtk::Button* close = nullptr;
  };
  // One modal popup and the request it shows.
  struct Sheet {
    std::string requestID;
    std::unique_ptr<Gtk::Window> window;
  };
  void scheduleRender();
  void renderSheets();
  // Shows `sheet` for the request `id` (building it with `build`), or takes it away when the request
  // is gone or replaced; `skip` runs when it goes away, unless a new request replaced it.
  void presentSheet(Sheet& sheet, const std::optional<std::string>& id, const std::function<Gtk::Widget*()>& build,
                    bool userMayClose, const std::function<void()>& skip);
  void renderStrip(const std::string& activeID);
  void renderAllTabsMenu(const std::string& activeID);
  void scrollToActive();
  // Shows the all-tabs button while the strip is narrower than its tabs.
  void fitStrip();

  std::shared_ptr<BrowserModel> browser_;
  Gtk::Box stripBar_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::ScrolledWindow strip_;
  Gtk::MenuButton allTabs_;
  Gtk::Menu allTabsMenu_;
  std::vector<std::pair<std::string, std::string>> menuTabs_;  // (id, label) the menu lists, and the active id last
  RebuiltBox row_{Gtk::ORIENTATION_HORIZONTAL, 4};
  std::vector<Item> items_;
  std::unique_ptr<BrowserTabContent> content_;
  std::optional<std::string> scrolledTo_;
  Sheet questions_;
  Sheet signIn_;
  Sheet verification_;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
  sigc::connection pendingScroll_;
};

}  // namespace tavix
