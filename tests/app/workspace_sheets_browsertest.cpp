// The workspace's sheets and confirmations, driven in-process under Xvfb against the Corvane
// stand-in that the workspace's service launches: adding jobs from links, deleting one job,
// deleting every job, and the guided tour. Each sheet and alert is saved under
// build/screenshots/ for a person to look at.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "answers/application_answer_store.h"
#include "app/content_view.h"
#include "app/widget_test_support.h"
#include "app/workspace_actions.h"
#include "app/workspace_presentations.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/review/submission_review.h"
#include "cloud/hosted_account_model.h"
#include "platform/files/files.h"
#include "platform/settings/settings_storage.h"
#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_queue.h"
#include "service/local_service_launch.h"
#include "service/service_test_support.h"
#include "ui/sidebar/queue_views.h"
#include "ui/sidebar/sidebar.h"
#include "ui/theme/app_theme.h"
#include "ui/tour/portal_tour_overlay.h"
#include "ui/tour/portal_tour_progress.h"

namespace tavix {
namespace {

using namespace widget_test;
namespace fs = std::filesystem;

// GNOME's order of an alert's buttons: "Cancel" before (left of) the destructive action.
void expectCancelBeforeDestructive(Gtk::Button& cancel, Gtk::Button& destructive) {
  ASSERT_TRUE(runUntil([&] { return cancel.get_mapped() && destructive.get_mapped(); }));
  EXPECT_LT(cancel.get_allocation().get_x(), destructive.get_allocation().get_x())
      << std::string(cancel.get_label()) << " comes first";
}

// A real press and release of the pointer's first button in the middle of `button`, delivered the
// way the display delivers them (to the button's input window, then on up the widget tree).
void pressAndRelease(Gtk::Button& button) {
  GdkWindow* target = gtk_button_get_event_window(button.gobj());
  ASSERT_NE(target, nullptr);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
  const double x = button.get_allocated_width() / 2.0, y = button.get_allocated_height() / 2.0;
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(target));
    event->button.button = 1;
    event->button.x = x;
    event->button.y = y;
    event->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  settle();
}

struct WorkspaceSheets : ::testing::Test {
  static void SetUpTestSuite() {
    const std::string setup = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/setup";
    ASSERT_EQ(std::system(setup.c_str()), 0);
  }

  bool ready = (initGtkmm(), UserDefaults::setStandard(UserDefaults::inMemory()), AppTheme::install(), true);
  fs::path data;
  std::shared_ptr<DesktopService> service;
  Gtk::Window window;
  std::unique_ptr<ContentView> workspace;

  void SetUp() override {
    char pattern[] = "/tmp/tavix-sheets-XXXXXX";
    data = ::mkdtemp(pattern);
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    options.environment = [this] {
      auto environment = currentEnvironment();
      environment["CORVANE_DIR"] = data.string();
      return environment;
    };
    service = DesktopService::create(options);
    workspace = std::make_unique<ContentView>([this] { return service; });
    window.set_default_size(1440, 900);
    window.add(*workspace);
    window.show_all();
    ASSERT_TRUE(runUntil([&] {
      return service->state.get() == DesktopService::State::connected() && !workspace->sidebar().rows().empty();
    })) << service->state.get().message;
    settle();
  }
  void TearDown() override {
    HostedAccountModel::shared().showPortalTour = false;
    window.remove();
    workspace.reset();
    settle();
    fs::remove_all(data);
  }

  WorkspaceActions& actions() { return workspace->actions(); }
  WorkspacePresentations& presented() { return workspace->presentations(); }
  bool toastReads(const std::string& text) { return labelText(*workspace, "workspace.toast") == text; }
  Gtk::Button& button(Gtk::Widget& root, const std::string& name) {
    auto* found = find<Gtk::Button>(root, name);
    if (!found) throw std::runtime_error("no button " + name);
    return *found;
  }
  AddJobSheet& openSheet() {
    button(*workspace, "sidebar.addJob").clicked();
    EXPECT_TRUE(runUntil([&] { return presented().addJobWindow() && visible(presented().addJobWindow()); }));
    settle();
    return *presented().addJobSheet();
  }
  void type(AddJobSheet& sheet, const std::string& text) {
    sheet.urlField().get_buffer()->set_text(text);
    settle();
  }
};

TEST_F(WorkspaceSheets, AddJobsFromLinksAsOneJobAndAsABatch) {
  AddJobSheet* sheet = &openSheet();
  EXPECT_EQ(labelText(*sheet, "addJob.title"), "Add jobs");
  auto& submit = button(*sheet, "addJob.submit");
  EXPECT_EQ(std::string(submit.get_label()), "Add to workspace");
  EXPECT_FALSE(submit.get_sensitive());
  EXPECT_NEAR(submit.get_opacity(), 0.55, 0.01);
  EXPECT_TRUE(sheet->urlField().is_focus());
  screenshot(*presented().addJobWindow(), "add-jobs-sheet");

  // Bad input: the parser's message, nothing posted, the text stays.
  const auto jobsBefore = service->jobs.get().size();
  type(*sheet, "https://careers.example.com/jobs/1\nftp://careers.example.com/jobs/2");
  EXPECT_EQ(std::string(submit.get_label()), "Add to Auto Apply queue");
  EXPECT_TRUE(submit.get_sensitive());
  submit.clicked();
  ASSERT_TRUE(runUntil([&] { return actions().addJobError.get().has_value() && !actions().isAddingJob.get(); }));
  settle();
  EXPECT_TRUE(visible(find(*sheet, "addJob.error")));
  EXPECT_EQ(labelText(*sheet, "addJob.error"), "Line 2 needs a valid http(s) job URL.");
  EXPECT_EQ(service->jobs.get().size(), jobsBefore);
  screenshot(*presented().addJobWindow(), "add-jobs-error");

  // The importing state as the sheet shows it while links are posted.
  actions().isAddingJob = true;
  actions().jobImport().progress = JobImportProgress{5, 2, 1, 0, std::string("careers.example.com"), false,
                                                     JobImportProgress::Phase::importing};
  settle();
  EXPECT_EQ(labelText(*sheet, "addJob.progressHeadline"), "Adding 2 of 5…");
  EXPECT_EQ(labelText(*sheet, "addJob.progressCounts"), "Attempted 2/5 · Added 1 · Failed 0");
  EXPECT_EQ(std::string(button(*sheet, "addJob.secondary").get_label()), "Stop import");
  EXPECT_EQ(std::string(submit.get_label()), "Adding…");
  EXPECT_FALSE(sheet->urlField().get_sensitive());
  // Closing the window is refused while an import runs.
  presented().addJobWindow()->close();
  settle();
  EXPECT_TRUE(actions().showAddJob.get());
  screenshot(*presented().addJobWindow(), "add-jobs-importing");
  actions().isAddingJob = false;
  settle();

  // Two links: both added and queued, the sheet closes, nothing is selected.
  type(*sheet, "https://careers.example.com/jobs/1\nhttps://careers.example.com/jobs/2");
  submit.clicked();
  ASSERT_TRUE(runUntil([&] { return !actions().showAddJob.get() && presented().addJobWindow() == nullptr; }))
      << actions().addJobError.get().value_or("");
  EXPECT_TRUE(runUntil([&] { return toastReads("Added 2 jobs. Choose Auto Apply to prepare your queue."); }));
  EXPECT_EQ(service->jobs.get().size(), jobsBefore + 2);
  EXPECT_EQ(workspace->generalQueue().queuedJobs().get().size(), 2u);
  // The added jobs are listed: the default age filter lets them through.
  const auto rowsBefore = jobsBefore;
  EXPECT_TRUE(runUntil([&] { return workspace->sidebar().rows().size() == rowsBefore + 2; }))
      << workspace->sidebar().rows().size() << " rows";
  EXPECT_FALSE(workspace->selection().selectionID());

  // One link: added and selected, not queued; the field was cleared by the batch.
  sheet = &openSheet();
  EXPECT_EQ(std::string(sheet->urlField().get_buffer()->get_text()), "");
  EXPECT_FALSE(visible(find(*sheet, "addJob.error")));
  type(*sheet, "https://careers.example.com/jobs/3");
  button(*sheet, "addJob.submit").clicked();
  ASSERT_TRUE(runUntil([&] { return presented().addJobWindow() == nullptr; }));
  EXPECT_TRUE(runUntil([&] { return toastReads("Job added to your workspace"); }));
  ASSERT_TRUE(workspace->selection().selectionID());
  EXPECT_EQ(service->jobs.get().size(), jobsBefore + 3);
  EXPECT_EQ(workspace->generalQueue().queuedJobs().get().size(), 2u);

  // Cancel keeps what was typed for the next opening, without the old error line.
  sheet = &openSheet();
  type(*sheet, "not a link");
  button(*sheet, "addJob.submit").clicked();
  ASSERT_TRUE(runUntil([&] { return actions().addJobError.get().has_value(); }));
  button(*sheet, "addJob.secondary").clicked();
  ASSERT_TRUE(runUntil([&] { return presented().addJobWindow() == nullptr; }));
  sheet = &openSheet();
  EXPECT_EQ(std::string(sheet->urlField().get_buffer()->get_text()), "not a link");
  EXPECT_FALSE(visible(find(*sheet, "addJob.error")));
}

// Tests the mended fault: the add-jobs sheet lies over the workspace in a window of its own, as
// white as the page below it. Without an edge of its own, the page's text just below the sheet
// read as a line of the sheet cut off under "Cancel". Its outermost pixels are the theme's line.
TEST_F(WorkspaceSheets, TheAddJobsSheetDrawsItsOwnEdge) {
  openSheet();
  Gtk::Window& sheetWindow = *presented().addJobWindow();
  sheetWindow.queue_draw();
  settle();
  const int width = sheetWindow.get_width(), height = sheetWindow.get_height();
  auto pixels = Gdk::Pixbuf::create(sheetWindow.get_window(), 0, 0, width, height);
  ASSERT_TRUE(pixels);
  // The line is the ink at a low opacity, drawn over the sheet's paper.
  const ThemeColor line = AppTheme::line;
  const ThemeColor paper = AppTheme::paper;
  const auto over = [&](double ink, double below) { return 255 * (ink * line.opacity + below * (1 - line.opacity)); };
  const std::array<double, 3> lineColour{over(line.red, paper.red), over(line.green, paper.green),
                                         over(line.blue, paper.blue)};
  const std::array<double, 3> paperColour{255 * paper.red, 255 * paper.green, 255 * paper.blue};
  const auto shows = [&](int x, int y, const std::array<double, 3>& wanted) {
    const guint8* pixel = pixels->get_pixels() + y * pixels->get_rowstride() + x * pixels->get_n_channels();
    for (int index = 0; index < 3; ++index) {
      if (std::abs(pixel[index] - wanted[index]) > 2) return false;
    }
    return true;
  };
  struct Edge {
    const char* name;
    int x, y;
  };
  for (const Edge& edge : {Edge{"bottom, below Cancel", 40, height - 1}, Edge{"top", width / 2, 0},
                           Edge{"left", 0, height / 2}, Edge{"right", width - 1, height / 2}}) {
    EXPECT_TRUE(shows(edge.x, edge.y, lineColour)) << edge.name;
  }
  EXPECT_TRUE(shows(width / 2, height - 4, paperColour)) << "inside the edge the sheet is paper";
  screenshot(sheetWindow, "add-jobs-sheet-edge");
}

// Tests the mended fault: a preparation outside a queue's run (a saved review continued from its
// card, its questions answered) leaves the job's new state at the local service. When it ends the
// workspace loads the job list again, so the card and the tab's job show the state the local
// service holds, as they do after a run.
TEST_F(WorkspaceSheets, APreparationOutsideARunLoadsTheJobListAgain) {
  const Job job = workspace->sidebar().rows().front()->job();
  ASSERT_NE(job.state, std::optional<std::string>("ready_to_apply"));
  auto& browser = *workspace->mainBrowser();
  browser.selectedJob = job;
  browser.preparation().isPreparingInBrowser = true;
  settle();
  // Meanwhile the local service's run sets the job's state in its queue.
  const fs::path queueFile = data / "standin" / "jobs.json";
  json::Json queue = json::parse(files::readFile(queueFile));
  bool found = false;
  for (auto& listed : queue) {
    if (listed.value("url", "") != job.url) continue;
    listed["state"] = "ready_to_apply";
    found = true;
  }
  ASSERT_TRUE(found) << job.url;
  files::writeAtomically(queueFile, queue.dump(), 0644);
  settle();
  EXPECT_NE(workspace->sidebar().rows().front()->job().state, std::optional<std::string>("ready_to_apply"))
      << "nothing loads the list while the preparation runs";

  browser.preparation().isPreparingInBrowser = false;
  const auto shownState = [&] {
    for (auto* row : workspace->sidebar().rows()) {
      if (row->job().url == job.url) return row->job().state;
    }
    return std::optional<std::string>();
  };
  EXPECT_TRUE(runUntil([&] { return shownState() == std::optional<std::string>("ready_to_apply"); }, 20s));
  EXPECT_TRUE(runUntil([&] { return browser.selectedJob.get()->state == std::optional<std::string>("ready_to_apply"); }, 20s));
}

// "Review application" of a paused run of the general queue starts the review pass in the main
// browser, also on the companies page, where no browser is shown.
TEST_F(WorkspaceSheets, ReviewApplicationRunsInTheMainBrowserOnBothItsPages) {
  Job job = workspace->sidebar().rows().front()->job();
  job.policy.mode = "guided";
  auto& browser = *workspace->mainBrowser();
  browser.fill().revealTimeout = std::chrono::milliseconds(200);  // the blank page reveals nothing
  for (const WorkspacePage page : {WorkspacePage::applications, WorkspacePage::companies}) {
    workspace->setPage(page);
    settle();
    browser.selectedJob = job;
    browser.form().plan = FieldPlan{};
    browser.attachment().preparedResume = (data / "resume.pdf").string();
    int started = 0;
    sigc::connection watch =
        browser.review().isReviewingApplication.willChange().connect([&](bool on) { started += on; });
    workspace->commands().reviewAutoApply();  // the popover's button
    EXPECT_TRUE(runUntil([&] { return started > 0; }, 20s)) << workspacePageTitle(page);
    EXPECT_TRUE(runUntil([&] { return !browser.review().isReviewingApplication.get(); }, 60s));
    watch.disconnect();
    browser.form().plan = std::nullopt;
    browser.attachment().preparedResume.reset();
    browser.selectedJob = std::nullopt;
  }
  workspace->setPage(WorkspacePage::applications);
}

TEST_F(WorkspaceSheets, DeleteOneJobThenEveryJob) {
  const auto count = service->jobs.get().size();
  ASSERT_GE(count, 2u);
  const Job first = workspace->sidebar().rows().front()->job();
  workspace->generalQueue().enqueue(first);
  settle();  // the rows are built again for the queued job
  JobRow* row = workspace->sidebar().rows().front();

  // "Cancel" deletes nothing. Pressing the row's delete button does not also select the row.
  pressAndRelease(button(*row, "job.delete"));
  EXPECT_FALSE(workspace->selection().selectionID());
  ASSERT_TRUE(runUntil([&] { return presented().deleteJobAlert() && visible(presented().deleteJobAlert()); }));
  settle();
  auto* alert = presented().deleteJobAlert();
  EXPECT_EQ(std::string(alert->property_text().get_value()), "Delete from application queue?");
  EXPECT_EQ(std::string(alert->property_secondary_text().get_value()), WorkspaceTexts::deleteJobMessage(first));
  screenshot(*alert, "delete-job-alert");
  expectCancelBeforeDestructive(button(*alert, "deleteJob.cancel"), button(*alert, "deleteJob.delete"));
  button(*alert, "deleteJob.cancel").clicked();
  ASSERT_TRUE(runUntil([&] { return presented().deleteJobAlert() == nullptr; }));
  EXPECT_FALSE(actions().jobToDelete.get());
  settle();
  EXPECT_EQ(service->jobs.get().size(), count);

  // "Delete" removes the job from the service, its queue entry and the selection.
  workspace->selectJob(first);
  row = workspace->sidebar().rows().front();
  button(*row, "job.delete").clicked();
  ASSERT_TRUE(runUntil([&] { return presented().deleteJobAlert() != nullptr; }));
  button(*presented().deleteJobAlert(), "deleteJob.delete").clicked();
  ASSERT_TRUE(runUntil([&] { return toastReads("Removed " + first.displayTitle() + " from the queue"); }));
  EXPECT_EQ(service->jobs.get().size(), count - 1);
  EXPECT_TRUE(workspace->generalQueue().queuedJobs().get().empty());
  EXPECT_FALSE(workspace->selection().selectionID());
  EXPECT_EQ(presented().deleteJobAlert(), nullptr);

  // Every job: the title counts the service's jobs.
  button(*workspace, "queue.deleteAll").clicked();
  ASSERT_TRUE(runUntil([&] { return presented().deleteAllDialog() && visible(presented().deleteAllDialog()); }));
  settle();
  auto* dialog = presented().deleteAllDialog();
  EXPECT_EQ(std::string(dialog->property_text().get_value()),
            "Delete all " + std::to_string(count - 1) + " jobs from the application queue?");
  EXPECT_EQ(std::string(dialog->property_secondary_text().get_value()),
            "Local job and tracking rows will be removed. Reusable answers, accounts, and generated documents will be "
            "kept.");
  screenshot(*dialog, "delete-all-dialog");
  expectCancelBeforeDestructive(button(*dialog, "deleteAll.cancel"), button(*dialog, "deleteAll.delete"));
  button(*dialog, "deleteAll.delete").clicked();
  ASSERT_TRUE(runUntil([&] { return service->jobs.get().empty(); }));
  // The count is the service's own (the stand-in also holds an archived job the list never shows).
  EXPECT_TRUE(runUntil([&] {
    const std::string text = labelText(*workspace, "workspace.toast");
    return text.starts_with("Removed ") && text.ends_with(" jobs from the queue") &&
           std::stoul(text.substr(8)) >= count - 1;
  })) << labelText(*workspace, "workspace.toast");
  EXPECT_EQ(presented().deleteAllDialog(), nullptr);
  settle();
  screenshot(window, "workspace-after-delete-all");
}

// The bounds of `widget` in the workspace's coordinates.
TourRect boundsIn(Gtk::Widget& widget, Gtk::Widget& workspace) {
  int x = 0, y = 0;
  EXPECT_TRUE(widget.translate_coordinates(workspace, 0, 0, x, y)) << widget.get_name();
  return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(widget.get_allocated_width()),
          static_cast<double>(widget.get_allocated_height())};
}

bool surrounds(const TourRect& hole, const TourRect& control) {
  return hole.x <= control.x && hole.y <= control.y && hole.maxX() >= control.maxX() && hole.maxY() >= control.maxY();
}

// Tests the guided tour over the workspace, on the steps a person takes: it starts on the
// applications page with its card, takes the keyboard, rings the marked control of each step, and
// moves on when the sidebar reports a changed order and a chosen job (the real events), when a
// step is skipped, and when "Form is open" is pressed; Back goes one step back with the job kept;
// skipping the review step, "Finish guide", "Exit guide" and Escape end it, giving back the page
// and the keyboard. Each step's screen is saved for a person to look at.
TEST_F(WorkspaceSheets, TheTourLeadsThroughItsStepsOverTheWorkspace) {
  auto& progress = PortalTourProgress::shared();
  workspace->setPage(WorkspacePage::companies);
  button(*workspace, "portalTour.replay").clicked();
  ASSERT_TRUE(runUntil([&] { return workspace->tourOverlay() && visible(&workspace->tourOverlay()->card()); }));
  PortalTourOverlay* overlay = workspace->tourOverlay();
  Gtk::Widget& card = overlay->card();
  const auto settled = [&] {
    return runUntil([&] {
      return workspace->tourOverlay() && overlay->shownPlacement() == overlay->targetPlacement() &&
             overlay->targetPlacement().target.width > 0;
    });
  };
  const auto skip = [&] {
    button(workspace->tourOverlay()->card(), "portalTour.skipStep").clicked();
    settle();
  };
  EXPECT_EQ(workspace->page(), WorkspacePage::applications);
  EXPECT_TRUE(progress.isActive());
  EXPECT_EQ(progress.step.get(), PortalTourStep::search);
  EXPECT_EQ(labelText(card, "portalTour.stepNumber"), "STEP 1 OF 10");
  EXPECT_EQ(labelText(card, "portalTour.title"), "Start searching for U.S. jobs");
  EXPECT_EQ(std::string(button(card, "portalTour.next").get_label()), "Waiting for your action");
  EXPECT_FALSE(button(card, "portalTour.next").get_sensitive());
  EXPECT_FALSE(button(card, "portalTour.back").get_sensitive());
  auto* focus = window.get_focus();
  EXPECT_TRUE(focus && focus->is_ancestor(card)) << "the card takes the keyboard";
  ASSERT_TRUE(settled());
  auto* searchCard = find(*workspace, "jobs.criteria");
  ASSERT_NE(searchCard, nullptr);
  EXPECT_TRUE(surrounds(overlay->shownPlacement().target, boundsIn(*searchCard, *workspace)))
      << "the hole is at the search card in the sidebar";
  EXPECT_LE(overlay->shownPlacement().target.maxX(), workspace->sidebar().get_allocated_width() + 5);
  screenshot(window, "tour-step-1-search");

  // A click goes through the dimming to the workspace: the sidebar's order menu is the step's event.
  skip();
  EXPECT_EQ(progress.step.get(), PortalTourStep::filter);
  EXPECT_EQ(labelText(card, "portalTour.stepNumber"), "STEP 2 OF 10");
  ASSERT_TRUE(settled());
  auto* filterRow = find(*workspace, "sidebar.filterRow");
  ASSERT_NE(filterRow, nullptr);
  EXPECT_TRUE(surrounds(overlay->shownPlacement().target, boundsIn(*filterRow, *workspace)));
  screenshot(window, "tour-step-2-filter");
  for (auto* item : workspace->sidebar().orderMenu().get_children()) {
    if (item->get_name() == "menu.order.Newest") dynamic_cast<Gtk::MenuItem*>(item)->activate();
  }
  ASSERT_TRUE(runUntil([&] { return progress.step.get() == PortalTourStep::matches; }));
  settle();
  EXPECT_EQ(labelText(card, "portalTour.title"), "Choose one job");

  // Choosing a job in the queue pins it and opens the preparation step on it.
  JobRow* first = workspace->sidebar().rows().front();
  const Job chosen = first->job();
  first->grab_focus();
  pressKey(*first, GDK_KEY_Return);
  ASSERT_TRUE(runUntil([&] { return progress.step.get() == PortalTourStep::prepare; }));
  EXPECT_EQ(progress.pinnedJobURL(), chosen.url);
  ASSERT_TRUE(settled());
  screenshot(window, "tour-step-4-prepare");

  // Back returns one step and keeps the job.
  button(card, "portalTour.back").clicked();
  settle();
  EXPECT_EQ(progress.step.get(), PortalTourStep::matches);
  EXPECT_EQ(progress.pinnedJobURL(), chosen.url);
  skip();
  skip();
  EXPECT_EQ(progress.step.get(), PortalTourStep::context);
  skip();
  ASSERT_EQ(progress.step.get(), PortalTourStep::employer);
  auto& formOpen = button(card, "portalTour.next");
  EXPECT_EQ(std::string(formOpen.get_label()), "Form is open");
  EXPECT_TRUE(formOpen.get_sensitive());
  ASSERT_TRUE(settled());
  EXPECT_TRUE(surrounds(overlay->shownPlacement().target, boundsIn(*find(*workspace, "workspace.browserColumn"), *workspace)))
      << "the hole is the browser column";
  screenshot(window, "tour-step-6-employer");
  formOpen.clicked();
  settle();
  EXPECT_EQ(progress.step.get(), PortalTourStep::scan);
  EXPECT_EQ(std::string(button(card, "portalTour.next").get_label()), "Waiting for your action");
  skip();
  skip();
  ASSERT_EQ(progress.step.get(), PortalTourStep::review);
  ASSERT_TRUE(settled());
  EXPECT_DOUBLE_EQ(overlay->shownPlacement().cardCentreX, 205);
  screenshot(window, "tour-step-9-review");
  // Skipping the review ends the guide: the page and the keyboard come back.
  const std::string firstTip = overlay->tipID();
  skip();
  ASSERT_TRUE(runUntil([&] { return workspace->tourOverlay() == nullptr; }));
  EXPECT_FALSE(HostedAccountModel::shared().showPortalTour.get());
  EXPECT_FALSE(progress.isActive());
  EXPECT_EQ(workspace->page(), WorkspacePage::companies);
  EXPECT_FALSE(workspace->tour().restoringTourPage());  // spent by the page change
  EXPECT_EQ(find(*workspace, "portalTour.card"), nullptr);

  // A new run starts over with a new session; at the last step "Finish guide" ends it.
  button(*workspace, "portalTour.replay").clicked();
  ASSERT_TRUE(runUntil([&] { return workspace->tourOverlay() != nullptr; }));
  overlay = workspace->tourOverlay();
  EXPECT_EQ(progress.step.get(), PortalTourStep::search);
  EXPECT_EQ(progress.pinnedJobURL(), std::nullopt);
  progress.step = PortalTourStep::complete;
  settle();
  EXPECT_NE(overlay->tipID(), firstTip);
  EXPECT_EQ(labelText(overlay->card(), "portalTour.stepNumber"), "STEP 10 OF 10");
  EXPECT_FALSE(visible(find(overlay->card(), "portalTour.skipStep")));
  auto& finish = button(overlay->card(), "portalTour.next");
  EXPECT_EQ(std::string(finish.get_label()), "Finish guide");
  ASSERT_TRUE(runUntil([&] { return overlay->shownPlacement() == overlay->targetPlacement(); }));
  screenshot(window, "tour-step-10-complete");
  finish.clicked();
  ASSERT_TRUE(runUntil([&] { return workspace->tourOverlay() == nullptr; }));
  EXPECT_EQ(workspace->page(), WorkspacePage::companies);

  // "Exit guide" and Escape end it at any step, Escape from wherever the keyboard is.
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Exit guide");
    auto& someRow = *workspace->sidebar().rows().front();
    someRow.grab_focus();
    button(*workspace, "portalTour.replay").clicked();
    ASSERT_TRUE(runUntil([&] { return workspace->tourOverlay() != nullptr; }));
    skip();
    if (escape) {
      someRow.grab_focus();
      pressKey(window, GDK_KEY_Escape);
    } else {
      button(workspace->tourOverlay()->card(), "portalTour.skip").clicked();
    }
    ASSERT_TRUE(runUntil([&] { return workspace->tourOverlay() == nullptr; }));
    EXPECT_FALSE(HostedAccountModel::shared().showPortalTour.get());
    EXPECT_FALSE(progress.isActive());
    EXPECT_TRUE(someRow.is_focus()) << "the keyboard is back where it was";
  }
}

// Tests that the sidebar's profile button opens the applicant profile in its editing form, and that
// the view's "Close" ends the sheet.
TEST_F(WorkspaceSheets, ProfileButtonOpensTheApplicantProfile) {
  button(*workspace, "sidebar.applicantProfile").clicked();
  ASSERT_TRUE(runUntil([&] { return visible(presented().applicantProfileWindow()); }));
  auto& sheet = *presented().applicantProfileWindow();
  ASSERT_NE(find(sheet, "onboarding.screen"), nullptr);
  EXPECT_EQ(find(sheet, "onboarding.skip"), nullptr) << "the editing form closes instead of skipping";
  settle();
  screenshot(sheet, "applicant-profile-sheet");
  button(sheet, "onboarding.close").clicked();
  ASSERT_TRUE(runUntil([&] { return presented().applicantProfileWindow() == nullptr; }));
  EXPECT_FALSE(actions().showApplicantProfile.get());
}

// Tests that what a store kept aside is said in the workspace's toast, naming where the copy lies:
// here the answers saved for an application, damaged on disk.
TEST_F(WorkspaceSheets, TheToastSaysWhatAStoreKeptAside) {
  ApplicationAnswerStore answers(data / "ApplicationAnswers");
  const fs::path file = answers.file("scope", "https://jobs.example/1");
  files::createDirectories(file.parent_path());
  files::writeAtomically(file, std::string_view(R"({"version":1,"answers":{"why":{"val)"));
  EXPECT_TRUE(answers.load("scope", "https://jobs.example/1").empty());
  fs::path aside;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) aside = entry.path();
  ASSERT_FALSE(aside.empty());
  ASSERT_TRUE(runUntil([&] {
    const std::string shown = labelText(*workspace, "workspace.toast");
    return shown.starts_with("The answers saved for one application could not be read") &&
           shown.find(aside.string()) != std::string::npos;
  })) << labelText(*workspace, "workspace.toast");
  settle();
  // The path is long: the notice wraps within the workspace rather than run off it.
  auto* toast = find<Gtk::Label>(*workspace, "workspace.toast");
  ASSERT_NE(toast, nullptr);
  EXPECT_LE(toast->get_allocated_width(), workspace->get_allocated_width());
  screenshot(window, "store-notice-toast");

  // A queue kept in the settings is named by what it is when it is set aside.
  for (const auto* queue : {&workspace->generalQueue(), &workspace->linkedInQueue()}) {
    ASSERT_TRUE(queue->storageKey().has_value());
    EXPECT_EQ(settings_names::nameOf(*queue->storageKey()),
              queue == &workspace->generalQueue() ? "your Auto Apply queue" : "your LinkedIn Easy Apply queue");
    EXPECT_EQ(settings_names::nameOf(*queue->storageKey() + ".unreadable"), settings_names::nameOf(*queue->storageKey()));
  }
}

// Tests that a long toast in a small window is drawn whole inside it, above its bottom edge.
TEST_F(WorkspaceSheets, ALongToastStaysInsideASmallWindow) {
  window.resize(1024, 700);  // the workspace keeps its least width
  ASSERT_TRUE(runUntil([&] { return window.get_height() == 700; }, 20s))
      << window.get_width() << " × " << window.get_height();
  settle();
  const std::string text = "Couldn’t save the answers of the application at Example Careers for Senior Backend "
                           "Engineer to Context. They stay in this window; retry from the application’s review card, "
                           "or copy them before you close Tavix so that none of them is lost.";
  workspace->showToast(text);
  auto* toast = find<Gtk::Label>(*workspace, "workspace.toast");
  ASSERT_NE(toast, nullptr);
  auto* revealer = dynamic_cast<Gtk::Revealer*>(toast->get_parent());
  ASSERT_NE(revealer, nullptr);
  ASSERT_TRUE(runUntil([&] { return toastReads(text) && revealer->get_child_revealed(); }, 20s));
  settle();
  int x = 0, y = 0;
  ASSERT_TRUE(toast->translate_coordinates(window, 0, 0, x, y));
  EXPECT_GE(x, 0);
  EXPECT_LE(x + toast->get_allocated_width(), window.get_width());
  EXPECT_GE(y, 0);
  EXPECT_LE(y + toast->get_allocated_height(), window.get_height()) << "the toast runs below the window";
  int minimum = 0, natural = 0;
  toast->get_preferred_height_for_width(toast->get_allocated_width(), minimum, natural);
  EXPECT_GE(toast->get_allocated_height(), minimum) << "the wrapped text is cut off";
  screenshot(window, "toast-small-window");
}

}  // namespace
}  // namespace tavix
