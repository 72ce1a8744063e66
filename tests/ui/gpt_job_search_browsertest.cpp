// The GPT job search sheet against a scripted local service: the preselection of three, the limit
// of three, the prepare order, the failure face with Retry, and closing during a search.
#include <gtest/gtest.h>

#include "platform/async/spawn.h"
#include "service/service_test_support.h"
#include "ui/search/gpt_job_search_sheet.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

using json::Json;

Json gptJob(int index, std::optional<int> score = std::nullopt) {
  Json job = {{"id", "gpt-" + std::to_string(index)}, {"url", "https://jobs.example/" + std::to_string(index)},
              {"title", "Role " + std::to_string(index)}, {"company", "Northwind"},
              {"policy", {{"mode", "guided"}, {"reason", "ok"}}},
              {"target_url", index == 2 ? "not a link" : "https://jobs.example/" + std::to_string(index) + "/apply"},
              {"has_resume", false}, {"has_cover_letter", false}};
  if (score) job["fit_score"] = *score;
  return job;
}

std::string gptReply(int jobs, bool sources = true) {
  Json list = Json::array();
  for (int i = 1; i <= jobs; ++i) list.push_back(gptJob(i, i == 1 ? std::optional<int>(10) : std::nullopt));
  Json found = Json::array();
  if (sources) found.push_back({{"url", "https://source.example/a"}, {"title", "Openings for Data Engineer"}});
  return Json{{"jobs", list}, {"sources", found}}.dump();
}

struct SheetFixture {
  ScriptedServer server;
  std::shared_ptr<DesktopService> service;
  std::vector<std::vector<std::string>> prepared;
  int dismissals = 0;
  std::unique_ptr<GPTJobSearchSheet> sheet;

  SheetFixture() {
    static const bool gtkmm = [] {
      Gtk::Main::init_gtkmm_internals();  // the suite's main sets up GTK only
      return true;
    }();
    (void)gtkmm;
    AppTheme::install();
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    service = DesktopService::create(server.url(), "TOKEN", options);
    service->searchRolesDraft = std::string("Data Engineer");
  }
  void open() {
    sheet = std::make_unique<GPTJobSearchSheet>(
        service,
        [this](const std::vector<Job>& jobs) {
          std::vector<std::string> ids;
          for (const auto& job : jobs) ids.push_back(job.id);
          prepared.push_back(ids);
        },
        [this] { ++dismissals; });
  }
  bool waitForFace(const std::string& face) {
    for (int turn = 0; turn < 200000 && sheet->face() != face; ++turn) g_main_context_iteration(nullptr, TRUE);
    return sheet->face() == face;
  }
  static void settle() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }
  std::vector<bool> enabled() const {
    std::vector<bool> states;
    for (auto* check : sheet->checkBoxes()) states.push_back(check->get_sensitive());
    return states;
  }
};

// Tests five results: three chosen, the other two disabled; freeing one enables them; the prepare
// action gets the chosen jobs in the list's order, after the sheet asked to close.
TEST(GPTJobSearchSheet, ChoosesUpToThreeAndPreparesInListOrder) {
  SheetFixture f;
  f.server.replyJson(200, gptReply(5));
  f.open();
  ASSERT_TRUE(f.waitForFace("result"));
  const auto received = f.server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(json::parse(received[0].body)["roles"], (Json{"Data Engineer"}));
  EXPECT_EQ(f.enabled(), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(f.sheet->prepareButton()->get_label(), "Prepare 3 for review");
  ASSERT_NE(f.sheet->sourcesGroup(), nullptr);
  EXPECT_FALSE(f.sheet->sourcesGroup()->get_expanded());

  f.sheet->checkBoxes()[1]->set_active(false);
  SheetFixture::settle();
  EXPECT_EQ(f.enabled(), (std::vector<bool>{true, true, true, true, true}));
  f.sheet->checkBoxes()[4]->set_active(true);
  SheetFixture::settle();
  EXPECT_EQ(f.enabled(), (std::vector<bool>{true, false, true, false, true}));
  f.sheet->checkBoxes()[0]->set_active(false);
  SheetFixture::settle();
  f.sheet->prepareButton()->clicked();
  EXPECT_EQ(f.dismissals, 1);
  EXPECT_EQ(f.prepared, (std::vector<std::vector<std::string>>{{"gpt-3", "gpt-5"}}));
}

// Tests an empty reply: the explanation says so and nothing can be prepared; "Done" prepares nothing.
TEST(GPTJobSearchSheet, EmptyResultPreparesNothing) {
  SheetFixture f;
  f.server.replyJson(200, gptReply(0, false));
  f.open();
  ASSERT_TRUE(f.waitForFace("result"));
  EXPECT_EQ(f.sheet->explanation(), "No verified postings matched your selected roles.");
  EXPECT_FALSE(f.sheet->prepareButton()->get_sensitive());
  EXPECT_EQ(f.sheet->sourcesGroup(), nullptr);
  f.sheet->button("Done")->clicked();
  EXPECT_EQ(f.dismissals, 1);
  EXPECT_TRUE(f.prepared.empty());
}

// Tests the failure face with the service's message, and that Retry searches again.
TEST(GPTJobSearchSheet, FailureThenRetry) {
  SheetFixture f;
  f.server.replyJson(502, R"({"detail":"The search provider is unavailable."})");
  f.server.replyJson(200, gptReply(2));
  f.open();
  ASSERT_TRUE(f.waitForFace("failure"));
  ASSERT_TRUE(f.sheet->failure().has_value());
  EXPECT_FALSE(f.sheet->failure()->empty());
  f.sheet->button("Retry")->clicked();
  EXPECT_EQ(f.sheet->face(), "searching");
  ASSERT_TRUE(f.waitForFace("result"));
  EXPECT_EQ(f.server.received().size(), 2u);
  EXPECT_EQ(f.enabled(), (std::vector<bool>{true, true}));
  EXPECT_EQ(f.sheet->prepareButton()->get_label(), "Prepare 2 for review");
}

// Tests that closing the sheet while its search is under way shows no failure, prepares nothing and
// merges nothing into the queue.
TEST(GPTJobSearchSheet, CancelDuringSearchChangesNothing) {
  SheetFixture f;
  f.server.replyJson(200, gptReply(3));
  f.open();
  ASSERT_EQ(f.sheet->face(), "searching");
  f.sheet->button("Cancel")->clicked();
  EXPECT_EQ(f.dismissals, 1);
  f.sheet.reset();
  SheetFixture::settle();
  EXPECT_TRUE(f.prepared.empty());
  EXPECT_TRUE(f.service->jobs->empty());
}

TEST(GPTJobSelection, KeepsAtMostThreeByID) {
  std::vector<Job> jobs(4);
  for (int i = 0; i < 4; ++i) jobs[i].id = i == 1 ? "a" : "id-" + std::to_string(i);
  jobs[2].id = "a";  // equal ids count once
  auto selection = GPTJobSelection::firstOf(jobs);
  EXPECT_EQ(selection.selected, (std::set<std::string>{"id-0", "a"}));
  selection.set("id-3", true);
  EXPECT_TRUE(selection.isDisabled("x"));
  selection.set("x", true);
  EXPECT_FALSE(selection.selected.contains("x"));
  EXPECT_EQ(selection.chosen(jobs).size(), 4u);  // both jobs with id "a"
}

}  // namespace
}  // namespace tavix
