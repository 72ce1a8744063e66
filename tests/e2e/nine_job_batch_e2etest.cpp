// A new user's batch of nine applications, end to end: the account is made and onboarded in the
// application, nine job links of three sites join the Auto Apply queue, and Auto Apply prepares
// them in three hidden worker browsers. The end of the batch asks the question no Context answers
// once, for all nine; the answer continues every application, which then waits on its site's
// review page. The user opens one saved review and applies: its site receives it once, and no other
// application is sent. What the sites received is read from their own records.
#include <algorithm>
#include <map>
#include <set>

#include "e2e/e2e_onboarding.h"

namespace tavix {
namespace nine_job_batch {

using namespace e2e;
using json = nlohmann::json;

constexpr const char* kAccountEmail = "sam.batch@example.org";
constexpr const char* kFullName = "Sam Rivera";
constexpr const char* kApplicantEmail = "sam.rivera@example.net";
constexpr const char* kStartDate = "2027-02-01";
constexpr const char* kWorkerTitle = "Tavix background worker ";

// How each of the three sites draws its steps: its fixtureSiteVariant words ("" for the kit's own).
struct Renderings {
  const char* label;
  const char* widgets;
  const char* northwind;
  const char* acme;
};
const Renderings kRenderings[] = {
    {"Kit", "", "", ""},
    // Back drawn from the first step on, Save and Continue and Submit under one automation id, the
    // step's title in its h1: each site a different mix.
    {"BackSharedIdAndTitles", "back-first", "shared-id+title-h1", "back-first+shared-id+title-h1"},
};

// The nine postings: three applications on each of three sites, each with its own name in its site's record.
struct Posting {
  std::string host;
  std::string page;
  std::string application;
  std::string variant;
  [[nodiscard]] std::string url() const {
    return "http://" + host + "/batch/" + page + (variant.empty() ? "" : "?fixtureSiteVariant=" + variant);
  }
};
std::vector<Posting> postingsOf(const Renderings& renderings) {
  std::vector<Posting> list;
  const std::tuple<const char*, const char*, const char*> sites[] = {
      {"careers.example-widgets.test", "widgets-batch", renderings.widgets},
      {"www.northwind-careers.test", "northwind-batch", renderings.northwind},
      {"careers.acme-analytics.test", "acme-batch", renderings.acme}};
  for (const auto& [host, application, variant] : sites) {
    list.push_back({host, "apply.html", application, variant});
    list.push_back({host, "apply-2.html", std::string(application) + "-2", variant});
    list.push_back({host, "apply-3.html", std::string(application) + "-3", variant});
  }
  return list;
}

struct NineJobBatch : NewAccountJourney, ::testing::WithParamInterface<Renderings> {
  [[nodiscard]] std::vector<Posting> postings() const { return postingsOf(GetParam()); }

  void SetUp() override {
    std::ofstream(home.path() / "Sam-Rivera.pdf", std::ios::binary) << textPdf({"Sam Rivera", "Platform engineer"});
    launch();
  }

  // The worker windows that exist now, and whether any of them is on screen.
  struct Workers {
    std::size_t count = 0;
    bool anyShown = false;
  };
  static Workers workers() {
    Workers seen;
    for (auto* window : Gtk::Window::list_toplevels()) {
      if (window->get_title().rfind(kWorkerTitle, 0) != 0) continue;
      ++seen.count;
      // An offscreen window draws into memory only: it never comes on a screen.
      const bool offscreen = dynamic_cast<Gtk::OffscreenWindow*>(window) != nullptr;
      seen.anyShown = seen.anyShown || (!offscreen && window->get_mapped());
    }
    return seen;
  }

  // Every step the sites kept and every submission they received, by application.
  struct Received {
    std::map<std::string, std::vector<json>> steps;
    std::map<std::string, int> submissions;
  };
  Received received() {
    Received all;
    std::set<std::string> hosts;
    for (const auto& posting : postings()) hosts.insert(posting.host);
    for (const auto& host : hosts) {
      const json record = sites.record(host);
      for (const auto& step : record.value("steps", json::array())) all.steps[step.at("application")].push_back(step);
      for (const auto& sent : record.value("submissions", json::array())) ++all.submissions[sent.at("application")];
    }
    return all;
  }
};

TEST_P(NineJobBatch, ThreeWorkersPrepareNineApplicationsOneQuestionContinuesThemAllAndOneIsSentOnce) {
  ASSERT_NO_FATAL_FAILURE(createAndOnboard({kAccountEmail, kFullName, kApplicantEmail,
                                            (home.path() / "Sam-Rivera.pdf").string()}));
  ASSERT_NO_FATAL_FAILURE(waitForOwnEmptyQueue(kFullName));

  // ---- Nine links at once join the Auto Apply queue ----
  std::string links;
  for (const auto& posting : postings()) links += posting.url() + "\n";
  press(find<Gtk::Button>(window(), "sidebar.addJob"), "Add a job URL");
  auto& presented = workspace()->presentations();
  ASSERT_TRUE(runUntil([&] { return presented.addJobWindow() && shown(*presented.addJobWindow()); }));
  presented.addJobSheet()->urlField().get_buffer()->set_text(links);
  settle();
  press(find<Gtk::Button>(*presented.addJobWindow(), "addJob.submit"), "Add to Auto Apply queue");
  ASSERT_TRUE(runUntil([&] { return toast() == "Added 9 jobs. Choose Auto Apply to prepare your queue."; })) << toast();
  AutoApplyQueue* queue = &workspace()->generalQueue();
  ASSERT_EQ(queue->queuedJobs().get().size(), 9u);
  snap("batch-queued");

  // ---- Auto Apply: three hidden workers prepare the nine, and the end of the batch asks once ----
  press(find<Gtk::Button>(window(), "autoApplyStart"), "Auto Apply");
  std::size_t mostWorkers = 0;
  bool workerShown = false;
  Gtk::Widget* popup = nullptr;
  ASSERT_TRUE(runUntil(
      [&] {
        const Workers now = workers();
        mostWorkers = std::max(mostWorkers, now.count);
        workerShown = workerShown || now.anyShown;
        return (popup = questionsPopup()) != nullptr || queue->state().get() == AutoApplyQueue::State::completed ||
               queue->state().get() == AutoApplyQueue::State::stopped;
      },
      300s))
      << queue->message().get();
  ASSERT_NE(popup, nullptr) << "no questions popup; the run ended with: " << queue->message().get() << [&] {
    std::string reasons;
    for (const auto& outcome : queue->outcomes().get()) reasons += "\n  " + outcome.label + ": " + outcome.reason;
    return reasons;
  }();
  EXPECT_EQ(mostWorkers, 3u);
  EXPECT_FALSE(workerShown) << "a worker window came on screen";
  settle();
  snap("batch-questions");

  // The one question no Context answers, asked once for all nine applications (in the page's own
  // words, with its mark of a required field).
  std::vector<std::string> asked;
  walk(*popup, [&](Gtk::Widget& widget) {
    auto* label = dynamic_cast<Gtk::Label*>(&widget);
    if (label && shown(*label) && label->get_name() == "autoApply.questionText") asked.push_back(label->get_text());
  });
  ASSERT_EQ(asked, std::vector<std::string>{"Earliest start date*"});
  auto* answer = find<Gtk::TextView>(*popup, "autoApply.answer");
  ASSERT_NE(answer, nullptr);
  answer->get_buffer()->set_text(kStartDate);
  settle();
  press(find<Gtk::Button>(*popup, "autoApply.submit"), "Continue");

  // ---- The answer continues the nine; each stops on its site's review page, unsent ----
  ASSERT_TRUE(runUntil([&] { return !queue->isActive() && questionsPopup() == nullptr; }, 300s))
      << queue->message().get();
  EXPECT_EQ(queue->state().get(), AutoApplyQueue::State::completed) << queue->message().get();
  for (const auto& outcome : queue->outcomes().get()) EXPECT_FALSE(outcome.applied) << outcome.label;
  EXPECT_TRUE(queue->queuedJobs().get().empty());
  EXPECT_EQ(workers().count, 0u) << "the workers were not taken back";
  settle();
  snap("batch-prepared");

  const Received prepared = received();
  for (const auto& posting : postings()) {
    SCOPED_TRACE(posting.application);
    const auto found = prepared.steps.find(posting.application);
    ASSERT_NE(found, prepared.steps.end()) << "the site kept no step";
    std::map<std::string, json> byStep;
    for (const auto& step : found->second) {
      EXPECT_FALSE(byStep.contains(step.at("step"))) << "the step was saved twice: " << step.dump();
      byStep[step.at("step")] = step.at("values");
    }
    ASSERT_TRUE(byStep.contains("My Information") && byStep.contains("Questions")) << json(found->second).dump();
    // Each step holds the applicant's answers and nothing else.
    EXPECT_EQ(byStep["My Information"], (json{{"name", kFullName}, {"email", kApplicantEmail}}));
    EXPECT_EQ(byStep["Questions"], (json{{"start", kStartDate}}));
    EXPECT_EQ(prepared.submissions.count(posting.application), 0u) << "sent without the user";
  }

  // Every application waits in a tab of the main browser, on its review page.
  const std::vector<Posting> all = postings();
  std::set<std::string> parked;
  for (const auto& tab : workspace()->mainBrowser()->childTabs.get()) {
    const char* address = webkit_web_view_get_uri(tab->webView());
    if (!address || std::string(address).find("/batch/") == std::string::npos) continue;
    const json header = blockOn(tab->callInMainFrame(
        "const h = document.querySelector('[data-automation-id=pageHeader]'); return h ? h.textContent : '';"));
    EXPECT_EQ(header, "Review") << address;
    parked.insert(address);
    // The review page is drawn as its site's variant says: the title's element and Submit's automation id.
    const auto posting = std::find_if(all.begin(), all.end(), [&](const Posting& p) { return p.url() == address; });
    ASSERT_NE(posting, all.end()) << address;
    const json drawn = blockOn(tab->callInMainFrame(
        "const h = document.querySelector('[data-automation-id=pageHeader]'); const s = document.getElementById('flow-submit');"
        " return [h ? h.tagName : '', s ? s.getAttribute('data-automation-id') : ''];"));
    const bool titleInH1 = posting->variant.find("title-h1") != std::string::npos;
    const bool sharedId = posting->variant.find("shared-id") != std::string::npos;
    EXPECT_EQ(drawn, json::array({titleInH1 ? "H1" : "H3", sharedId ? "bottom-navigation-next-button" : "pageFooterSubmitButton"}))
        << address;
  }
  EXPECT_EQ(parked.size(), 9u) << ::testing::PrintToString(parked);

  // ---- The user opens one saved review under "Review" and applies: its site receives it once ----
  const Posting chosen = postings()[4];
  press(buttonTitled("Review"), "Review");
  JobRow* row = nullptr;
  ASSERT_TRUE(runUntil([&] {
    for (auto* candidate : workspace()->sidebar().rows()) {
      if (candidate->job().url == chosen.url()) row = candidate;
    }
    return row != nullptr;
  })) << "no saved review of " << chosen.url() << " under Review";
  row->click();
  ASSERT_TRUE(runUntil([&] {
    const char* address = webkit_web_view_get_uri(shownTab()->webView());
    return address && std::string(address) == chosen.url() && !shownTab()->isLoading.get();
  })) << seen();
  // These sites ask for no résumé, so each application waits for the user to check the one the
  // employer holds: the user reads the site's review page and presses its own Submit.
  ASSERT_TRUE(runUntil([&] {
    return page("const h = document.querySelector('[data-automation-id=pageHeader]'); return h ? h.textContent : '';") ==
               "Review" &&
           !shownTab()->preparation().isPreparingApplication.get();
  })) << seen();
  settle();
  snap("batch-saved-review");
  EXPECT_EQ(received().submissions.count(chosen.application), 0u);
  page("document.getElementById('flow-submit').click(); return true;");
  ASSERT_TRUE(runUntil([&] { return received().submissions.count(chosen.application) == 1; })) << seen();
  ASSERT_TRUE(runUntil([&] {
    return page("const h = document.querySelector('[data-automation-id=confirmationHeader]'); return h ? "
                "h.textContent : '';") == "Application Submitted";
  })) << seen();
  settle();
  snap("batch-one-applied");
  const Received sent = received();
  EXPECT_EQ(sent.submissions, (std::map<std::string, int>{{chosen.application, 1}}));
}

INSTANTIATE_TEST_SUITE_P(Renderings, NineJobBatch, ::testing::ValuesIn(kRenderings),
                         [](const ::testing::TestParamInfo<Renderings>& info) { return std::string(info.param.label); });

}  // namespace nine_job_batch
}  // namespace tavix
