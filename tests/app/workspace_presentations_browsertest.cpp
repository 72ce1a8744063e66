// Tests that the operations the workspace's sheets and confirmations start hold the workspace's
// actions from the click: the workspace may go in the same turn, and the operation still runs.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/widget_test_support.h"
#include "app/workspace_actions.h"
#include "app/workspace_presentations.h"
#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_queue.h"
#include "queue/queue_test_support.h"
#include "support/app/fake_workspace_pages.h"
#include "support/app/fake_workspace_service.h"
#include "support/app/fake_workspace_shell.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

using namespace widget_test;

struct StartCase {
  const char* name;
  // Sets the state that shows the presentation.
  std::function<void(WorkspaceActions&)> show;
  // Gives the presentation the user's go-ahead.
  std::function<void(WorkspacePresentations&)> accept;
  const char* port;  // the service port the operation reaches
};

class PresentationStartTest : public ::testing::TestWithParam<StartCase> {
 protected:
  static void SetUpTestSuite() {
    initGtkmm();
    AppTheme::install();
  }

  std::shared_ptr<AutoApplyQueue> queue(const char* name) {
    return AutoApplyQueue::create(std::make_shared<test::ScriptedDriver>(name), std::make_shared<test::ActivitySpy>(), 3,
                                  std::nullopt, {UserDefaults::inMemory(), std::make_shared<test::ManualClock>()});
  }

  // A workspace whose service records its calls in `calls_`, which outlives the test's actions.
  test::FakeJobService service_;
  std::vector<std::string>* calls_ = &service_.calls;
  test::FakeSheetsWorkspace workspace_;
  test::FakeWorkspaceShell shell_;
  test::FakePageJobs applicationsPage_, linkedInPage_;
  test::FakeLinkedInJobSearch linkedInSearch_;
  Gtk::Window host_;
};

// Tests that the workspace's actions and their presentations may go in the turn of the click: the
// started operation holds the actions, reaches the service, and lets the actions go when it ends.
TEST_P(PresentationStartTest, TheStartedOperationHoldsTheActions) {
  const StartCase& c = GetParam();
  auto actions = WorkspaceActions::create({shell_, service_, applicationsPage_, linkedInPage_, linkedInSearch_}, queue("general"), queue("linkedIn"));
  std::weak_ptr<WorkspaceActions> weak = actions;
  auto presentations = std::make_unique<WorkspacePresentations>(host_, workspace_, actions);
  c.show(*actions);
  presentations->render();
  c.accept(*presentations);
  presentations.reset();
  actions.reset();  // the workspace goes in the turn of the click
  EXPECT_FALSE(weak.expired()) << "the started operation holds the actions";
  ASSERT_TRUE(runUntil([&] { return weak.expired(); }, std::chrono::seconds(20)))
      << "the actions are released once the operation ended";
  EXPECT_EQ(*calls_, std::vector<std::string>{c.port});
}

Job jobToDelete() {
  Job job;
  job.id = "job-1";
  job.url = "https://jobs.example.com/jobs/1";
  job.title = "Senior Backend Engineer";
  job.company = "Example";
  return job;
}

INSTANTIATE_TEST_SUITE_P(
    Workspace, PresentationStartTest,
    ::testing::Values(
        StartCase{"add_job",
                  [](WorkspaceActions& actions) {
                    actions.showAddJob = true;
                    actions.newJobURL = std::string("https://jobs.example.com/jobs/1");
                  },
                  [](WorkspacePresentations& shown) {
                    ASSERT_NE(shown.addJobSheet(), nullptr);
                    auto* submit = find<Gtk::Button>(*shown.addJobSheet(), "addJob.submit");
                    ASSERT_NE(submit, nullptr);
                    ASSERT_TRUE(submit->get_sensitive());
                    submit->clicked();
                  },
                  "addJob"},
        StartCase{"delete_job", [](WorkspaceActions& actions) { actions.jobToDelete = jobToDelete(); },
                  [](WorkspacePresentations& shown) {
                    ASSERT_NE(shown.deleteJobAlert(), nullptr);
                    shown.deleteJobAlert()->response(Gtk::RESPONSE_ACCEPT);
                  },
                  "deleteJob"},
        StartCase{"delete_all_jobs", [](WorkspaceActions& actions) { actions.showDeleteAllConfirmation = true; },
                  [](WorkspacePresentations& shown) {
                    ASSERT_NE(shown.deleteAllDialog(), nullptr);
                    shown.deleteAllDialog()->response(Gtk::RESPONSE_ACCEPT);
                  },
                  "deleteAllJobs"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix
