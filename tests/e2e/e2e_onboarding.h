// A new user's way into the workspace, for the journeys that begin with a new account: the account
// made at the account gate and onboarded with the user's own facts and résumé.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "ui/account/onboarding_view.h"
#include "ui/theme/searchable_option_picker.h"

namespace tavix::e2e {

struct NewAccountJourney : Journey {
  // Waits for the onboarding step whose title reads `title`, with nothing being saved.
  void waitForOnboardingStep(const std::string& title) {
    ASSERT_TRUE(runUntil([&] {
      return labelText(window(), "onboarding.title") == title && !HostedAccountModel::shared().busy.get();
    })) << ::testing::PrintToString(shownTexts(window()));
    settle();
  }

  // The questions popup on screen, if any.
  static Gtk::Widget* questionsPopup() {
    for (auto* shownWindow : windowsOnScreen()) {
      if (auto* popup = find(*shownWindow, "autoApply.questions"); popup && shown(*popup)) return popup;
    }
    return nullptr;
  }

  // Answers each question of the questions popup on screen with what `answer` gives for its text and
  // the options its list offers (none for a written one): the option of that label is chosen, or the
  // answer written. Returns each question's text with the options it offered, in order.
  using AskedQuestions = std::vector<std::pair<std::string, std::vector<std::string>>>;
  static AskedQuestions answerQuestionsPopup(
      Gtk::Widget& popup, const std::function<std::string(const std::string&, const std::vector<std::string>&)>& answer) {
    AskedQuestions asked;
    walk(popup, [&](Gtk::Widget& widget) {
      if (widget.get_name() != "autoApply.question" || !shown(widget)) return;
      const std::string text = labelText(widget, "autoApply.questionText");
      auto& [question, offered] = asked.emplace_back(text, std::vector<std::string>{});
      if (auto* picker = find<SearchableOptionPicker>(widget, "autoApply.optionPicker"); picker && shown(*picker)) {
        picker->clicked();  // opens its list
        const std::vector<FormOption> options = picker->filteredOptions();
        for (const auto& option : options) offered.push_back(option.label);
        const auto chosen = std::ranges::find(options, answer(question, offered), &FormOption::label);
        if (chosen != options.end()) picker->chooseRow(static_cast<std::size_t>(chosen - options.begin()));
      } else if (auto* written = find<Gtk::TextView>(widget, "autoApply.answer"); written && shown(*written)) {
        written->get_buffer()->set_text(answer(question, {}));
      }
    });
    return asked;
  }

  // The facts a new user gives in onboarding.
  struct NewApplicant {
    std::string accountEmail;    // the sign-in address
    std::string fullName;
    std::string applicantEmail;  // the e-mail applications carry
    std::string resumeFile;      // the résumé the user uploads
    std::string workdayPassword = "";  // the shared Workday password saved in the first step, if any
    bool acceptTerms = false;          // "Automatically accept application terms…" ticked there
  };
  // Creates an account from the account gate, confirms it with the code from the cloud stand-in's
  // outbox and onboards it with the applicant's own essentials and résumé, up to "Finish".
  void createAndOnboard(const NewApplicant& applicant, const std::string& onboardedSnap = "") {
    ASSERT_TRUE(runUntil([&] { return find<Gtk::Button>(window(), "auth.mode.createAccount") != nullptr; }));
    find<Gtk::Button>(window(), "auth.mode.createAccount")->clicked();
    find<Gtk::Entry>(window(), "auth.email")->set_text(applicant.accountEmail);
    find<Gtk::Entry>(window(), "auth.password")->set_text(kPassword);
    find<Gtk::Entry>(window(), "auth.passwordConfirmation")->set_text(kPassword);
    ASSERT_NO_FATAL_FAILURE(press(find<Gtk::Button>(window(), "auth.submit"), "Create account"));
    ASSERT_TRUE(runUntil([&] {
      auto* code = find<Gtk::Entry>(window(), "auth.confirmationCode");
      return code && shown(*code);
    }));
    find<Gtk::Entry>(window(), "auth.confirmationCode")->set_text(cloud.latestCode(applicant.accountEmail));
    ASSERT_NO_FATAL_FAILURE(press(find<Gtk::Button>(window(), "auth.confirm"), "Confirm"));

    ASSERT_NO_FATAL_FAILURE(waitForOnboardingStep("Your essentials"));
    find<Gtk::Entry>(window(), "onboarding.fullName")->set_text(applicant.fullName);
    find<Gtk::Entry>(window(), "onboarding.email")->set_text(applicant.applicantEmail);
    if (applicant.acceptTerms) find<Gtk::CheckButton>(window(), "onboarding.autoAcceptCheckboxes")->set_active(true);
    if (!applicant.workdayPassword.empty()) {
      find<Gtk::Entry>(window(), "onboarding.workdayPassword")->set_text(applicant.workdayPassword);
      settle();
      ASSERT_NO_FATAL_FAILURE(press(find<Gtk::Button>(window(), "onboarding.saveWorkdayPassword"), "Save Workday password"));
      ASSERT_TRUE(runUntil([&] {
        return labelText(window(), "onboarding.workdayPasswordStatus") == WorkdayPasswordSettingsModel::kSaved;
      })) << labelText(window(), "onboarding.workdayPasswordStatus");
    }
    ASSERT_NO_FATAL_FAILURE(press(find<Gtk::Button>(window(), "onboarding.continue"), "Continue"));
    ASSERT_NO_FATAL_FAILURE(waitForOnboardingStep("Work preferences"));
    ASSERT_NO_FATAL_FAILURE(press(find<Gtk::Button>(window(), "onboarding.continue"), "Continue"));
    auto* onboarding = find<ApplicantOnboardingView>(window(), "onboarding.screen");
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(runUntil([&] { return onboarding->step() == 2 && !HostedAccountModel::shared().busy.get(); }));
    settle();
    onboarding->setResumeFileChooser(
        [file = applicant.resumeFile](Gtk::Widget&) -> Task<std::optional<std::string>> { co_return file; });
    ASSERT_NO_FATAL_FAILURE(press(find<Gtk::Button>(window(), "onboarding.resumeUpload"), "Choose PDF or DOCX"));
    ASSERT_TRUE(runUntil([&] {
      return labelText(window(), "onboarding.resumeTitle") == "Résumé ready for tailoring" &&
             !HostedAccountModel::shared().busy.get();
    })) << HostedAccountModel::shared().status.get();
    if (!onboardedSnap.empty()) snap(onboardedSnap);
    ASSERT_NO_FATAL_FAILURE(press(find<Gtk::Button>(window(), "onboarding.finish"), "Finish"));
  }

  // Waits for the new account's workspace, its applicant bar naming `fullName` (the account's own
  // queue has loaded), and checks that the queue holds no job: the account has added none yet.
  void waitForOwnEmptyQueue(const std::string& fullName) {
    ASSERT_NO_FATAL_FAILURE(
        waitForWorkspace([&] { return labelText(window(), "sidebar.applicantName") == fullName; }));
    std::vector<std::string> listed;
    for (auto* row : workspace()->sidebar().rows()) listed.push_back(labelText(*row, "job.title"));
    EXPECT_TRUE(listed.empty()) << "a new account's queue lists " << ::testing::PrintToString(listed);
  }
};

}  // namespace tavix::e2e
