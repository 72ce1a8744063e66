#pragma once

// The LinkedIn inspector: the right-hand column of the workspace's LinkedIn page (330 px on paper),
// beside the LinkedIn browser's column. A fixed header ("LINKEDIN ACCOUNT" with the briefcase
// badge) over a scrolling body that always starts with the session card: the session's state, and
// the sign-in form, the verification or the session check it calls for. Only while the session is
// signed in do the Easy Apply queue card, the learning-mode card and the selected job's cards (job
// heading, policy, résumé, action stack, answer review), or a short explanation without a job,
// follow it.
//
// The inspector keeps only what is being typed (the e-mail and password, the search's role and
// location, the learning card's note) and the last sign-in error. Everything else is read afresh
// from the delegate (the LinkedIn session, the queue, the workspace's operations) on every
// rendering; the workspace hands in the active tab's browser model, the LinkedIn jobs, the selected
// job and whether its details load (update()). A new inspector starts from the initial values: the
// workspace makes one each time the column comes into view again.
//
// The password lives only in its field: it is emptied at the start of every sign-in attempt and
// never kept, logged or written anywhere by the inspector.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "ui/linkedin/linkedin_panel_delegate.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class ActionStack;
class ActionStackOperations;
class BrowserModel;
class DesktopService;
class EasyApplyQueueCard;
class LinkedInLearningCard;
class PlanCard;
class ResumeDocumentCard;

// The session card's title and the colour class of its dot ("green", "coral" or "amber").
[[nodiscard]] const char* sessionTitle(LinkedInSessionView::Kind kind);
[[nodiscard]] const char* sessionColour(LinkedInSessionView::Kind kind);

class LinkedInInspector : public Gtk::Box {
 public:
  static constexpr const char* kNoJobExplanation =
      "The LinkedIn queue will open each Easy Apply role in this browser. Unknown answers, verification, and "
      "final submission pause for you.";

  // `operations` are what the action stack's rows run.
  LinkedInInspector(std::shared_ptr<DesktopService> service, std::shared_ptr<LinkedInInspectorDelegate> delegate,
                    std::shared_ptr<ActionStackOperations> operations);
  ~LinkedInInspector() override;
  LinkedInInspector(const LinkedInInspector&) = delete;
  LinkedInInspector& operator=(const LinkedInInspector&) = delete;

  // The active tab's browser model, the jobs listed on the LinkedIn page, the job that tab shows and
  // whether its details are loading.
  void update(std::shared_ptr<BrowserModel> browser, std::vector<Job> jobs, std::optional<Job> job, bool isLoading);

  // One sign-in attempt with the typed e-mail and password (the button, and Return in the password
  // field). Nothing while a sign-in runs.
  void signIn();
  // A sign-in attempt failed with `message`.
  void showLoginError(const std::string& message);

  // ---- What the column shows (read by tests and the workspace) ----
  [[nodiscard]] Gtk::Label& sessionTitleLabel() { return title_; }
  [[nodiscard]] Gtk::Widget& sessionDot() { return dot_; }
  [[nodiscard]] Gtk::Spinner& sessionSpinner() { return spinner_; }
  [[nodiscard]] Gtk::Label& sessionText() { return stateText_; }
  [[nodiscard]] Gtk::Button& verificationButton() { return verified_; }
  [[nodiscard]] Gtk::Button& checkSessionButton() { return check_; }
  [[nodiscard]] Gtk::Widget& signInForm() { return form_; }
  [[nodiscard]] Gtk::Entry& emailField() { return email_; }
  [[nodiscard]] Gtk::Entry& passwordField() { return password_; }
  [[nodiscard]] Gtk::Button& signInButton() { return signIn_; }
  [[nodiscard]] Gtk::Label& loginErrorLabel() { return loginErrorLabel_; }
  [[nodiscard]] const std::optional<std::string>& loginError() const { return loginError_; }
  [[nodiscard]] EasyApplyQueueCard& queueCard() const { return *queueCard_; }
  // The learning-mode card, once the browser has a learning store.
  [[nodiscard]] LinkedInLearningCard* learningCard() const { return learningCard_; }
  // The job cards while a job is shown and the session is signed in.
  [[nodiscard]] ActionStack* actionStack() const { return actionStack_; }
  [[nodiscard]] PlanCard* planCard() const { return planCard_; }
  [[nodiscard]] ResumeDocumentCard* resumeCard() const { return resumeCard_.get(); }
  // The cards under the session card, in order, while they are shown (the learning card's slot, the
  // job cards or the explanation).
  [[nodiscard]] Gtk::Box& jobSlot() { return jobSlot_; }
  [[nodiscard]] Gtk::ScrolledWindow& scroller() { return scroller_; }

 private:
  Gtk::Widget* buildHeader();
  void buildSessionCard();
  void scheduleRender();
  void render();
  void renderSession(const LinkedInSessionView& session);
  void renderJobCards();
  void clearJobCards();

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<LinkedInInspectorDelegate> delegate_;
  std::shared_ptr<ActionStackOperations> operations_;
  std::shared_ptr<BrowserModel> browser_;
  std::vector<Job> jobs_;
  std::optional<Job> job_;
  bool isLoading_ = false;
  std::optional<std::string> loginError_;
  // Tasks the column started hold this weakly: one that ends after the column went writes nothing.
  std::shared_ptr<LinkedInInspector*> self_ = std::make_shared<LinkedInInspector*>(this);

  Gtk::ScrolledWindow scroller_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 16};
  // The session card.
  Gtk::Box sessionCard_{Gtk::ORIENTATION_VERTICAL, 11};
  Gtk::Box dot_;
  Gtk::Label title_;
  Gtk::Spinner spinner_;
  Gtk::Label stateText_;
  Gtk::Button verified_;
  Gtk::Button check_;
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 11};
  Gtk::Entry email_;
  Gtk::Entry password_;
  Gtk::Button signIn_;
  Gtk::Label loginErrorLabel_;
  std::string dotColour_;
  // The cards that follow it while signed in.
  EasyApplyQueueCard* queueCard_ = nullptr;
  LinkedInLearningCard* learningCard_ = nullptr;
  std::shared_ptr<BrowserLearningStore> learningStore_;
  Gtk::Box learningSlot_{Gtk::ORIENTATION_VERTICAL, 0};
  RebuiltBox jobSlot_{Gtk::ORIENTATION_VERTICAL, 16};
  // What the job cards were last built for.
  bool jobCardsShown_ = false;
  std::unique_ptr<ResumeDocumentCard> resumeCard_;
  std::string resumeJobID_;
  ActionStack* actionStack_ = nullptr;
  PlanCard* planCard_ = nullptr;

  sigc::connection changed_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
