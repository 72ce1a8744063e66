#pragma once

// The three-step onboarding that fills the applicant's reusable facts in the cloud Context (the
// essentials, work preferences, the résumé), beside a progress rail; also shown from the workspace
// to edit a completed profile.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/account/onboarding_controls.h"
#include "ui/account/onboarding_rules.h"
#include "ui/account/workday_password_settings_view.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class HostedAccountModel;

class ApplicantOnboardingView : public Gtk::Box {
 public:
  ApplicantOnboardingView(HostedAccountModel& account, bool editingExistingProfile = false,
                          std::function<void()> onClose = {}, std::function<void()> onWorkdayCredentialSaved = [] {},
                          std::shared_ptr<ApplicantOnboardingFlow> flow = nullptr);
  ~ApplicantOnboardingView() override;

  [[nodiscard]] ApplicantOnboardingFlow& flow() noexcept { return *flow_; }
  [[nodiscard]] int step() const { return flow_->step.get(); }
  // The facts as the form holds them now.
  [[nodiscard]] OnboardingProfile profile() const;
  // The validation message shown under the field of `key`, if any.
  [[nodiscard]] std::optional<std::string> fieldError(const std::string& key) const;

  void saveAndContinue();
  void finish(bool skip);

  // The open panel of the résumé button; tests put their own file in its place.
  using ResumeFileChooser = std::function<Task<std::optional<std::string>>(Gtk::Widget&)>;
  void setResumeFileChooser(ResumeFileChooser chooser) { chooseFile_ = std::move(chooser); }

 protected:
  void on_map() override;

 private:
  Gtk::Widget* buildRail();
  Gtk::Widget* buildTopBar();
  Gtk::Widget* buildEssentialsStep();
  Gtk::Widget* buildWorkStep();
  Gtk::Widget* buildResumeStep();
  Gtk::Widget* buildFooter();
  Gtk::Box* formColumn(Gtk::Box*& column);
  OnboardingField* addField(Gtk::Box& column, const std::string& title, const std::string& prompt,
                            Gtk::InputPurpose purpose = Gtk::INPUT_PURPOSE_FREE_FORM, const std::string& identifier = "");
  OnboardingField* makeField(const std::string& title, const std::string& prompt,
                             Gtk::InputPurpose purpose = Gtk::INPUT_PURPOSE_FREE_FORM,
                             const std::string& identifier = "");
  Gtk::Box* pair(Gtk::Widget& first, Gtk::Widget& second);
  void addNote(Gtk::Box& column, const std::string& text);
  void loadExistingValues();
  void watchedFieldChanged();
  void importResume();
  void logOut();
  void render();
  void scheduleRender();
  [[nodiscard]] ProfileFieldRecords essentialFields() const;
  [[nodiscard]] ProfileFieldRecords workFields() const;

  HostedAccountModel& account_;
  bool editing_;
  std::function<void()> onClose_;
  std::function<void()> onWorkdayCredentialSaved_;
  std::shared_ptr<ApplicantOnboardingFlow> flow_;
  ResumeFileChooser chooseFile_ = chooseResumeFile;
  bool loaded_ = false;
  bool loading_ = false;  // values are being copied in: not a user's change

  // Essentials.
  OnboardingField *fullName_ = nullptr, *legalName_ = nullptr, *dateOfBirth_ = nullptr, *email_ = nullptr,
                  *phone_ = nullptr, *city_ = nullptr, *provinceState_ = nullptr, *postalCode_ = nullptr,
                  *country_ = nullptr;
  // Work preferences.
  OnboardingField *currentTitle_ = nullptr, *yearsExperience_ = nullptr, *educationLevel_ = nullptr,
                  *school_ = nullptr, *pageGrowth_ = nullptr, *linkedIn_ = nullptr, *portfolio_ = nullptr;
  OnboardingChoice *authorizedToWork_ = nullptr, *sponsorship_ = nullptr, *familyEmployed_ = nullptr,
                   *outsideEmployment_ = nullptr;

  // The shared Workday password, under the e-mail.
  WorkdayPasswordSettings* workdayPassword_ = nullptr;

  std::vector<RebuiltBox*> railMarkers_;
  std::vector<Gtk::Label*> railTitles_;
  Gtk::Label* railHeading_ = nullptr;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* detail_ = nullptr;
  Gtk::Button* logOut_ = nullptr;
  Gtk::Button* skipOrClose_ = nullptr;
  Gtk::Stack steps_;
  Gtk::Box* resumeCard_ = nullptr;
  Gtk::Image* resumeSymbol_ = nullptr;
  Gtk::Label* resumeTitle_ = nullptr;
  Gtk::Label* resumeText_ = nullptr;
  Gtk::Label* resumeFile_ = nullptr;
  std::optional<std::string> pickedFile_;  // the name of the file last picked in the open panel
  Gtk::Button* resumeButton_ = nullptr;
  Gtk::Label* resumeAvailability_ = nullptr;
  Gtk::Box* resumeBusy_ = nullptr;
  Gtk::Box* resumeShield_ = nullptr;
  Gtk::Box* feedbackRow_ = nullptr;
  Gtk::Label* feedback_ = nullptr;
  Gtk::Button* back_ = nullptr;
  Gtk::Label* counter_ = nullptr;
  Gtk::Button* continue_ = nullptr;
  Gtk::Button* finish_ = nullptr;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  sigc::connection accountChanged_;
  sigc::connection flowChanged_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
