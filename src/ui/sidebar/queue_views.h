#pragma once
// The small views of the job queue sidebar: the job card (`JobRow`) with its company monogram, the
// heading above each section, the empty state and the local-service indicator. Each is built from
// its inputs and keeps no state; the sidebar builds new ones when its inputs change.

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "model/job.h"
#include "ui/sidebar/queue_filter_rules.h"
#include "ui/sidebar/sidebar_rules.h"

namespace tavix {

// What a job card's click and buttons do; the sidebar that lists the cards implements it and
// outlives them.
class JobRowDelegate {
 public:
  virtual ~JobRowDelegate() = default;

  virtual void selectRowJob(const Job& job) = 0;
  // The trash button.
  virtual void removeRowJob(const Job& job) = 0;
  // The Auto Apply toggle: the job joins or leaves the queue of the page shown.
  virtual void toggleRowAutoApply(const Job& job) = 0;
};

class JobRow : public Gtk::EventBox {
 public:
  struct Inputs {
    Job job;
    bool selected = false;
    bool queuedForAutoApply = false;
    bool queueIsEditable = true;
    bool showsAutoApplyToggle = false;  // the page shown has a queue
  };

  JobRow(JobRowDelegate& sidebar, Inputs inputs);

  [[nodiscard]] const Job& job() const { return inputs_.job; }
  // The card's own click (anywhere but its two buttons).
  void click();

 protected:
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  JobRowDelegate& sidebar_;
  Inputs inputs_;
  Gtk::Widget* card_ = nullptr;
};

class QueueBucketHeader : public Gtk::Box {
 public:
  // `jobCount`: the jobs of the whole section, of which the list may show only the first.
  QueueBucketHeader(const JobBucket& bucket, std::size_t jobCount);
};

class EmptyQueue : public Gtk::Box {
 public:
  explicit EmptyQueue(std::function<void()> onDiscover);
};

class ServiceIndicator : public Gtk::Box {
 public:
  ServiceIndicator();
  void setState(ServiceConnection state);

 private:
  std::optional<ServiceConnection> state_;
};

}  // namespace tavix
