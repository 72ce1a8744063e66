#pragma once
// The GPT job search sheet: it asks the local service for jobs that match the criteria the service
// holds, shows a progress line while the search runs, the error with "Retry" when it fails, and
// the jobs found (the first three chosen) with their sources when it succeeds. Up to three chosen
// jobs go to the prepare action. Closing the sheet cancels a running search.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/job.h"
#include "model/wire_job_search.h"
#include "platform/async/spawn.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class DesktopService;

// The choice of at most three jobs, keyed by job id.
struct GPTJobSelection {
  static constexpr std::size_t kLimit = 3;
  std::set<std::string> selected;

  // The ids of the first three jobs (equal ids count once).
  static GPTJobSelection firstOf(const std::vector<Job>& jobs);
  [[nodiscard]] bool isDisabled(const std::string& id) const {
    return selected.size() >= kLimit && !selected.contains(id);
  }
  void set(const std::string& id, bool on);
  // The chosen jobs in the order of `jobs`.
  [[nodiscard]] std::vector<Job> chosen(const std::vector<Job>& jobs) const;
};

class GPTJobSearchSheet : public Gtk::Box {
 public:
  using Prepare = std::function<void(const std::vector<Job>&)>;
  static constexpr int kWidth = 580;

  GPTJobSearchSheet(std::shared_ptr<DesktopService> service, Prepare prepare, std::function<void()> dismiss);
  ~GPTJobSearchSheet() override;

  // "searching", "failure" or "result".
  [[nodiscard]] std::string face() const;
  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }
  [[nodiscard]] const GPTJobSelection& selection() const { return selection_; }
  [[nodiscard]] std::vector<Gtk::CheckButton*> checkBoxes() const { return checks_; }
  // The buttons of the face shown, by label ("Cancel", "Close", "Retry", "Done", "Prepare 3 for review").
  [[nodiscard]] Gtk::Button* button(const std::string& label) const;
  [[nodiscard]] Gtk::Button* prepareButton() const { return prepareButton_; }
  [[nodiscard]] std::string explanation() const { return explanation_ ? explanation_->get_text() : ""; }
  [[nodiscard]] Gtk::Expander* sourcesGroup() const { return sources_; }

 private:
  void startSearch();
  Task<void> search(int attempt);
  void render();
  void renderResult();
  void finish(bool prepareChosen);

  std::shared_ptr<DesktopService> service_;
  Prepare prepare_;
  std::function<void()> dismiss_;
  std::optional<GPTJobSearchResult> result_;
  std::optional<std::string> failure_;
  int attempt_ = 0;
  GPTJobSelection selection_;
  std::optional<TaskHandle<void>> task_;
  RebuiltBox face_{Gtk::ORIENTATION_VERTICAL, 16};
  std::vector<Gtk::CheckButton*> checks_;
  std::vector<Gtk::Button*> buttons_;
  Gtk::Button* prepareButton_ = nullptr;
  Gtk::Label* explanation_ = nullptr;
  Gtk::Expander* sources_ = nullptr;
  bool rendering_ = false;
};

}  // namespace tavix
