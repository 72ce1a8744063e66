#pragma once

// The Easy Apply queue card of the LinkedIn inspector, under the session card while LinkedIn is
// signed in. Its title row counts the jobs queued for Auto Apply; the role and location fields
// (first "Backend Engineer" and "Remote") stay editable and keep their text across runs. While the
// LinkedIn queue runs or waits for the user the card shows the run's status line with Retry or
// Review, Skip (only while it waits) and Stop; otherwise it offers "Search LinkedIn" with the role
// and location, the start of the queued jobs (only while the LinkedIn page lists jobs), the
// search's progress or result line and the last run's message.
//
// The card reads everything from the delegate on every rendering; the fields' texts are its only
// state and live as long as the inspector that holds it.

#include <gtkmm.h>

#include <memory>

#include "ui/linkedin/linkedin_panel_delegate.h"

namespace tavix {

class EasyApplyQueueCard : public Gtk::Box {
 public:
  static constexpr const char* kInitialRole = "Backend Engineer";
  static constexpr const char* kInitialLocation = "Remote";

  explicit EasyApplyQueueCard(std::shared_ptr<LinkedInInspectorDelegate> delegate);
  ~EasyApplyQueueCard() override;

  // Shows the delegate's current state; `listsJobs` is whether the LinkedIn page lists any job.
  void render(bool listsJobs);

  [[nodiscard]] Gtk::Label& subtitle() { return subtitle_; }
  [[nodiscard]] Gtk::Spinner& runProgress() { return runProgress_; }
  [[nodiscard]] Gtk::Entry& roleField() { return role_; }
  [[nodiscard]] Gtk::Entry& locationField() { return location_; }
  // The half shown while the queue runs or waits for the user.
  [[nodiscard]] Gtk::Widget& runHalf() { return runHalf_; }
  [[nodiscard]] Gtk::Label& runMessage() { return runMessage_; }
  [[nodiscard]] Gtk::Button& retryButton() { return retry_; }
  [[nodiscard]] Gtk::Button& reviewButton() { return review_; }
  [[nodiscard]] Gtk::Button& skipButton() { return skip_; }
  [[nodiscard]] Gtk::Button& stopButton() { return stop_; }
  // The half shown otherwise.
  [[nodiscard]] Gtk::Widget& searchHalf() { return searchHalf_; }
  [[nodiscard]] Gtk::Button& searchButton() { return search_; }
  [[nodiscard]] Gtk::Button& startButton() { return start_; }
  [[nodiscard]] Gtk::Spinner& searchProgress() { return searchProgress_; }
  [[nodiscard]] Gtk::Label& discoveryMessage() { return discovery_; }
  [[nodiscard]] Gtk::Label& lastRunMessage() { return lastRun_; }

 private:
  std::shared_ptr<LinkedInInspectorDelegate> delegate_;
  bool listsJobs_ = false;
  std::string startTitle_;
  Gtk::Label subtitle_;
  Gtk::Spinner runProgress_;
  Gtk::Entry role_;
  Gtk::Entry location_;
  Gtk::Box runHalf_{Gtk::ORIENTATION_VERTICAL, 9};
  Gtk::Label runMessage_;
  Gtk::Button retry_;
  Gtk::Button review_;
  Gtk::Button skip_;
  Gtk::Button stop_;
  Gtk::Box searchHalf_{Gtk::ORIENTATION_VERTICAL, 9};
  Gtk::Button search_;
  Gtk::Button start_;
  Gtk::Box discoveryRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Spinner searchProgress_;
  Gtk::Label discovery_;
  Gtk::Label lastRun_;
};

}  // namespace tavix
