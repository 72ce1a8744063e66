#pragma once

// The answer-review card of the inspectors: what the form assistant of one browser is doing with
// the open application page and, once a plan of answers exists, one answer editor per planned
// field, the manual fields the user can answer here ("NEEDS YOU") and those that need an action on
// the page ("SEPARATE ACTION"), and whether the edited answers reached Context, with Retry when
// saving failed. The card keeps no state: it follows the browser model's published changes.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class AnswerEditor;

// The card's rules, without a display.
namespace plan_card {

// Shown with a plan, or without one while the assistant works or has an outcome to show.
[[nodiscard]] bool shouldShow(bool hasPlan, const ApplicationForm::AssistState& state);
// The text beside the progress indicator.
[[nodiscard]] std::string assistProgressLabel(const ApplicationForm::AssistState& state);
// The save-status row: its symbol (none: the progress indicator) and its text.
struct SaveStatus {
  std::optional<std::string> symbol;
  std::string text;
  bool retry = false;
  std::optional<std::string> help;  // the failure message, as hover help
  bool operator==(const SaveStatus&) const = default;
};
[[nodiscard]] SaveStatus answerSaveStatus(const AnswerMemoryAutosaver::State& state);
// The lines of the restricted manual fields: "• " and the label of the first three, then
// "+ N more on the page" when there are more.
[[nodiscard]] std::vector<std::string> restrictedLines(const std::vector<PlannedField>& fields);

}  // namespace plan_card

// One save-status row; the card shows one under the planned answers and one at the end of "NEEDS YOU".
class AnswerSaveStatusRow : public Gtk::Box {
 public:
  explicit AnswerSaveStatusRow(std::shared_ptr<BrowserModel> browser);
  void show(const AnswerMemoryAutosaver::State& state);
  [[nodiscard]] Gtk::Label& textLabel() { return text_; }
  [[nodiscard]] Gtk::Button& retryButton() { return retry_; }
  [[nodiscard]] Gtk::Image& symbol() { return symbol_; }
  [[nodiscard]] Gtk::Spinner& spinner() { return spinner_; }

 private:
  std::shared_ptr<BrowserModel> browser_;
  Gtk::Image symbol_;
  Gtk::Spinner spinner_;
  Gtk::Label text_;
  Gtk::Button retry_;
};

class PlanCard : public Gtk::Box {
 public:
  explicit PlanCard(std::shared_ptr<BrowserModel> browser);
  ~PlanCard() override;
  PlanCard(const PlanCard&) = delete;
  PlanCard& operator=(const PlanCard&) = delete;

  [[nodiscard]] const std::shared_ptr<BrowserModel>& browser() const { return browser_; }
  // Brings the model's state on screen now (it otherwise follows on the next idle turn).
  void render();

  // The parts a test reaches. The editors, rows and lines exist only while shown.
  [[nodiscard]] Gtk::Box& statusSlot() { return status_; }
  [[nodiscard]] Gtk::Box& planSection() { return planSection_; }
  [[nodiscard]] Gtk::Box& metricsSlot() { return metrics_; }
  [[nodiscard]] const std::vector<std::unique_ptr<AnswerEditor>>& plannedEditors() const { return planned_; }
  [[nodiscard]] const std::vector<std::unique_ptr<AnswerEditor>>& manualEditors() const { return manual_; }
  [[nodiscard]] AnswerSaveStatusRow& saveStatus() { return *saveRows_[0]; }
  [[nodiscard]] AnswerSaveStatusRow& manualSaveStatus() { return *saveRows_[1]; }
  [[nodiscard]] Gtk::Box& needsYouSection() { return needsYou_; }
  [[nodiscard]] Gtk::Box& separateActionSection() { return separate_; }
  [[nodiscard]] Gtk::Box& restrictedLinesBox() { return restrictedBox_; }

 private:
  void scheduleRender();
  void renderStatus(const ApplicationForm::AssistState& state);
  void renderEditors(Gtk::Box& box, std::vector<std::unique_ptr<AnswerEditor>>& editors,
                     std::vector<PlannedField>& shown, const std::vector<PlannedField>& fields);

  std::shared_ptr<BrowserModel> browser_;
  RebuiltBox status_;
  std::optional<ApplicationForm::AssistState> shownStatus_;
  Gtk::Box planSection_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 14};
  RebuiltBox metrics_{Gtk::ORIENTATION_HORIZONTAL, 14};
  std::optional<std::pair<int, int>> shownMetrics_;
  Gtk::Box plannedBox_{Gtk::ORIENTATION_VERTICAL, 9};
  std::vector<std::unique_ptr<AnswerEditor>> planned_;
  std::vector<PlannedField> plannedFields_;
  std::unique_ptr<AnswerSaveStatusRow> saveRows_[2];
  Gtk::Box needsYou_{Gtk::ORIENTATION_VERTICAL, 5};
  Gtk::Box manualBox_{Gtk::ORIENTATION_VERTICAL, 5};
  std::vector<std::unique_ptr<AnswerEditor>> manual_;
  std::vector<PlannedField> manualFields_;
  Gtk::Box separate_{Gtk::ORIENTATION_VERTICAL, 5};
  RebuiltBox restrictedBox_{Gtk::ORIENTATION_VERTICAL, 5};
  std::vector<std::string> shownRestricted_;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
