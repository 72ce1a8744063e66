/*
 * Turns a snapshot of the browser model and one job into a column of buttons, and turns clicks
 * into tasks on that model. A model change queues one idle render, which works out the rows again
 * and rebuilds the buttons only when the rows differ. A click picks an operation and starts it for
 * the page or for the tab, wrapped so that a failure reaches the toast. The review window follows
 * a flag in the model: its handlers clear the flag, and a later render takes the window down.
 */
#include "ui/copilot/action_stack.h"

#include <gdk/gdkkeysyms.h>

#include "browser/attachment/document_attachment.h"
#include "browser/batch/action_stack_operations.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "platform/async/spawn.h"
#include "ui/copilot/action_button.h"
#include "ui/theme/app_theme.h"
#include "ui/copilot/review_result_panel.h"
#include "ui/tour/portal_tour_anchor.h"

namespace tavix {

namespace {

// Runs one click's work; a failure other than cancellation becomes one toast with its message.
Task<void> reporting(Task<void> work, std::function<void(const std::string&)> showToast) {
  // Both parameters are taken by value, so the coroutine frame owns the work and the callback
  // while it is suspended. Something thrown that does not derive from std::exception passes on to
  // the caller.
  try {
    co_await work;
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    if (showToast) showToast(error.what());
  }
}

// The second operation runs only when the first returned without error.
// The user's "I submitted this application": says why nothing can be recorded, else records the
// job and tells the outcome in the toast as well, since the card holding it may be scrolled away.
Task<void> confirmingApplied(std::shared_ptr<ActionStackOperations> operations, std::shared_ptr<BrowserModel> browser,
                             std::function<void(const std::string&)> showToast) {
  if (const std::optional<std::string> refusal = browser->review().confirmAppliedRefusal()) {
    if (showToast) showToast(*refusal);
    co_return;
  }
  // A second click while a confirmation is still running ends here without a toast.
  if (browser->review().isMarkingApplied.get()) co_return;
  co_await operations->confirmApplied(browser);
  // Read after the await, so that the job and the form state are the ones the confirmation left
  // behind.
  const std::optional<Job>& job = browser->selectedJob.get();
  const auto& state = browser->form().assistState.get();
  // The job's state is optional: a job without one compares unequal to "applied" and counts as not
  // recorded. If the form has not failed either, the click ends without a toast.
  const bool recorded = job && job->state == std::optional<std::string>("applied");
  if (!showToast) co_return;
  if (recorded) {
    showToast(state.message.empty() ? "Application recorded and moved to Applied." : state.message);
  } else if (state.kind == ApplicationForm::AssistState::Case::failed) {
    showToast(state.message);
  }
}

// Awaits two pieces of work in order. The second comes as a function, not as a task, so it is not
// even created until the first has finished; if the first throws, the function is never called. It
// is held by value, which keeps its captures alive while the second task runs.
Task<void> inTurn(Task<void> first, std::function<Task<void>()> second) {
  co_await first;
  co_await second();
}

}  // namespace

ActionStackState actionStackState(const BrowserModel& browser, const Job& job) {
  ActionStackState state;
  state.savedRun = browser.preparation().browserAutomationResult.get();
  state.isLoading = browser.isLoading.get();
  state.isPreparingApplication = browser.preparation().isPreparingApplication.get();
  state.preparationMessage = browser.preparation().preparationMessage.get();
  state.isReviewingApplication = browser.review().isReviewingApplication.get();
  state.isFillingSafeFields = browser.fill().isFillingSafeFields.get();
  state.didRequestSubmission = browser.review().didRequestSubmission.get();
  state.hasPreparedApplication = browser.review().hasPreparedApplication();
  state.hasPlan = browser.form().plan.get().has_value();
  state.hasFillableAnswers = browser.form().hasFillableAnswers();
  state.documentReadyForPage = browser.attachment().documentReadyForPage.get();
  state.hasTailoredResume = browser.attachment().hasTailoredResume();
  state.isLinkedInApplication = browser.isLinkedInPage();
  state.canConfirmApplied = browser.review().canConfirmApplied.get();
  state.isMarkingApplied = browser.review().isMarkingApplied.get();
  // A tab may have an owner whose model drives the preparation; without one the model answers for
  // itself. The shared pointer stays in a local because `driver` refers to the object it holds.
  const std::shared_ptr<BrowserModel> owner = browser.tabOwner();
  const BrowserModel& driver = owner ? *owner : browser;
  const std::optional<Job>& prepared = driver.selectedJob.get();
  // Stopping is offered only on the stack of the job being prepared. If the driver prepares the
  // job at URL A, a stack for the job at URL B gets false, even though a preparation is running.
  state.canStopPreparation =
      driver.preparation().embeddedPreparationID.has_value() && prepared && prepared->url == job.url;
  state.jobState = job.state;
  state.hasCoverLetter = job.hasCoverLetter;
  state.guided = job.policy.isGuided();
  return state;
}

ActionStack::ActionStack(std::shared_ptr<BrowserModel> browser, Job job,
                         std::function<void(const std::string&)> showToast,
                         std::shared_ptr<ActionStackOperations> operations)
    : RebuiltBox(Gtk::ORIENTATION_VERTICAL, 8),
      browser_(std::move(browser)),
      job_(std::move(job)),
      showToast_(std::move(showToast)),
      operations_(std::move(operations)) {
  set_name("actionStack");
  restartItem_ = Gtk::make_managed<Gtk::MenuItem>("Start over from job posting");
  restartItem_->set_name("actionStack.restart");
  restartItem_->signal_activate().connect([this] {
    // Captures copies and not `this`, because the second step may start after the stack is gone.
    // The prepare row does the same.
    auto second = [operations = operations_, browser = browser_, url = job_.url] {
      return operations->finishAutoApplyBatch(browser, url);
    };
    startInTab(inTurn(operations_->restartAutoApplyPreparation(browser_), second));
  });
  restartMenu_.append(*restartItem_);
  restartMenu_.show_all();
  connections_.push_back(browser_->objectWillChange().connect([this] { scheduleRender(); }));
  render();
}

// The idle callback and the model's signal both call back with `this`, so they are cut before the
// members go away.
ActionStack::~ActionStack() {
  pendingRender_.disconnect();
  for (auto& connection : connections_) connection.disconnect();
  closeReviewWindow();
}

ActionButton* ActionStack::button(const std::string& title) const {
  for (auto* shown : buttons_) {
    if (shown->title() == title) return shown;
  }
  return nullptr;
}

// Null for the other tour steps, and also when the scan or fill row is not shown at present. The
// pointer holds only until the rows are next rebuilt.
Gtk::Widget* ActionStack::tourTarget(PortalTourStep step) const {
  if (step != PortalTourStep::fill && step != PortalTourStep::scan) return nullptr;
  const auto found = byAction_.find(step == PortalTourStep::fill ? StackAction::fill : StackAction::scan);
  return found == byAction_.end() ? nullptr : found->second;
}

void ActionStack::scheduleRender() {
  // Several changes in one turn share one render. Waiting for the idle turn also lets the code
  // that raised the change finish first, so a click handler does not have its own button rebuilt
  // under it.
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void ActionStack::render() {
  // A direct call makes a queued render needless, so it is dropped; when the idle callback is the
  // caller, this clears the connection for the next change.
  pendingRender_.disconnect();
  renderRows();
  renderReviewPanel();
}

void ActionStack::renderRows() {
  auto rows = actionStackRows(actionStackState(*browser_, job_));
  // Equal rows keep the present buttons, and with them the keyboard focus. The flag is needed
  // because rows_ starts out empty and would otherwise equal a first result that has no rows.
  if (rendered_ && rows == rows_) return;
  rendered_ = true;
  rows_ = std::move(rows);
  // buttons_ and byAction_ hold plain pointers to the widgets being removed, so the three are
  // emptied together.
  clear();
  buttons_.clear();
  byAction_.clear();
  for (const auto& row : rows_) {
    // The action is captured by value, since `row` refers into rows_, which the next rebuild
    // replaces.
    auto* shown = Gtk::make_managed<ActionButton>(row.title, row.detail, row.icon, row.primary, /*warning=*/false,
                                                  row.disabled, [this, action = row.action] { clicked(action); });
    if (row.action == StackAction::scan) {
      shown->set_name("actionStack.scan");
      portalTourAnchor(*shown, PortalTourStep::scan);
    }
    if (row.action == StackAction::fill) {
      shown->set_name("actionStack.fill");
      portalTourAnchor(*shown, PortalTourStep::fill);
    }
    if (row.action == StackAction::continueSavedRun) {
      restartItem_->set_sensitive(!row.disabled);
      // The menu opens also over the disabled button, with its item disabled.
      shown->add_events(Gdk::BUTTON_PRESS_MASK);
      shown->signal_button_press_event().connect([this](GdkEventButton* event) {
        // Only a plain press of the right button opens the menu. The additional event GDK sends
        // for a double click has another type and, like the other buttons, goes on to the normal
        // handling.
        if (event->type != GDK_BUTTON_PRESS || event->button != 3) return false;
        restartMenu_.popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        return true;
      });
    }
    buttons_.push_back(shown);
    byAction_[row.action] = shown;
    append(shown);
  }
}

// The wrapper receives a copy of the toast callback, so the task can still report after the stack
// has been destroyed.
void ActionStack::startInPage(Task<void> work) { browser_->runInPage(reporting(std::move(work), showToast_)); }

void ActionStack::startInTab(Task<void> work) { browser_->runInTab(reporting(std::move(work), showToast_)); }

void ActionStack::clicked(StackAction action) {
  // The saved run is read again at the click and not taken from the drawn row. If it has gone in
  // the meantime, the two saved-run actions do nothing.
  const auto& run = browser_->preparation().browserAutomationResult.get();
  switch (action) {
    case StackAction::reviewSavedRun:
      if (!run) return;
      startInTab(reviewContinuesSavedRun(*run) ? operations_->continueSavedApplicationReview(browser_, *run)
                                          : operations_->openSavedApplicationReview(browser_, *run));
      return;
    case StackAction::continueSavedRun:
      if (run) startInTab(operations_->continueSavedApplicationReview(browser_, *run));
      return;
    case StackAction::openLinkedInApply:
      startInTab(operations_->openLinkedInApplyInNewTab(browser_));
      return;
    case StackAction::prepare: {
      auto second = [operations = operations_, browser = browser_, url = job_.url] {
        return operations->finishAutoApplyBatch(browser, url);
      };
      startInTab(inTurn(operations_->prepareForAutoApply(browser_), second));
      return;
    }
    case StackAction::review:
      startInPage(operations_->reviewApplication(browser_, false));
      return;
    case StackAction::scan:
      startInPage(operations_->scanAndPlan(browser_));
      return;
    case StackAction::fill:
      startInPage(operations_->fillSafeFields(browser_));
      return;
    case StackAction::attach:
      startInPage(operations_->attachDocuments(browser_));
      return;
    case StackAction::confirmApplied:
      // This work shows its own toasts for a refusal and for the outcome; what it throws is still
      // caught by the wrapper that startInTab adds.
      startInTab(confirmingApplied(operations_, browser_, showToast_));
      return;
    case StackAction::stopPreparation:
      startInTab(operations_->stopPreparation(browser_));
      return;
  }
}

// Makes the window match the model's flag: closes it when the flag is off, builds it on the first
// render with the flag on, and from then on only refreshes the texts.
void ActionStack::renderReviewPanel() {
  if (!browser_->review().showsApplicationReview.get()) {
    closeReviewWindow();
    return;
  }
  if (!reviewWindow_) {
    reviewWindow_ = std::make_unique<Gtk::Window>();
    auto& window = *reviewWindow_;
    window.set_name("review.window");
    window.set_title("Application review");
    window.set_modal(true);
    window.set_resizable(false);
    window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    window.get_style_context()->add_class("paper");
    auto* top = get_toplevel();
    // For a widget that is not inside a window, get_toplevel returns its topmost ancestor, which
    // need not be a window. The window then opens without a parent to centre on.
    if (auto* parent = top && top->get_is_toplevel() ? dynamic_cast<Gtk::Window*>(top) : nullptr) {
      window.set_transient_for(*parent);
      window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    }
    panel_ = Gtk::make_managed<ReviewResultPanel>(*this);
    window.add(*panel_);
    // The window's own close and Escape dismiss the panel, except while a review pass runs.
    window.signal_delete_event().connect([this](GdkEventAny*) {
      if (panelDismissable_) browser_->review().showsApplicationReview = false;
      // True stops GTK's default answer to a close request, which is to destroy the window. The
      // unique_ptr owns it, so closing is left to closeReviewWindow.
      return true;
    });
    // The final `false` connects this ahead of the window's own key handling, so Escape is seen
    // before the focused widget gets it.
    window.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
          if (event->keyval != GDK_KEY_Escape) return false;
          if (panelDismissable_) browser_->review().showsApplicationReview = false;
          return true;
        },
        false);
    window.show_all();
  }
  const auto texts = reviewPanelTexts(browser_->review().applicationReview.get(), browser_->review().reviewedResume,
                                      job_, browser_->isLinkedInPage(),
                                      browser_->review().isReviewingApplication.get(), browser_->review().didRequestSubmission.get());
  // The handlers above are connected once, when the window is made, so they read this field to
  // learn whether the present review may be dismissed.
  panelDismissable_ = texts.dismissable;
  panel_->update(texts);
}

void ActionStack::backToForm() { browser_->review().showsApplicationReview = false; }

void ActionStack::recheckApplication() { startInPage(operations_->reviewApplication(browser_, false)); }

// Passes true where a recheck passes false, and belongs to the tab where a recheck belongs to the
// page.
void ActionStack::applyReviewedApplication() { startInTab(operations_->reviewApplication(browser_, true)); }

// Does nothing more when no window is open, so render and the destructor may call it freely. The
// panel is a managed child of the window and goes with it, hence its pointer is cleared first.
void ActionStack::closeReviewWindow() {
  panel_ = nullptr;
  if (!reviewWindow_) return;
  // Never destroyed inside one of its own handlers: hidden now, deleted on the next turn.
  reviewWindow_->hide();
  // From here the idle callback owns the window. It captures the bare pointer and not the stack,
  // so the deletion also happens when the stack is destroyed before that turn.
  Gtk::Window* released = reviewWindow_.release();
  Glib::signal_idle().connect_once([released] { delete released; });
}

}  // namespace tavix
