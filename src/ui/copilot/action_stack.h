#pragma once

// The application copilot's ordered actions for one selected job: continue a saved preparation,
// prepare the application, review and submit it, scan the form, fill it, attach the résumé, and
// record the application as submitted. Every row is an `ActionButton` whose texts and enabled
// state come from the tab's browser model (`actionStackRows`); each click starts one task on the
// main thread that awaits the row's operation, and an operation that throws shows its message
// unchanged in the workspace's toast. The stack also shows the review result panel in a modal
// window while the model asks for it.
//
// The stack observes the browser model it is given and keeps no state of its own; it holds the
// model (shared) for its life, and each task holds it until the task ends.

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "model/wire_review.h"
#include "platform/async/task.h"
#include "ui/copilot/copilot_rules.h"
#include "ui/copilot/review_result_panel.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class ActionButton;
// What the rows run on the tab's browser model (browser/batch/action_stack_operations.h): the
// workspace hands the stack the browser model's own, tests hand in others. Shared: a row's work
// that outlives the stack (its second step, its confirmation) holds them.
class ActionStackOperations;
class BrowserModel;

// What the rows read of the tab's model and the job.
[[nodiscard]] ActionStackState actionStackState(const BrowserModel& browser, const Job& job);

class ActionStack : public RebuiltBox, public ReviewResultPanelDelegate {
 public:
  ActionStack(std::shared_ptr<BrowserModel> browser, Job job, std::function<void(const std::string&)> showToast,
              std::shared_ptr<ActionStackOperations> operations);
  ~ActionStack() override;
  ActionStack(const ActionStack&) = delete;
  ActionStack& operator=(const ActionStack&) = delete;

  [[nodiscard]] const std::shared_ptr<BrowserModel>& browser() const { return browser_; }
  // The buttons shown, in order.
  [[nodiscard]] const std::vector<ActionButton*>& buttons() const { return buttons_; }
  // The button with this visible title, or null.
  [[nodiscard]] ActionButton* button(const std::string& title) const;
  // The control a guided-tour step names: the scan button (`scan`) or the fill button (`fill`).
  [[nodiscard]] Gtk::Widget* tourTarget(PortalTourStep step) const;
  // The review result panel while it is shown, and its window.
  [[nodiscard]] ReviewResultPanel* reviewPanel() const { return panel_; }
  [[nodiscard]] Gtk::Window* reviewWindow() const { return reviewWindow_.get(); }
  // The "Start over from job posting" item of the "Continue preparation" button's menu.
  [[nodiscard]] Gtk::MenuItem* restartItem() const { return restartItem_; }

  // Brings the model's state on screen now (it otherwise follows on the next idle turn).
  void render();

 private:
  void scheduleRender();
  void renderRows();
  void renderReviewPanel();
  void closeReviewWindow();
  // The review result panel's buttons.
  void backToForm() override;
  void recheckApplication() override;
  void applyReviewedApplication() override;
  void clicked(StackAction action);
  // Work on the page shown ends with the page (or the tab); work that may outlive the page, such as
  // a submission and its confirmation or a preparation that navigates, ends with the tab.
  void startInPage(Task<void> work);
  void startInTab(Task<void> work);

  std::shared_ptr<BrowserModel> browser_;
  Job job_;
  std::function<void(const std::string&)> showToast_;
  std::shared_ptr<ActionStackOperations> operations_;
  std::vector<ActionRow> rows_;
  bool rendered_ = false;
  std::vector<ActionButton*> buttons_;
  std::map<StackAction, ActionButton*> byAction_;
  Gtk::Menu restartMenu_;
  Gtk::MenuItem* restartItem_ = nullptr;
  std::unique_ptr<Gtk::Window> reviewWindow_;
  ReviewResultPanel* panel_ = nullptr;
  bool panelDismissable_ = true;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
