/*
 * Builds the inspector's widgets once and then swaps what they show. State arrives through
 * update(), selectSection() and tourStepChanged(), and the first two end in renderBody(), which
 * picks the page of the body_ stack and has renderJob() or renderEmptyState() fill it. Both skip
 * the rebuild when what they show is still current: jobShown_ marks valid job cards, shownStats_
 * the counts last drawn. Recounting, tour scrolling and closing the sheet are put off to idle
 * callbacks that capture this, so their connections are kept as members and cut in the destructor.
 */
#include "ui/copilot/copilot_panel.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "browser/browser_model.h"
#include "queue/auto_apply_queue.h"
#include "service/desktop_service.h"
#include "platform/async/spawn_holding.h"
#include "ui/context/context_panel.h"
#include "ui/copilot/gmail_inbox_panel.h"
#include "ui/resume/custom_resume_view.h"
#include "ui/copilot/action_stack.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/copilot_theme.h"
#include "ui/tour/portal_tour_anchor.h"
#include "ui/copilot/job_heading.h"
#include "ui/copilot/plan_card.h"
#include "ui/copilot/plan_metric.h"
#include "ui/resume/resume_document_card.h"

namespace tavix {

namespace {

// A minimum width in pixels; the height is left to the layout (-1 in set_size_request).
constexpr int kInspectorWidth = 330;
// In microseconds, the unit of g_get_monotonic_time(), which the scroll animation divides by it.
constexpr std::int64_t kScrollMicroseconds = 250'000;
// The order here is the order of the buttons in the section bar.
constexpr InspectorSection kSections[] = {InspectorSection::application, InspectorSection::context,
                                          InspectorSection::inbox};


// Makes a label wrap without widening its column. The one-character maximum keeps the natural
// width tiny, so a long text cannot push the inspector wider, and hexpand lets the label take the
// width the column really has. Returns the same label so that calls can be nested.
Gtk::Label* wrapped(Gtk::Label* label) {
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(1);
  label->set_hexpand(true);
  return label;
}

// The y of `widget` inside `ancestor`, or nothing before both are laid out.
std::optional<double> offsetIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
  int x = 0;
  int y = 0;
  // GTK reports a size of 1 for a widget that has not been allocated yet, so a height of 1 or less
  // means that there is no position to read.
  if (widget.get_allocated_height() <= 1) return std::nullopt;
  if (!widget.translate_coordinates(ancestor, 0, 0, x, y)) return std::nullopt;
  return y;
}

}  // namespace

// ---- The empty state and the info section ----

InspectorEmptyState::InspectorEmptyState(const std::optional<JobProgressCounts>& counts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 20) {
  set_name("inspector.emptyState");
  set_border_width(22);
  auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
  block->set_valign(Gtk::ALIGN_CENTER);
  block->set_vexpand(true);
  auto* title = wrapped(makeLabel("Choose the next\nright role.", AppTheme::display(30, FontWeight::semibold), "ink"));
  title->set_name("inspector.emptyState.title");
  block->pack_start(*title, false, false);
  auto* text = wrapped(makeLabel("Select an application from the queue. Tavix opens the real site and prepares only "
                                 "the answers you have approved.",
                                 AppTheme::body(11), "muted-ink"));
  text->set_name("inspector.emptyState.text");
  block->pack_start(*text, false, false);
  // Without counts the metrics row is left out altogether, rather than shown with zeros.
  if (counts) {
    auto* metrics = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 20);
    metrics->set_name("inspector.emptyState.metrics");
    // PlanMetric is given an int here, while the counts are 64-bit.
    const auto count = [](std::int64_t value) { return static_cast<int>(value); };
    metrics->pack_start(*Gtk::make_managed<PlanMetric>(count(counts->total), "all jobs", AppTheme::ink), false, false);
    metrics->pack_start(*Gtk::make_managed<PlanMetric>(count(counts->ready), "ready", AppTheme::signal), false, false);
    metrics->pack_start(*Gtk::make_managed<PlanMetric>(count(counts->needsUser), "needs you", AppTheme::amber), false,
                        false);
    block->pack_start(*metrics, false, false);
  }
  pack_start(*block, true, true);
  show_all();
}

InfoSection::InfoSection(const std::string& eyebrow, const std::string& text, std::optional<int> lineLimit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 7) {
  set_name("inspector.info");
  auto* heading = makeLabel(eyebrow, AppTheme::body(9, FontWeight::bold), "ink");
  heading->set_name("inspector.info.eyebrow");
  addStyleClass(*heading, trackingClass(1.2));
  auto* body = wrapped(makeLabel(text, AppTheme::body(10), "muted-ink"));
  body->set_name("inspector.info.text");
  if (lineLimit) {
    // GTK applies the line limit only to a label that both wraps and ellipsizes, so
    // set_ellipsize() has to go with set_lines(); wrapped() has already turned wrapping on.
    body->set_lines(*lineLimit);
    body->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  pack_start(*heading, false, false);
  pack_start(*body, false, false);
  show_all();
}

// ---- The inspector ----

Inspector::Inspector(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> mainBrowser,
                     std::function<void(const std::string&)> showToast, std::function<TourPosition()> tour,
                     std::shared_ptr<ActionStackOperations> operations, std::shared_ptr<AutoApplyQueue> autoApply)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      service_(std::move(service)),
      showToast_(std::move(showToast)),
      tour_(std::move(tour)),
      operations_(std::move(operations)),
      autoApply_(std::move(autoApply)) {
  set_name("inspector");
  addStyleClass(*this, "inspector");
  set_size_request(kInspectorWidth, -1);
  set_hexpand(false);
  pack_start(*buildHeader(), false, false);
  pack_start(*makeHairline(), false, false);
  pack_start(*buildSectionBar(), false, false);
  pack_start(*makeHairline(), false, false);

  // The page names are the keys renderBody() selects by, and it also compares against
  // "application.job"; rename them in both places. The two application pages are slots whose
  // content is replaced, while the Context and Inbox panels are built once and stay.
  body_.set_name("inspector.body");
  body_.add(emptySlot_, "application.empty");
  body_.add(jobSlot_, "application.job");
  contextPanel_ = Gtk::make_managed<ContextPanel>(service_, mainBrowser);
  body_.add(*contextPanel_, "context");
  // The last use of mainBrowser, so it is moved here; the context panel above was given its own
  // copy of the pointer.
  inboxPanel_ = Gtk::make_managed<GmailInboxPanel>(service_, std::move(mainBrowser), showToast_);
  body_.add(*inboxPanel_, "inbox");
  body_.set_vexpand(true);
  pack_start(body_, true, true);
  // Gathers a burst of changes into one recount: while an idle callback is waiting, further
  // signals add nothing. The signals' arguments are ignored, because renderEmptyState() reads the
  // current values itself once the callback runs. Returning false ends the callback, which
  // disconnects pendingStats_ and lets the next change schedule again.
  const auto countAgain = [this] {
    if (!pendingStats_.connected()) {
      pendingStats_ = Glib::signal_idle().connect([this] {
        renderEmptyState();
        return false;
      });
    }
  };
  connections_.push_back(service_->stats.willChange().connect([countAgain](const std::optional<PipelineStats>&) { countAgain(); }));
  connections_.push_back(service_->jobs.willChange().connect([countAgain](const std::vector<Job>&) { countAgain(); }));
  connections_.push_back(service_->jobsRevision.willChange().connect([countAgain](std::int64_t) { countAgain(); }));
  connections_.push_back(service_->applicationReviews.willChange().connect(
      [countAgain](const std::vector<BrowserReviewRun>&) { countAgain(); }));
  // The queue is optional; without one the counts rest on the service's data alone.
  if (autoApply_) connections_.push_back(autoApply_->objectWillChange().connect(countAgain));
  // Has to come before renderBody(): a Gtk::Stack switches only to a child that is itself visible.
  show_all();
  renderSectionBar();
  renderBody();
}

// The signals, idle callbacks and tick callback all capture this, so each is cut before the
// members go away. The sheet is closed here too, since its close callback also points back to the
// inspector.
Inspector::~Inspector() {
  for (auto& connection : connections_) connection.disconnect();
  pendingScroll_.disconnect();
  pendingStats_.disconnect();
  pendingClose_.disconnect();
  if (scrollTick_ != 0 && scroller_ != nullptr) scroller_->remove_tick_callback(scrollTick_);
  closeCustomResume();
}

Gtk::Widget* Inspector::buildHeader() {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->set_name("inspector.header");
  header->set_border_width(16);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* eyebrow = makeLabel("APPLICATION COPILOT", AppTheme::body(9, FontWeight::bold), "ink");
  addStyleClass(*eyebrow, trackingClass(1.4));
  titles->pack_start(*eyebrow, false, false);
  titles->pack_start(*makeLabel("Review before action", AppTheme::body(10), "muted-ink"), false, false);
  titles->set_valign(Gtk::ALIGN_CENTER);
  header->pack_start(*titles, true, true);

  auto* custom = Gtk::make_managed<Gtk::Button>();
  custom->set_name("customResume.open");
  custom->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*custom, "custom-resume-button");
  custom->set_image(*makeSymbol("doc.badge.plus", 15));
  custom->set_size_request(32, 32);
  custom->set_valign(Gtk::ALIGN_CENTER);
  custom->set_tooltip_text("Tailor résumé from job description");
  // The button has only an image, so assistive technology needs the name spelled out.
  custom->get_accessible()->set_name("Tailor résumé from job description");
  custom->signal_clicked().connect([this] { openCustomResume(); });
  header->pack_start(*custom, false, false);

  auto* badge = Gtk::make_managed<Gtk::Box>();
  badge->set_name("inspector.sparkle");
  addStyleClass(*badge, "sparkle-badge");
  badge->set_size_request(32, 32);
  badge->set_valign(Gtk::ALIGN_CENTER);
  auto* sparkle = makeSparkle(14);
  sparkle->set_halign(Gtk::ALIGN_CENTER);
  sparkle->set_valign(Gtk::ALIGN_CENTER);
  badge->pack_start(*sparkle, true, true);
  header->pack_start(*badge, false, false);
  return header;
}

Gtk::Widget* Inspector::buildSectionBar() {
  auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  outer->set_margin_start(16);
  outer->set_margin_end(16);
  outer->set_margin_top(10);
  outer->set_margin_bottom(10);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  bar->set_name("inspector.sections");
  // Gives the sections equal widths whatever the length of their titles.
  bar->set_homogeneous(true);
  addStyleClass(*bar, "section-bar");
  for (const auto section : kSections) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(std::string("inspector.section.") + sectionTitle(section));
    button->set_relief(Gtk::RELIEF_NONE);
    addStyleClass(*button, "section-button");
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->pack_start(*makeSymbol(sectionIcon(section), 11), false, false);
    label->pack_start(*makeLabel(sectionTitle(section), AppTheme::body(9, FontWeight::semibold)), false, false);
    button->add(*label);
    button->get_accessible()->set_name(sectionTitle(section));
    button->signal_clicked().connect([this, section] { selectSection(section); });
    // The tour's `context` step points at this button (the quick-add card, drawn later while the
    // Context section shows, takes its place then).
    if (section == InspectorSection::context) portalTourAnchor(*button, PortalTourStep::context);
    bar->pack_start(*button, true, true);
    // Kept so that renderSectionBar() can restyle the buttons later; the pointers stay valid
    // because the bar is never rebuilt.
    sectionButtons_[section] = button;
  }
  outer->pack_start(*bar, true, true);
  return outer;
}

void Inspector::selectSection(InspectorSection section) {
  // The Context and Inbox panels refresh their data on every click and start their view state
  // afresh each time they come into view.
  const bool appearing = section != section_;
  // Has to be worked out before section_ is overwritten. A click on the section already shown
  // therefore refreshes its data without calling appear(), which would reset its view state.
  section_ = section;
  if (section == InspectorSection::context) {
    if (appearing) contextPanel_->appear();
    spawnHolding(service_, service_->refreshContext());
  }
  if (section == InspectorSection::inbox) {
    if (appearing) inboxPanel_->appear();
    spawnHolding(service_, service_->refreshGmailInbox());
  }
  renderSectionBar();
  renderBody();
}

// Goes over all the buttons rather than just the old and the new one, so no record of the previous
// selection is needed.
void Inspector::renderSectionBar() {
  for (const auto& [section, button] : sectionButtons_) {
    auto style = button->get_style_context();
    if (section == section_) {
      style->add_class("selected");
    } else {
      style->remove_class("selected");
    }
  }
}

// Called on every rendering, so it compares first and drops the job cards only on a real
// difference; browsers are compared by pointer. If another section is in front, clearing jobShown_
// is all that happens to the cards, and renderJob() rebuilds them when Application is next shown.
// A job whose isLoading goes from true to false is rebuilt once, even though the job itself is
// equal.
void Inspector::update(std::shared_ptr<BrowserModel> browser, std::optional<Job> job, bool isLoading) {
  // The comparison must precede the moves below, which empty the arguments.
  const bool changed = browser != browser_ || job != job_ || isLoading != isLoading_;
  browser_ = std::move(browser);
  job_ = std::move(job);
  isLoading_ = isLoading;
  if (changed) jobShown_ = false;
  renderBody();
}

void Inspector::renderBody() {
  switch (section_) {
    case InspectorSection::context:
      body_.set_visible_child("context");
      return;
    case InspectorSection::inbox:
      body_.set_visible_child("inbox");
      return;
    case InspectorSection::application:
      break;
  }
  // A job can be shown only together with its browser model, which the résumé card, action stack
  // and plan card are built on; renderJob() dereferences job_ relying on this check.
  if (!job_ || !browser_) {
    renderEmptyState();
    body_.set_visible_child("application.empty");
    return;
  }
  // True when the cards are about to be rebuilt or come back from another page. It is read before
  // renderJob() sets jobShown_ and before the stack switches, as either would hide the change.
  // Renderings that change nothing thus do not pull the user's scroll position back to the tour's
  // card.
  const bool appearing = !jobShown_ || body_.get_visible_child_name() != "application.job";
  renderJob();
  body_.set_visible_child("application.job");
  if (appearing && tour_) {
    const TourPosition position = tour_();
    if (position.active) scrollToTourTarget(position.step);
  }
}

void Inspector::renderEmptyState() {
  // The queue's own list, each job with its progress as the queue's cards show it: the local
  // service's statistics count neither the catalog's jobs nor their runs; a catalog job queued for
  // Auto Apply is the queue's, as the queue header counts it.
  std::optional<JobProgressCounts> counts;
  // Until statistics or a first job list exist, counts stays empty, which tells "not loaded yet"
  // from a loaded list with zero jobs.
  if (service_->stats.get() || service_->jobsRevision.get() > 0) {
    counts = countProgress(service_->jobs.get(),
                           JobProgress(service_->applicationReviews.get(),
                                       autoApply_ ? autoApply_->queuedJobs().get() : std::vector<Job>{}));
  }
  // Two levels of optional: an empty outer one means nothing was built yet, while a filled outer
  // one holding an empty inner one means the state was built without metrics. The first call
  // therefore builds even when counts is empty, and a second call with empty counts returns here.
  if (shownStats_ && *shownStats_ == counts) return;
  shownStats_ = counts;
  emptySlot_.clear();
  emptySlot_.append(Gtk::make_managed<InspectorEmptyState>(counts), true, true);
}

// Rebuilds the whole Application column for job_, unless jobShown_ says the cards are still right.
// The heading, policy, action stack, plan and notes are made anew; the résumé card is moved over
// from the old column.
void Inspector::renderJob() {
  if (jobShown_) return;
  jobShown_ = true;
  // The running animation and the pending scroll belong to the old scroller, so they are stopped
  // while scroller_ still points to it, before the slot is cleared.
  if (scrollTick_ != 0 && scroller_ != nullptr) scroller_->remove_tick_callback(scrollTick_);
  scrollTick_ = 0;
  pendingScroll_.disconnect();
  // The résumé card outlives the cards around it.
  if (resumeCard_ && resumeCard_->get_parent()) resumeCard_->get_parent()->remove(*resumeCard_);
  jobSlot_.clear();
  scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller_->set_name("inspector.application");
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 18);
  cards->set_border_width(16);
  const Job& job = *job_;
  cards->pack_start(*Gtk::make_managed<JobHeading>(job, isLoading_), false, false);
  cards->pack_start(*Gtk::make_managed<PolicyCard>(job.policy), false, false);
  // The first job creates the card; later jobs are handed to the existing one.
  if (resumeCard_) {
    resumeCard_->setJob(browser_, job);
  } else {
    resumeCard_ = std::make_unique<ResumeDocumentCard>(service_, browser_, job, showToast_);
  }
  cards->pack_start(*resumeCard_, false, false);
  actionStack_ = Gtk::make_managed<ActionStack>(browser_, job, showToast_, operations_);
  cards->pack_start(*actionStack_, false, false);
  planCard_ = Gtk::make_managed<PlanCard>(browser_);
  cards->pack_start(*planCard_, false, false);
  if (const auto notes = roleNotes(job)) {
    cards->pack_start(*Gtk::make_managed<InfoSection>("ROLE NOTES", *notes, 9), false, false);
  }
  scroller_->add(*cards);
  jobSlot_.append(scroller_, true, true);
  jobSlot_.show_all();
}

// Does nothing unless a tour is running. A step that belongs to the cards first switches to
// Application; any other step leaves the section alone and scrolls only if Application with a job
// is already in front.
void Inspector::tourStepChanged(PortalTourStep step) {
  if (!tour_ || !tour_().active) return;
  if (tourStepShowsApplication(step) && section_ != InspectorSection::application) {
    selectSection(InspectorSection::application);
  }
  // selectSection() may just have queued a scroll through renderBody(). This call replaces it, so
  // one scroll runs, for the step passed in.
  if (section_ == InspectorSection::application && job_) scrollToTourTarget(step);
}

Gtk::Widget* Inspector::tourScrollWidget(PortalTourStep step) const {
  const PortalTourStep target = tourScrollTarget(step);
  if (target == PortalTourStep::prepare) {
    // The tailor button while the card shows a résumé, else the card.
    if (!resumeCard_) return nullptr;
    if (resumeCard_->tailorButton().is_visible() && resumeCard_->tailorButton().get_parent()->is_visible()) {
      return &resumeCard_->tailorButton();
    }
    return resumeCard_.get();
  }
  // The scan and fill targets live inside the action stack, which exists only after a job has been
  // shown.
  return actionStack_ ? actionStack_->tourTarget(target) : nullptr;
}

// Queues a scroll for a step. At most one is pending, since a new request disconnects the previous
// one. The callback runs at low priority, after GTK's resize and redraw work, and returns true to
// try again while the target has no position or the scroller is not mapped; every other path
// returns false and ends it.
void Inspector::scrollToTourTarget(PortalTourStep step) {
  pendingScroll_.disconnect();
  // Waits for the cards to be laid out, then centres the target; a target that is not shown
  // scrolls nothing.
  pendingScroll_ = Glib::signal_idle().connect(
      [this, step] {
        if (!scroller_ || !scroller_->get_child()) return false;
        // Looked up when the callback runs, not when it is queued, so cards rebuilt or a tailor
        // button shown in between are taken into account.
        auto* target = tourScrollWidget(step);
        if (!target) return false;
        const auto y = offsetIn(*target, *scroller_->get_child());
        if (!y || !scroller_->get_mapped()) return true;
        auto adjustment = scroller_->get_vadjustment();
        const double centred = *y + target->get_allocated_height() / 2.0 - adjustment->get_page_size() / 2.0;
        // Holds the goal within the adjustment's reach: with a lower bound of 0, an upper of 1000
        // and a page of 600, a centred value of 650 becomes 400. The inner max keeps the upper
        // limit from falling below the lower one, which std::clamp does not allow.
        const double goal = std::clamp(centred, adjustment->get_lower(),
                                       std::max(adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size()));
        // Stops an animation still under way, or two callbacks would write different positions to
        // the same adjustment.
        if (scrollTick_ != 0) scroller_->remove_tick_callback(scrollTick_);
        scrollTick_ = 0;
        const auto settings = Gtk::Settings::get_default();
        // With GTK's animations turned off the view jumps straight to the goal.
        const bool reduceMotion = settings && !settings->property_gtk_enable_animations().get_value();
        if (reduceMotion) {
          adjustment->set_value(goal);
          return false;
        }
        const double from = adjustment->get_value();
        const gint64 start = g_get_monotonic_time();
        scrollTick_ = scroller_->add_tick_callback([this, adjustment, from, goal, start](const Glib::RefPtr<Gdk::FrameClock>&) {
          // Progress follows the clock rather than the number of frames, so slow drawing gives
          // fewer steps but the same duration. The min makes the last frame land exactly on the
          // goal.
          const double t = std::min(1.0, static_cast<double>(g_get_monotonic_time() - start) / kScrollMicroseconds);
          // The halves meet at t = 0.5, where both give 0.5. A quarter of the way in time covers
          // 0.125 of the distance, and three quarters covers 0.875.
          const double eased = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;  // ease in and out
          adjustment->set_value(from + (goal - from) * eased);
          if (t < 1.0) return true;
          // Returning false makes GTK remove the callback by itself, so the id is cleared first;
          // otherwise a later remove_tick_callback() would be given an id that no longer exists.
          scrollTick_ = 0;
          return false;
        });
        return false;
      },
      Glib::PRIORITY_LOW);
}

void Inspector::openCustomResume() {
  // One sheet at a time: the window's existence is the open state that showingCustomResume()
  // reports.
  if (customResume_) return;
  customResume_ = std::make_unique<Gtk::Window>();
  auto& window = *customResume_;
  window.set_name("customResume.window");
  window.set_title("Custom résumé");
  window.set_modal(true);
  window.set_resizable(false);
  window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  addStyleClass(window, "paper");
  auto* top = get_toplevel();
  // get_toplevel() returns the topmost ancestor even when that is not a window, hence the check.
  // Without a parent window the sheet opens unattached.
  if (auto* parent = top && top->get_is_toplevel() ? dynamic_cast<Gtk::Window*>(top) : nullptr) {
    window.set_transient_for(*parent);
    window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  }
  // Closing is refused while a request runs (the sheet's Close is disabled then too).
  auto requestClose = [this] {
    pendingClose_ = Glib::signal_idle().connect([this] {
      closeCustomResume();
      return false;
    });
  };
  auto* content = Gtk::make_managed<CustomResumeView>(service_, requestClose);
  window.add(*content);
  window.signal_delete_event().connect([content, requestClose](GdkEventAny*) {
    if (!content->state().busy) requestClose();
    // Returning true stops GTK from destroying the window itself; the only way it goes is through
    // closeCustomResume(), which keeps customResume_ in step.
    return true;
  });
  window.signal_key_press_event().connect(
      [content, requestClose](GdkEventKey* event) {
        // Other keys are passed on. Escape is consumed even while busy, when it closes nothing.
        if (event->keyval != GDK_KEY_Escape) return false;
        if (!content->state().busy) requestClose();
        return true;
      },
      false);
  window.show_all();
}

// Destroys the window together with its content; with no sheet open it does nothing.
void Inspector::closeCustomResume() { customResume_.reset(); }

}  // namespace tavix
