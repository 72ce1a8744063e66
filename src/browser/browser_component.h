// BrowserComponent: the base of a tab's feature components.
//
// A tab (BrowserModel) is a core and a set of components, one per family of its members, each in
// its own folder with its own state:
//   form/         scan and plan, the assist state, answer drafts and the answer autosaver
//   fill/         the fill run, its outcome, safe-field filling and the native phases
//   review/       the review pass, the submit click, the confirmation watch and the record as applied
//   attachment/   résumé availability and upload, upload receipts, the document hand-off
//   agent/        observation, readiness waits and the agent's actions on the page
//   preparation/  the state of a preparation run on the tab and its diagnostics
//   prompts/      the end-of-batch questions, the sign-in and verification-code prompts
//   diagnostics/  native preparation diagnostics
//   sign_in/      Workday account pages: the login inspection and the e-mail verification via Gmail
//   manual/       the preparation of a one-page or multi-step application without the driver
//   linkedin/     the LinkedIn session, sign-in, Easy Apply search and external Apply
// The tab makes its components with itself and destroys them before its web view. A component
// reaches the core and its siblings through the accessors below and only through their public
// members; its own state is private unless a sibling or a view reads it. Published members
// announce through the tab, so a view observing the tab sees every component's changes.
#pragma once

namespace tavix {

class BrowserModel;
class ObservableObject;
class ApplicationForm;
class FormFiller;
class SubmissionReview;
class DocumentAttachment;
class PageAgent;
class PreparationState;
class BrowserPrompts;
class PreparationDiagnostics;
class WorkdaySignIn;
class ManualPreparation;
class LinkedInSession;

class BrowserComponent {
 public:
  BrowserComponent(const BrowserComponent&) = delete;
  BrowserComponent& operator=(const BrowserComponent&) = delete;
  virtual ~BrowserComponent() = default;

  // The per-page reset: the tab showed another page (or the application frame another document).
  // The component forgets what belonged to the old page. Called by the core, in the order the
  // components were made.
  virtual void resetForPage() {}

 protected:
  BrowserComponent(BrowserModel& browser, ObservableObject& tabChanges) : browser_(browser), tabChanges_(tabChanges) {}

  // The tab, and the object its published members announce through.
  [[nodiscard]] BrowserModel& browser() const { return browser_; }
  [[nodiscard]] ObservableObject& tabChanges() const { return tabChanges_; }
  // The sibling components (defined in browser_model.h).
  [[nodiscard]] ApplicationForm& form() const;
  [[nodiscard]] FormFiller& fill() const;
  [[nodiscard]] SubmissionReview& review() const;
  [[nodiscard]] DocumentAttachment& attachment() const;
  [[nodiscard]] PageAgent& agent() const;
  [[nodiscard]] PreparationState& preparation() const;
  [[nodiscard]] BrowserPrompts& prompts() const;
  [[nodiscard]] PreparationDiagnostics& diagnostics() const;
  [[nodiscard]] WorkdaySignIn& signIn() const;
  [[nodiscard]] ManualPreparation& manual() const;
  [[nodiscard]] LinkedInSession& linkedIn() const;

 private:
  BrowserModel& browser_;
  ObservableObject& tabChanges_;
};

}  // namespace tavix
