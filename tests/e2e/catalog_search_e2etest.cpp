// A new user's jobs of the cloud catalog's postings, end to end: the account is made and onboarded in
// the application; a job found by the Latest Jobs search (the user's target roles and skills, then
// "Start search"), or one the queue holds from when its posting page said a single line, joins the
// Auto Apply queue with its row's "+", and Auto Apply prepares it. The preparation reaches the
// résumé's tailoring in the cloud with the posting's own text, which the cloud's own count of
// tailoring requests tells.
#include <ctime>

#include "e2e/e2e_onboarding.h"
#include "queue/auto_apply_queue.h"
#include "ui/sidebar/job_search_criteria_view.h"

namespace tavix {
namespace catalog_search {

using namespace e2e;

constexpr const char* kAccountEmail = "lena.ortiz@example.org";
constexpr const char* kFullName = "Lena Ortiz";
constexpr const char* kApplicantEmail = "lena.ortiz@example.net";
constexpr const char* kShortText = "The full job description is unavailable.";

struct CatalogSearch : NewAccountJourney {
  void SetUp() override {
    std::ofstream(home.path() / "Lena-Ortiz.pdf", std::ios::binary)
        << textPdf({"Lena Ortiz", "Data analyst, Dayton, OH", "Skills: Python, SQL, Tableau"});
    launch();
  }

  // Chooses the search's roles and skills in the search card's editor and saves them, as the user does.
  void chooseSearch(const std::string& roles, const std::string& skills) {
    auto& card = workspace()->sidebar().searchCriteria();
    auto* edit = find<Gtk::Button>(card, "jobs.edit-search");
    ASSERT_NE(edit, nullptr);
    edit->clicked();
    ASSERT_TRUE(runUntil([&] { return card.editorPopover().get_visible(); }));
    search_criteria::Drafts drafts = card.editedDrafts();
    drafts.roles = roles;
    drafts.skills = skills;
    card.setEditedDrafts(drafts);
    press(find<Gtk::Button>(*card.editorPopover().get_child(), "jobs.save-search"), "Save");
    ASSERT_TRUE(runUntil([&] { return !card.editorPopover().get_visible(); }));
  }

  JobRow* rowOf(const std::string& url) {
    for (auto* row : workspace()->sidebar().rows()) {
      if (row->job().url == url) return row;
    }
    return nullptr;
  }
  // The shown row of a job the catalog search found.
  JobRow* foundRow() {
    for (auto* row : workspace()->sidebar().rows()) {
      if (row->job().discoveryStrategy == std::optional<std::string>("backend_catalog")) return row;
    }
    return nullptr;
  }

  // Queues the job of `row` with its "+" and prepares it with Auto Apply, until the résumé's
  // tailoring is asked of the cloud or the run ends; then stops the run, unsent.
  void prepareWithItsPlus(JobRow* row) {
    const std::string url = row->job().url;
    auto* plus = find<Gtk::Button>(*row, "job.autoApplyToggle");
    ASSERT_NE(plus, nullptr);
    press(plus, "Add to Auto Apply");
    AutoApplyQueue& queue = workspace()->generalQueue();
    ASSERT_TRUE(runUntil([&] { return queue.queuedJobs().get().size() == 1; }));
    EXPECT_EQ(queue.queuedJobs().get().front().url, url);
    const int tailoredBefore = cloud.requests("POST v1/jobs/tailor");
    ASSERT_TRUE(runUntil([&] { return find<Gtk::Button>(window(), "autoApplyStart")->get_sensitive(); }));
    press(find<Gtk::Button>(window(), "autoApplyStart"), "Prepare queued jobs");
    ASSERT_TRUE(runUntil(
        [&] { return cloud.requests("POST v1/jobs/tailor") > tailoredBefore || !queue.isActive(); }, 300s))
        << queue.message().get();
    std::string reasons;
    for (const auto& outcome : queue.outcomes().get()) reasons += outcome.label + ": " + outcome.reason + "\n";
    EXPECT_GT(cloud.requests("POST v1/jobs/tailor"), tailoredBefore) << reasons;
    EXPECT_EQ(reasons.find(kShortText), std::string::npos) << reasons;
    if (queue.isActive()) press(find<Gtk::Button>(window(), "autoApplyStop"), "Stop");
    ASSERT_TRUE(runUntil([&] { return !queue.isActive(); }, 120s)) << queue.message().get();
  }
};

TEST_F(CatalogSearch, AJobTheSearchFoundReachesTheTailoringOfTheResume) {
  ASSERT_NO_FATAL_FAILURE(createAndOnboard({kAccountEmail, kFullName, kApplicantEmail,
                                            (home.path() / "Lena-Ortiz.pdf").string()}));
  // The account's own workspace: its applicant bar names the user, its queue empty.
  ASSERT_NO_FATAL_FAILURE(waitForOwnEmptyQueue(kFullName));

  // ---- Roles and skills, then "Start search": the catalog's postings fill the list ----
  ASSERT_NO_FATAL_FAILURE(chooseSearch("Data Analyst\nBackend Engineer", "Python, SQL"));
  press(find<Gtk::Button>(workspace()->sidebar().searchCriteria(), "searchLatestJobs"), "Start search");
  JobRow* row = nullptr;
  ASSERT_TRUE(runUntil([&] { return (row = foundRow()) != nullptr; }))
      << workspace()->service().latestJobSearchError.get().value_or("");
  snap("catalog-found");
  ASSERT_NO_FATAL_FAILURE(prepareWithItsPlus(row));
  snap("catalog-found-prepared");
}

// A job added by its address while its posting page said one line, and the page now says it all:
// the queue still holds the line, and the preparation reads the page again rather than stop.
struct CatalogPostingReadEarly : CatalogSearch {
  static constexpr const char* kPosting = "http://jobs.lever.co/redwood-cloud/7001701";

  void SetUp() override {
    char added[32];
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::strftime(added, sizeof added, "%Y-%m-%dT%H:%M:%SZ", &parts);
    const nlohmann::json job = {
        {"id", "added-1"}, {"url", kPosting}, {"target_url", kPosting}, {"title", "Data Analyst"},
        {"company", "Redwood Cloud"}, {"location", "Seattle, WA"}, {"site", "jobs.lever.co"},
        {"strategy", "manual"}, {"state", "discovered"}, {"has_resume", false}, {"has_cover_letter", false},
        {"posted_at", added}, {"discovered_at", added},
        // What the page said then.
        {"description", "Data Analyst at Redwood Cloud: SQL, Python, Tableau."},
        {"full_description", "Data Analyst at Redwood Cloud: SQL, Python, Tableau."},
        {"policy", {{"mode", "guided"}, {"host", "jobs.lever.co"},
                    {"reason", "The application may assist on this site; you review and submit."}}}};
    std::filesystem::create_directories(home.path() / "corvane" / "standin");
    std::ofstream(home.path() / "corvane" / "standin" / "jobs.json") << nlohmann::json::array({job}).dump();
    CatalogSearch::SetUp();
  }
};

TEST_F(CatalogPostingReadEarly, AJobThatHoldsALineOfItsPostingReachesTheTailoringOfTheResume) {
  ASSERT_NO_FATAL_FAILURE(createAndOnboard({kAccountEmail, kFullName, kApplicantEmail,
                                            (home.path() / "Lena-Ortiz.pdf").string()}));
  ASSERT_NO_FATAL_FAILURE(waitForWorkspace([&] { return rowOf(kPosting) != nullptr; }));
  ASSERT_NE(rowOf(kPosting), nullptr);
  ASSERT_NO_FATAL_FAILURE(prepareWithItsPlus(rowOf(kPosting)));
  snap("catalog-read-early-prepared");
}

}  // namespace catalog_search
}  // namespace tavix

