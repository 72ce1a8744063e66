// A new user's batch over a Phenom careers application and one of another site. The Phenom
// application asks on "Application Questions" for the work authorisation (a radio group whose
// required mark sits in its legend) and the salary, which no Context answers, and on "Voluntary
// Information" for the veteran status, the applicant's own to answer on the site. Every required
// question the batch parks reaches the end-of-batch popup once, the answers land in the site's own
// record, and nothing is sent.
#include <gmock/gmock.h>

#include <map>

#include "e2e/e2e_onboarding.h"
#include "ui/theme/searchable_option_picker.h"

namespace tavix {
namespace phenom_batch {

using namespace e2e;
using json = nlohmann::json;

constexpr const char* kPosting = "http://careers.tavix-test-phenom.test/global/en/job/PH-7001/";
constexpr const char* kHost = "careers.tavix-test-phenom.test";
constexpr const char* kSalary = "$95,000";
constexpr const char* kVeteran = "I choose not to self-identify";
// A second application of the batch, whose one question no Context answers.
constexpr const char* kOtherPosting = "http://careers.example-widgets.test/batch/apply.html";
constexpr const char* kStartDate = "2027-02-01";

struct PhenomBatch : NewAccountJourney {
  void SetUp() override {
    std::ofstream(home.path() / "Dana-Whitfield.pdf", std::ios::binary) << textPdf({"Dana Whitfield", "Account manager"});
    launch();
  }

  // The applicant's written answer to a question of the popup.
  static std::string writtenAnswer(const std::string& question) {
    const std::pair<const char*, const char*> answers[] = {
        {"salary", kSalary}, {"City", "Columbus"}, {"Phone", "614-555-0134"}, {"start date", kStartDate}};
    for (const auto& [words, answer] : answers) {
      if (question.find(words) != std::string::npos) return answer;
    }
    return "";
  }

  // Answers every question of the popup on screen and returns their texts: the salary written, the
  // veteran status (or else "Yes") chosen from a list.
  static std::vector<std::string> answerPopup(Gtk::Widget& popup) {
    std::vector<std::string> asked;
    const auto answer = [](const std::string& text, const std::vector<std::string>& options) {
      if (options.empty()) return writtenAnswer(text);
      return std::string(std::ranges::count(options, std::string(kVeteran)) ? kVeteran : "Yes");
    };
    for (const auto& [text, offered] : answerQuestionsPopup(popup, answer)) asked.push_back(text);
    return asked;
  }
};

TEST_F(PhenomBatch, EveryRequiredQuestionOfTheBatchReachesThePopupOnceAndLandsOnTheSite) {
  ASSERT_NO_FATAL_FAILURE(createAndOnboard({"dana.batch@example.org", "Dana Whitfield", "dana.whitfield@example.net",
                                            (home.path() / "Dana-Whitfield.pdf").string()}));
  ASSERT_NO_FATAL_FAILURE(waitForOwnEmptyQueue("Dana Whitfield"));
  press(find<Gtk::Button>(window(), "sidebar.addJob"), "Add a job URL");
  auto& presented = workspace()->presentations();
  ASSERT_TRUE(runUntil([&] { return presented.addJobWindow() && shown(*presented.addJobWindow()); }));
  presented.addJobSheet()->urlField().get_buffer()->set_text(std::string(kPosting) + "\n" + kOtherPosting + "\n");
  settle();
  press(find<Gtk::Button>(*presented.addJobWindow(), "addJob.submit"), "Add to Auto Apply queue");
  AutoApplyQueue* queue = &workspace()->generalQueue();
  ASSERT_TRUE(runUntil([&] { return queue->queuedJobs().get().size() == 2; })) << toast();

  press(find<Gtk::Button>(window(), "autoApplyStart"), "Auto Apply");
  std::map<std::string, int> asked;
  while (true) {
    Gtk::Widget* popup = nullptr;
    ASSERT_TRUE(runUntil([&] { return (popup = questionsPopup()) != nullptr || !queue->isActive(); }, 300s))
        << queue->message().get();
    if (!popup) break;
    settle();
    for (const std::string& question : answerPopup(*popup)) ++asked[question];
    settle();
    press(find<Gtk::Button>(*popup, "autoApply.submit"), "Continue");
    ASSERT_TRUE(runUntil([&] { return questionsPopup() != popup; })) << queue->message().get();
  }
  std::string reasons;
  for (const auto& outcome : queue->outcomes().get()) reasons += "\n  " + outcome.label + ": " + outcome.reason;
  constexpr const char* kAuthorized = "Are you legally authorized to work in the United States?*";
  EXPECT_EQ(asked[kAuthorized], 1) << ::testing::PrintToString(asked) << reasons;
  EXPECT_EQ(asked["What are your salary expectations?*"], 1) << ::testing::PrintToString(asked) << reasons;
  for (const auto& [question, times] : asked) EXPECT_LE(times, 1) << question << " was asked again";
  // The veteran status is the applicant's to answer on the site: the job names it.
  EXPECT_THAT(reasons, ::testing::HasSubstr("Veteran Status"));

  // The answers landed on the site's step; nothing was sent.
  const json record = sites.record(kHost);
  std::map<std::string, json> byStep;
  for (const auto& step : record.value("steps", json::array())) byStep[step.at("step")] = step.at("values");
  ASSERT_TRUE(byStep.contains("Application Questions")) << record.dump(1);
  EXPECT_EQ(byStep["Application Questions"].value("authorized", ""), "Yes") << record.dump(1);
  EXPECT_EQ(byStep["Application Questions"].value("salary", ""), kSalary) << record.dump(1);
  EXPECT_TRUE(record.value("submissions", json::array()).empty()) << record.dump(1);

  // Each queued job's card shows how its run ended, in the words of the job's state.
  const auto outcomes = queue->outcomes().get();
  ASSERT_EQ(outcomes.size(), 2u) << reasons;
  const auto cardFacts = [&](const std::string& jobID) -> std::optional<std::string> {
    for (auto* row : workspace()->sidebar().rows()) {
      if (row->job().id == jobID) return labelText(*row, "job.facts");
    }
    return std::nullopt;
  };
  for (const auto& outcome : outcomes) {
    SCOPED_TRACE(outcome.label);
    const std::string expected = outcome.readyForReview ? "ready to apply" : "needs human";
    EXPECT_TRUE(runUntil([&] { return cardFacts(outcome.id).value_or("").rfind(expected, 0) == 0; }))
        << cardFacts(outcome.id).value_or("no card") << " (" << outcome.reason << ")";
  }
  // The batch's cards in view for the picture: the sidebar's list scrolled to the first of them
  // (again while a redraw of the list puts it back). A list that needs no scrolling shows it as it is.
  const auto firstOfBatch = [&]() -> std::pair<Gtk::ScrolledWindow*, int> {
    for (auto* row : workspace()->sidebar().rows()) {
      if (row->job().id != outcomes.front().id) continue;
      Gtk::Widget* up = row->get_parent();
      while (up && !dynamic_cast<Gtk::ScrolledWindow*>(up)) up = up->get_parent();
      auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
      int x = 0;
      int y = 0;
      if (!scroller || !scroller->get_child() || !row->translate_coordinates(*scroller->get_child(), 0, 0, x, y)) {
        break;
      }
      return {scroller, y};
    }
    return {nullptr, 0};
  };
  EXPECT_TRUE(runUntil([&] {
    auto [scroller, y] = firstOfBatch();
    if (!scroller) return false;
    auto adjustment = scroller->get_vadjustment();
    adjustment->set_value(std::min<double>(y, adjustment->get_upper() - adjustment->get_page_size()));
    settle();
    std::tie(scroller, y) = firstOfBatch();
    if (!scroller) return false;
    adjustment = scroller->get_vadjustment();
    return y >= adjustment->get_value() && y < adjustment->get_value() + adjustment->get_page_size();
  })) << "the batch's first card is not in view";
  snap("batch-cards-show-outcomes");
}

}  // namespace phenom_batch
}  // namespace tavix
