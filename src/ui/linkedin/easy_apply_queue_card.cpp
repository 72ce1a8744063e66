/*
 * Shows an auto-apply queue as a card with two alternating halves: the status and controls of an
 * active run, or the search fields' button, the start button and the last messages. Clicks go
 * straight to the delegate, and the card keeps no copy of the queue's state; render() pulls it
 * from the delegate each time. The constructor builds the widgets but does not call render(), so
 * the owner has to call it once for the first display and again whenever the delegate's state
 * changes.
 */
#include "ui/linkedin/easy_apply_queue_card.h"

#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "ui/linkedin/linkedin_view_pieces.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

EasyApplyQueueCard::EasyApplyQueueCard(std::shared_ptr<LinkedInInspectorDelegate> delegate)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 9), delegate_(std::move(delegate)) {
  set_name("linkedin.queueCard");
  addStyleClass(*this, "easy-apply-card");

  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* eyebrow = makeLabel("EASY APPLY QUEUE", AppTheme::body(8, FontWeight::bold));
  addStyleClass(*eyebrow, trackingClass(1.1));
  titles->pack_start(*eyebrow, false, false);
  subtitle_.set_name("linkedin.queueCount");
  styleLabel(subtitle_, AppTheme::body(9), "muted-ink");
  subtitle_.set_xalign(0);
  titles->pack_start(subtitle_, false, false);
  titleRow->pack_start(*titles, true, true);
  runProgress_.set_name("linkedin.queueProgress");
  runProgress_.set_size_request(12, 12);
  runProgress_.set_valign(Gtk::ALIGN_CENTER);
  titleRow->pack_end(runProgress_, false, false);
  pack_start(*titleRow, false, false);

  role_.set_name("linkedInRole");
  role_.set_placeholder_text("Role");
  role_.get_accessible()->set_name("Role");
  role_.set_text(kInitialRole);
  location_.set_name("linkedInLocation");
  location_.set_placeholder_text("Location");
  location_.get_accessible()->set_name("Location");
  location_.set_text(kInitialLocation);
  for (auto* field : {&role_, &location_}) {
    // Connected after the initial texts are set, so construction triggers no render. Each later
    // edit re-evaluates whether searching is possible, reusing the last listsJobs value because
    // the field knows nothing about it.
    field->signal_changed().connect([this] { render(listsJobs_); });
    pack_start(*field, false, false);
  }

  // While a run is active: its status line and the controls of a paused run.
  runHalf_.set_name("linkedin.queueRun");
  runMessage_.set_name("linkedin.queueRunMessage");
  styleLabel(runMessage_, AppTheme::body(10), "muted-ink");
  wrapLabel(runMessage_);
  runHalf_.pack_start(runMessage_, false, false);
  auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  const ThemeFont buttonFont = AppTheme::body(10, FontWeight::semibold);
  const std::pair<Gtk::Button*, const char*> buttons[] = {
      {&retry_, "Retry"}, {&review_, "Review"}, {&skip_, "Skip"}, {&stop_, "Stop"}};
  // The visible text doubles as the suffix of the widget name, for example "linkedin.queue.Retry",
  // so rewording a button also renames its widget.
  for (const auto& [button, text] : buttons) {
    button->set_name(std::string("linkedin.queue.") + text);
    setButtonText(*button, text, buttonFont);
  }
  retry_.signal_clicked().connect([this] { delegate_->retryQueue(); });
  // Reviewing is an asynchronous task, unlike the other three actions; spawnHolding is given the
  // delegate so that it stays alive until the task ends.
  review_.signal_clicked().connect([this] { spawnHolding(delegate_, delegate_->reviewApplication()); });
  skip_.signal_clicked().connect([this] { delegate_->skipQueuedJob(); });
  stop_.signal_clicked().connect([this] { delegate_->stopQueue(); });
  controls->pack_start(retry_, false, false);
  controls->pack_start(review_, false, false);
  controls->pack_start(skip_, false, false);
  // Packed from the far end to stand apart from the other controls. render() never hides it on its
  // own, so Stop is available throughout an active run.
  controls->pack_end(stop_, false, false);
  runHalf_.pack_start(*controls, false, false);
  pack_start(runHalf_, false, false);

  // Otherwise: the search, the start of the queued jobs and the lines of the last search and run.
  searchHalf_.set_name("linkedin.queueSearch");
  search_.set_name("linkedInAutoApplyStart");
  setButtonContent(search_, "Search LinkedIn", "magnifyingglass", AppTheme::body(11, FontWeight::bold));
  addStyleClass(search_, "linkedin-prominent");
  search_.set_size_request(-1, 34);
  // The fields are read at the click, so the search uses their current text, untrimmed.
  search_.signal_clicked().connect(
      [this] { delegate_->searchLinkedInEasyApply(role_.get_text(), location_.get_text()); });
  searchHalf_.pack_start(search_, false, false);
  start_.set_name("linkedin.startQueued");
  addStyleClass(start_, "linkedin-bordered");
  start_.signal_clicked().connect([this] { delegate_->startLinkedInAutoApply(); });
  searchHalf_.pack_start(start_, false, false);
  searchProgress_.set_name("linkedin.discoveryProgress");
  searchProgress_.set_size_request(12, 12);
  discoveryRow_.pack_start(searchProgress_, false, false);
  discovery_.set_name("linkedin.discoveryMessage");
  styleLabel(discovery_, AppTheme::body(9), "muted-ink");
  wrapLabel(discovery_);
  discoveryRow_.pack_start(discovery_, true, true);
  searchHalf_.pack_start(discoveryRow_, false, false);
  lastRun_.set_name("linkedin.lastRunMessage");
  styleLabel(lastRun_, AppTheme::body(9), "muted-ink");
  wrapLabel(lastRun_);
  searchHalf_.pack_start(lastRun_, false, false);
  pack_start(searchHalf_, false, false);
  // Has to come before the loop below: show_all() skips a widget marked no-show-all together with
  // its children, so the labels and rows inside the two halves would stay hidden even after
  // render() shows the halves.
  show_all();
  // What render() shows and hides stays as it leaves it when a container shows all it holds.
  for (Gtk::Widget* managed : std::initializer_list<Gtk::Widget*>{
           &runProgress_, &runHalf_, &searchHalf_, &retry_, &review_, &skip_, &start_, &discoveryRow_,
           &searchProgress_, &lastRun_}) {
    managed->set_no_show_all(true);
  }
}

EasyApplyQueueCard::~EasyApplyQueueCard() = default;

void EasyApplyQueueCard::render(bool listsJobs) {
  using State = AutoApplyQueue::State;
  // Remembered for the renders that the role and location fields trigger.
  listsJobs_ = listsJobs;
  const State state = delegate_->queueState();
  const std::size_t queued = delegate_->queuedJobCount();
  const std::string message = delegate_->queueMessage();
  subtitle_.set_text(std::to_string(queued) + " selected for Auto Apply");
  runProgress_.set_visible(state == State::running);
  // The spinner is stopped as well as hidden, so no animation goes on out of sight.
  if (state == State::running) {
    runProgress_.start();
  } else {
    runProgress_.stop();
  }

  // A run waiting for the user still counts as active, so the search half stays hidden until the
  // run leaves both states.
  const bool active = state == State::running || state == State::needsUser;
  runHalf_.set_visible(active);
  searchHalf_.set_visible(!active);
  if (active) {
    runMessage_.set_text(message);
    const bool paused = state == State::needsUser;
    const bool canRetry = delegate_->queueCanRetry();
    // A paused run offers exactly one of Retry and Review, depending on whether the queue can
    // retry, plus Skip. While running, all three are hidden and Stop remains.
    retry_.set_visible(paused && canRetry);
    review_.set_visible(paused && !canRetry);
    skip_.set_visible(paused);
    // The search half is hidden now, so its contents can wait; they are brought up to date by the
    // first render after the run.
    return;
  }

  const bool discovering = delegate_->isDiscoveringLinkedInJobs();
  // Needs both fields to hold more than whitespace, and no search already in progress.
  search_.set_sensitive(!discovering && !text::isBlank(role_.get_text().raw()) &&
                        !text::isBlank(location_.get_text().raw()));
  start_.set_visible(listsJobs);
  // The content is set again only when the title changes, for example from "Start 2 queued jobs"
  // to "Start 3 queued jobs"; otherwise each keystroke in the fields would redo it.
  if (const std::string title = "Start " + std::to_string(queued) + " queued jobs"; title != startTitle_) {
    startTitle_ = title;
    setButtonText(start_, title, AppTheme::body(11, FontWeight::semibold));
  }
  start_.set_sensitive(queued > 0);
  const std::string found = delegate_->linkedInDiscoveryMessage();
  // The row outlasts the search when there is a message to read, then without its spinner.
  discoveryRow_.set_visible(discovering || !found.empty());
  searchProgress_.set_visible(discovering);
  if (discovering) {
    searchProgress_.start();
  } else {
    searchProgress_.stop();
  }
  discovery_.set_text(found);
  // The same queue message that serves as the status line during a run is shown here once the run
  // is over; when empty, the line takes no space.
  lastRun_.set_visible(!message.empty());
  lastRun_.set_text(message);
}

}  // namespace tavix
