/*
 * Keeps the side panel in step with the delegate's session, the values last given to update() and
 * the text in the sign-in fields. Changes to these end in render(), directly or through an idle
 * callback, which goes through the session card, the queue card, the learning card and the job
 * cards in that order. The session and queue cards last as long as the inspector, the learning
 * card is replaced along with its store, and the job cards are rebuilt once jobCardsShown_ is
 * cleared. A sign-in runs as a coroutine that may outlast the inspector, so it reaches back
 * through a weak pointer.
 */
#include "ui/linkedin/linkedin_panel.h"

#include "browser/browser_model.h"
#include "learning/browser_learning_store.h"
#include "platform/async/spawn.h"
#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "service/desktop_service.h"
#include "ui/copilot/action_stack.h"
#include "ui/copilot/job_heading.h"
#include "ui/copilot/plan_card.h"
#include "ui/linkedin/easy_apply_queue_card.h"
#include "ui/linkedin/linkedin_learning_card.h"
#include "ui/linkedin/linkedin_view_pieces.h"
#include "ui/resume/resume_document_card.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

constexpr int kWidth = 330;
using Kind = LinkedInSessionView::Kind;

// One sign-in attempt; its failure's message becomes the inspector's sign-in error, unless the
// inspector went in the meantime.
Task<void> signingIn(std::shared_ptr<LinkedInInspectorDelegate> delegate, std::weak_ptr<LinkedInInspector*> view,
                     std::string email, std::string password) {
  // Holds the message beyond the catch block, because the text behind what() goes with the
  // exception. The coroutine takes its parameters by value, so they live in its own frame while it
  // is suspended.
  std::optional<std::string> failure;
  try {
    (void)co_await delegate->signInToLinkedIn(std::move(email), std::move(password));
  } catch (const CancellationError&) {
    // A cancelled attempt is no failed sign-in, so it passes on without setting a message. This
    // handler has to stand before the general one, which might otherwise catch the cancellation
    // first.
    throw;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure) co_return;
  // The shared pointer owns only a cell with the inspector's address, not the inspector. Locking
  // fails once the destructor has reset self_, and the message is then dropped. Nothing suspends
  // between the lock and the call, so the address stays good for it.
  if (auto alive = view.lock()) (*alive)->showLoginError(*failure);
}

}  // namespace

// The kinds are listed without a default, so a compiler can warn when a new one is not handled.
// Both `checking` and `unknown` leave the switch and share the title below it.
const char* sessionTitle(Kind kind) {
  switch (kind) {
    case Kind::signedIn:
      return "LinkedIn signed in";
    case Kind::signedOut:
      return "LinkedIn sign-in required";
    case Kind::verificationRequired:
      return "Verification required";
    case Kind::failed:
      return "Session check needs attention";
    case Kind::checking:
    case Kind::unknown:
      break;
  }
  return "Checking LinkedIn";
}

// Returns the style class for the dot, which renderSession() compares with the last one it set.
// The results are string literals, so the pointers stay valid.
const char* sessionColour(Kind kind) {
  switch (kind) {
    case Kind::signedIn:
      return "green";
    case Kind::signedOut:
    case Kind::verificationRequired:
    case Kind::failed:
      return "coral";
    case Kind::checking:
    case Kind::unknown:
      break;
  }
  return "amber";
}

// Builds the fixed parts, connects the delegate's signal, shows everything, exempts the
// conditional parts and renders once. The learning card and the job cards do not exist before that
// first render(), which creates them if the session and the store call for it.
LinkedInInspector::LinkedInInspector(std::shared_ptr<DesktopService> service,
                                     std::shared_ptr<LinkedInInspectorDelegate> delegate,
                                     std::shared_ptr<ActionStackOperations> operations)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      service_(std::move(service)),
      delegate_(std::move(delegate)),
      operations_(std::move(operations)) {
  set_name("linkedin.inspector");
  addStyleClass(*this, "inspector");
  // This is a minimum width; a height of -1 leaves the height to the content.
  set_size_request(kWidth, -1);
  set_hexpand(false);
  pack_start(*buildHeader(), false, false);
  pack_start(*makeHairline(), false, false);

  scroller_.set_name("linkedin.inspector.body");
  // Without horizontal scrolling the content's minimum width becomes the panel's, which is why the
  // long texts in the cards are wrapped. Only the body scrolls; the header is packed outside the
  // scroller and stays in view.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  body_.set_border_width(16);
  buildSessionCard();
  body_.pack_start(sessionCard_, false, false);
  // Managed, so body_ frees the card and queueCard_ merely points to it.
  queueCard_ = Gtk::make_managed<EasyApplyQueueCard>(delegate_);
  body_.pack_start(*queueCard_, false, false);
  body_.pack_start(learningSlot_, false, false);
  jobSlot_.set_name("linkedin.jobCards");
  body_.pack_start(jobSlot_, false, false);
  scroller_.add(body_);
  pack_start(scroller_, true, true);

  // The delegate is shared and may outlive the inspector, so the connection is kept and cut in the
  // destructor.
  changed_ = delegate_->changed().connect([this] { scheduleRender(); });
  // Has to come before the exemptions below: show_all() passes over a widget marked no-show-all
  // and everything in it, so the contents of the sign-in form would otherwise stay hidden after
  // the form itself is shown.
  show_all();
  // What the renderings show and hide stays as they leave it when a container shows all it holds.
  for (Gtk::Widget* managed : std::initializer_list<Gtk::Widget*>{
           &spinner_, &stateText_, &verified_, &check_, &form_, &loginErrorLabel_, queueCard_, &learningSlot_,
           &jobSlot_}) {
    managed->set_no_show_all(true);
  }
  render();
}

// Resetting self_ makes the weak pointer of a running sign-in fail to lock. The two connections
// lead to callbacks with a plain `this`, so neither may stay connected.
LinkedInInspector::~LinkedInInspector() {
  self_.reset();
  changed_.disconnect();
  pendingRender_.disconnect();
}

// Nothing here changes after it is built, so no pointers are kept. The titles take the spare width
// and push the badge to the far end.
Gtk::Widget* LinkedInInspector::buildHeader() {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->set_name("linkedin.inspector.header");
  header->set_border_width(16);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* eyebrow = makeLabel("LINKEDIN ACCOUNT", AppTheme::body(9, FontWeight::bold));
  addStyleClass(*eyebrow, trackingClass(1.4));
  titles->pack_start(*eyebrow, false, false);
  titles->pack_start(*makeLabel("Dedicated persistent browser", AppTheme::body(10), "muted-ink"), false, false);
  titles->set_valign(Gtk::ALIGN_CENTER);
  header->pack_start(*titles, true, true);
  auto* badge = Gtk::make_managed<Gtk::Box>();
  badge->set_name("linkedin.inspector.badge");
  addStyleClass(*badge, "linkedin-badge");
  badge->set_size_request(32, 32);
  badge->set_valign(Gtk::ALIGN_CENTER);
  auto* symbol = makeSymbol("briefcase.fill", 13);
  symbol->set_halign(Gtk::ALIGN_CENTER);
  symbol->set_valign(Gtk::ALIGN_CENTER);
  badge->pack_start(*symbol, true, true);
  header->pack_start(*badge, false, false);
  return header;
}

// Creates the widgets for every kind of session at once; renderSession() then shows those that fit
// the current kind. Hiding the form instead of rebuilding it keeps a typed email across session
// changes.
void LinkedInInspector::buildSessionCard() {
  sessionCard_.set_name("linkedin.sessionCard");
  addStyleClass(sessionCard_, "linkedin-session-card");

  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  dot_.set_name("linkedin.sessionDot");
  addStyleClass(dot_, "session-dot");
  dot_.set_size_request(8, 8);
  dot_.set_valign(Gtk::ALIGN_CENTER);
  titleRow->pack_start(dot_, false, false);
  title_.set_name("linkedin.sessionTitle");
  styleLabel(title_, AppTheme::body(11, FontWeight::bold));
  titleRow->pack_start(title_, false, false);
  spinner_.set_name("linkedin.sessionProgress");
  spinner_.set_size_request(12, 12);
  titleRow->pack_end(spinner_, false, false);
  sessionCard_.pack_start(*titleRow, false, false);

  stateText_.set_name("linkedin.sessionText");
  styleLabel(stateText_, AppTheme::body(10), "muted-ink");
  wrapLabel(stateText_);
  sessionCard_.pack_start(stateText_, false, false);

  verified_.set_name("linkedin.completedVerification");
  setButtonText(verified_, "I completed verification", AppTheme::body(11, FontWeight::semibold));
  addStyleClass(verified_, "linkedin-prominent");
  verified_.set_halign(Gtk::ALIGN_START);
  // The handler updates nothing on the card itself; what the refresh finds is shown when the
  // delegate signals a change. The button below works the same way.
  verified_.signal_clicked().connect([this] { spawnHolding(delegate_, delegate_->refreshLinkedInSession()); });
  sessionCard_.pack_start(verified_, false, false);

  check_.set_name("linkedin.checkSession");
  setButtonText(check_, "Check LinkedIn session", AppTheme::body(11, FontWeight::semibold));
  addStyleClass(check_, "linkedin-bordered");
  check_.set_halign(Gtk::ALIGN_START);
  check_.signal_clicked().connect([this] { spawnHolding(delegate_, delegate_->openLinkedInWorkspace()); });
  sessionCard_.pack_start(check_, false, false);

  // The sign-in form.
  form_.set_name("linkedin.signInForm");
  auto* intro = makeLabel("Sign in once. Tavix keeps LinkedIn\u2019s session in its private browser and asks again "
                          "only after that session expires.",
                          AppTheme::body(10), "muted-ink");
  wrapLabel(*intro);
  form_.pack_start(*intro, false, false);
  email_.set_name("linkedInEmail");
  email_.set_placeholder_text("LinkedIn email");
  email_.set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
  email_.get_accessible()->set_name("LinkedIn email");
  // Each edit asks for a rendering because the sign-in button's sensitivity is worked out there
  // from both fields.
  email_.signal_changed().connect([this] { scheduleRender(); });
  form_.pack_start(email_, false, false);
  password_.set_name("linkedInPassword");
  password_.set_placeholder_text("LinkedIn password");
  password_.set_visibility(false);
  password_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  password_.get_accessible()->set_name("LinkedIn password");
  password_.signal_changed().connect([this] { scheduleRender(); });
  password_.signal_activate().connect([this] { signIn(); });
  form_.pack_start(password_, false, false);
  signIn_.set_name("linkedInSignInAndStart");
  setButtonContent(signIn_, "Sign in to LinkedIn", "arrow.right.circle.fill", AppTheme::body(11, FontWeight::bold));
  addStyleClass(signIn_, "linkedin-prominent");
  signIn_.set_size_request(-1, 34);  // the label's line and 9 points above and below
  signIn_.signal_clicked().connect([this] { signIn(); });
  form_.pack_start(signIn_, false, false);
  auto* note = makeLabel("The password is used for this sign-in attempt and immediately cleared. It is never saved "
                         "by Tavix.",
                         AppTheme::body(9), "muted-ink");
  wrapLabel(*note);
  form_.pack_start(*note, false, false);
  sessionCard_.pack_start(form_, false, false);

  loginErrorLabel_.set_name("linkedin.signInError");
  styleLabel(loginErrorLabel_, AppTheme::body(10, FontWeight::medium), "coral-text");
  wrapLabel(loginErrorLabel_);
  sessionCard_.pack_start(loginErrorLabel_, false, false);
}

void LinkedInInspector::update(std::shared_ptr<BrowserModel> browser, std::vector<Job> jobs, std::optional<Job> job,
                               bool isLoading) {
  // The comparison must come before the moves, which replace the old values. A changed job list
  // alone does not rebuild the job cards, since they show just the chosen job; render() passes the
  // list on to the queue card as "any or none".
  if (browser != browser_ || job != job_ || isLoading != isLoading_) jobCardsShown_ = false;
  browser_ = std::move(browser);
  jobs_ = std::move(jobs);
  job_ = std::move(job);
  isLoading_ = isLoading;
  render();
}

void LinkedInInspector::signIn() {
  // While an attempt runs, another click or Enter does nothing and the typed password stays in its
  // field.
  if (delegate_->isSigningIntoLinkedIn()) return;
  std::string email = email_.get_text();
  std::string password = password_.get_text();
  // The field empties before the attempt runs; the attempt holds the only copy.
  password_.set_text("");
  // The previous error is cleared before the attempt is spawned, so a message set by the new
  // attempt cannot be wiped by this line. The rendering at the end hides the old error and shows
  // the spinner if the delegate reports the attempt as running.
  loginError_.reset();
  spawn(signingIn(delegate_, self_, std::move(email), std::move(password)));
  render();
}

// The message is kept in loginError_ and shown by every rendering, whatever the session's kind,
// until the next attempt clears it.
void LinkedInInspector::showLoginError(const std::string& message) {
  loginError_ = message;
  render();
}

// Many requests become one rendering: typing five letters before the main loop is idle queues a
// single callback. The connection counts as live until render() cuts it or the callback returns
// false.
void LinkedInInspector::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void LinkedInInspector::render() {
  pendingRender_.disconnect();
  // The session is read once, so the session card and the visibility of the cards under it follow
  // the same kind within one rendering.
  const LinkedInSessionView session = delegate_->linkedInSession();
  renderSession(session);
  const bool signedIn = session.kind == Kind::signedIn;
  queueCard_->set_visible(signedIn);
  if (signedIn) queueCard_->render(!jobs_.empty());
  // The learning card comes with the browser's learning store.
  if (auto store = delegate_->learningStore(); store != learningStore_) {
    // The stores are compared by identity, so changes inside the same store do not lead here; the
    // card listens for those itself. When the new store is null, the old card goes and none takes
    // its place.
    learningStore_ = std::move(store);
    if (learningCard_) {
      // The card was made with plain new and is not managed, so taking it out of the slot does not
      // free it. It leaves its container first and is deleted afterwards.
      learningSlot_.remove(*learningCard_);
      delete learningCard_;
      learningCard_ = nullptr;
    }
    if (learningStore_) {
      learningCard_ = new LinkedInLearningCard(delegate_, learningStore_);
      learningSlot_.pack_start(*learningCard_, false, false);
      learningCard_->show();
    }
  }
  // The card is kept while signed out and only its slot is hidden, so a note typed in it is still
  // there after signing in again with the same store.
  learningSlot_.set_visible(signedIn && learningCard_ != nullptr);
  jobSlot_.set_visible(signedIn);
  if (signedIn) {
    renderJobCards();
  } else if (jobCardsShown_) {
    // The job cards go with the session; they are built afresh when it is signed in again.
    clearJobCards();
    // Makes the next signed-in rendering build the cards, and keeps further signed-out renderings
    // from clearing an empty slot. The résumé card object survives and is used again if the job is
    // still the same.
    jobCardsShown_ = false;
  }
}

void LinkedInInspector::clearJobCards() {
  // The résumé card outlives the holder it stands in, which the slot deletes.
  if (resumeCard_ && resumeCard_->get_parent()) resumeCard_->get_parent()->remove(*resumeCard_);
  jobSlot_.clear();
  // Both cards were managed and went with the slot's contents, so these pointers must not keep
  // their addresses.
  actionStack_ = nullptr;
  planCard_ = nullptr;
}

void LinkedInInspector::renderSession(const LinkedInSessionView& session) {
  title_.set_text(sessionTitle(session.kind));
  // Compares the class names and touches the style only on a change: going from checking to signed
  // in removes "amber" and adds "green". On the first call dotColour_ is empty and there is
  // nothing to remove.
  if (dotColour_ != sessionColour(session.kind)) {
    if (!dotColour_.empty()) dot_.get_style_context()->remove_class(dotColour_);
    dotColour_ = sessionColour(session.kind);
    addStyleClass(dot_, dotColour_);
  }
  // The spinner also turns during a sign-in, even while the session's kind is still signedOut and
  // the form is visible. The `unknown` kind shows the checking text but no spinner.
  const bool busy = session.kind == Kind::checking || delegate_->isSigningIntoLinkedIn();
  spinner_.set_visible(busy);
  if (busy) {
    spinner_.start();
  } else {
    spinner_.stop();
  }

  // Stays empty for signedOut, where the form explains itself and the state line is hidden.
  std::optional<std::string> text;
  switch (session.kind) {
    case Kind::signedIn:
      text = "Your LinkedIn account is connected to this workspace.";
      break;
    case Kind::checking:
    case Kind::unknown:
      text = "Checking the persistent LinkedIn session\u2026";
      break;
    case Kind::verificationRequired:
    case Kind::failed:
      text = session.message;
      break;
    case Kind::signedOut:
      break;
  }
  stateText_.set_visible(text.has_value());
  if (text) stateText_.set_text(*text);
  setStyleClass(stateText_, "muted-ink", session.kind != Kind::failed);
  setStyleClass(stateText_, "coral-text", session.kind == Kind::failed);
  verified_.set_visible(session.kind == Kind::verificationRequired);
  check_.set_visible(session.kind == Kind::failed);
  form_.set_visible(session.kind == Kind::signedOut);
  // An email of nothing but spaces counts as blank, while the password is tested for emptiness
  // alone: "  " as the email disables the button, "  " as the password does not.
  const bool emailBlank = text::isBlank(email_.get_text().raw());
  signIn_.set_sensitive(!delegate_->isSigningIntoLinkedIn() && !emailBlank && !password_.get_text().empty());
  loginErrorLabel_.set_visible(loginError_.has_value());
  if (loginError_) loginErrorLabel_.set_text(*loginError_);
}

// The flag lets the delegate's frequent changes pass without rebuilding the cards. update() clears
// it when the browser, the job or the loading state differs, and render() does so when the session
// ends.
void LinkedInInspector::renderJobCards() {
  if (jobCardsShown_) return;
  jobCardsShown_ = true;
  // The résumé card is the same job's card across renderings; a different job gets a fresh one.
  clearJobCards();
  if (!job_ || !browser_) {
    // Comes after clearJobCards(), which has already taken the card out of its holder. The same
    // job chosen again later therefore gets a fresh card.
    resumeCard_.reset();
    auto* explanation = makeLabel(kNoJobExplanation, AppTheme::body(10), "muted-ink");
    explanation->set_name("linkedin.noJob");
    wrapLabel(*explanation);
    jobSlot_.append(explanation);
    // jobSlot_ is exempt from show_all(), so its children are shown one by one, here and at the
    // end of the method.
    for (auto* child : jobSlot_.get_children()) child->show_all();
    return;
  }
  const Job& job = *job_;
  jobSlot_.append(Gtk::make_managed<JobHeading>(job, isLoading_));
  jobSlot_.append(Gtk::make_managed<PolicyCard>(job.policy));
  // When job A merely finishes loading, its résumé card is kept and told the browser and job
  // again, while the cards around it are rebuilt. A change to job B replaces it, and the
  // assignment deletes the old card, which has no parent by then.
  if (!resumeCard_ || resumeJobID_ != job.id) {
    resumeCard_ = std::make_unique<ResumeDocumentCard>(service_, browser_, job, [delegate = delegate_](const std::string& message) {
      delegate->showToast(message);
    });
  } else {
    resumeCard_->setJob(browser_, job);
  }
  resumeJobID_ = job.id;
  // The résumé card belongs to resumeCard_, not to the slot. The managed holder gives the slot
  // something it may delete, while clearJobCards() takes the card out beforehand.
  auto* resumeHolder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  resumeHolder->pack_start(*resumeCard_, false, false);
  jobSlot_.append(resumeHolder);
  // Captures the shared delegate and not `this`, so a toast raised late does not depend on the
  // inspector still being there.
  const auto toast = [delegate = delegate_](const std::string& message) { delegate->showToast(message); };
  actionStack_ = Gtk::make_managed<ActionStack>(browser_, job, toast, operations_);
  jobSlot_.append(actionStack_);
  planCard_ = Gtk::make_managed<PlanCard>(browser_);
  jobSlot_.append(planCard_);
  for (auto* child : jobSlot_.get_children()) child->show_all();
}

}  // namespace tavix
