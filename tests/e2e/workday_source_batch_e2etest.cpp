// A new user's batch over a Workday tenant behind its account wall and one application of another
// site. The tenant's first step asks "How Did You Hear About Us?" in a prompt whose rows "Company
// Website" and "Job Board" each open a second list; the site takes only a row of the second level,
// and only from a person's click. The end-of-batch popup offers what the site can take, the user
// chooses a job board's row, and the continued run puts that row on the site: the tenant's own
// record holds it on its saved "My Information" step, no popup asks the question again, the site
// refused nothing a script did on the prompt, and nothing is sent.
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>

#include <map>

#include "e2e/e2e_onboarding.h"
#include "ui/theme/searchable_option_picker.h"

namespace tavix {
namespace workday_source_batch {

using namespace e2e;
using json = nlohmann::json;

constexpr const char* kPosting = "https://tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-20001/";
constexpr const char* kTenant = "tavix-test.wd5.myworkdayjobs.com";
constexpr const char* kOtherPosting = "http://careers.example-widgets.test/batch/apply.html";
constexpr const char* kAccountEmail = "rosa.delgado@example.net";
constexpr const char* kApplicantEmail = "rosa.delgado@example.net";
constexpr const char* kWorkdayPassword = "Tidal-Harbor-58!";
constexpr const char* kSource = "How Did You Hear About Us?*";
constexpr const char* kChosenSource = "Job Board > Indeed";

struct WorkdaySourceBatch : NewAccountJourney {
  void SetUp() override {
    std::ofstream(home.path() / "Rosa-Delgado.pdf", std::ios::binary) << textPdf({"Rosa Delgado", "Release engineer"});
    launch();
  }

  // The applicant's answer to a question of the popup: written, or the option chosen from a list.
  static std::string answerTo(const std::string& question) {
    const std::pair<const char*, const char*> answers[] = {
        {"Hear About", kChosenSource}, {"Country", "United States of America"}, {"City", "Dayton"},
        {"Phone", "937-555-0162"},     {"start date", "2027-03-01"},          {"Given Name", "Rosa"},
        {"Family Name", "Delgado"},    {"relocate", "No"},                    {"Job Title", "Release Engineer"},
        {"Company", "Lakeshore Freight"}, {"Month", "04"},                    {"Year", "2022"},
        {"School", "Ohio State University"}, {"Degree", "Bachelor's Degree"}, {"sponsorship", "No"}};
    for (const auto& [words, answer] : answers) {
      if (question.find(words) != std::string::npos) return answer;
    }
    // A row's control is asked with its entry ("Work experience 1: job title"): matched in any case.
    const auto lower = [](std::string text) {
      std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
      return text;
    };
    if (question.starts_with("Work experience ") || question.starts_with("Education ")) {
      for (const auto& [words, answer] : answers) {
        if (lower(question).find(lower(words)) != std::string::npos) return answer;
      }
    }
    return "Yes";
  }

  // What one popup asked: each question's text and the options it offered (none for a written one).
  using Asked = std::map<std::string, std::vector<std::string>>;
  static Asked answerPopup(Gtk::Widget& popup) {
    Asked asked;
    for (auto& [text, offered] : answerQuestionsPopup(popup, [](const std::string& text, const auto&) { return answerTo(text); })) {
      asked[text] = std::move(offered);
    }
    return asked;
  }

  // The account's Gmail connected with employer e-mail verification on, as the Inbox tab's switch
  // leaves it.
  void connectGmail() {
    const test::HttpReply signedIn =
        cloud.call("POST", "v1/auth/sign-in", {{"email", kAccountEmail}, {"password", kPassword}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.dump();
    std::filesystem::create_directories(home.path() / "corvane" / "standin");
    std::ofstream(home.path() / "corvane" / "standin" / "gmail.json")
        << json{{"account:" + signedIn.body.at("user").at("id").get<std::string>(),
                 {{"connected", true}, {"verification", true}}}}
               .dump();
  }
};

TEST_F(WorkdaySourceBatch, ThePopupOffersTheSecondLevelAndTheChosenRowLandsOnTheTenant) {
  ASSERT_NO_FATAL_FAILURE(createAndOnboard({kAccountEmail, "Rosa Delgado", kApplicantEmail,
                                            (home.path() / "Rosa-Delgado.pdf").string(), kWorkdayPassword,
                                            /*acceptTerms=*/true}));
  ASSERT_NO_FATAL_FAILURE(waitForOwnEmptyQueue("Rosa Delgado"));
  ASSERT_NO_FATAL_FAILURE(connectGmail());
  press(find<Gtk::Button>(window(), "sidebar.addJob"), "Add a job URL");
  auto& presented = workspace()->presentations();
  ASSERT_TRUE(runUntil([&] { return presented.addJobWindow() && shown(*presented.addJobWindow()); }));
  presented.addJobSheet()->urlField().get_buffer()->set_text(std::string(kPosting) + "\n" + kOtherPosting + "\n");
  settle();
  press(find<Gtk::Button>(*presented.addJobWindow(), "addJob.submit"), "Add to Auto Apply queue");
  AutoApplyQueue* queue = &workspace()->generalQueue();
  ASSERT_TRUE(runUntil([&] { return queue->queuedJobs().get().size() == 2; })) << toast();

  press(find<Gtk::Button>(window(), "autoApplyStart"), "Auto Apply");
  std::vector<Asked> popups;
  while (true) {
    Gtk::Widget* popup = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
          answerWorkdayAccount(kWorkdayPassword);
          return (popup = questionsPopup()) != nullptr || !queue->isActive() || ::testing::Test::HasFatalFailure();
        },
        300s))
        << queue->message().get();
    if (!popup) break;
    settle();
    popups.push_back(answerPopup(*popup));
    settle();
    ASSERT_TRUE(find<Gtk::Button>(*popup, "autoApply.submit")->get_sensitive()) << ::testing::PrintToString(popups.back());
    press(find<Gtk::Button>(*popup, "autoApply.submit"), "Continue");
    ASSERT_TRUE(runUntil([&] { return questionsPopup() != popup; })) << queue->message().get();
  }
  std::string reasons;
  for (const auto& outcome : queue->outcomes().get()) reasons += "\n  " + outcome.label + ": " + outcome.reason;
  const json record = sites.record(kTenant);

  // The source is asked once, with the rows the site takes: each category's rows by their path.
  std::vector<std::vector<std::string>> offered;
  for (const Asked& asked : popups) {
    if (const auto source = asked.find(kSource); source != asked.end()) offered.push_back(source->second);
  }
  ASSERT_EQ(offered.size(), 1u) << ::testing::PrintToString(popups) << reasons << record.dump(1);
  EXPECT_EQ(offered.front(), (std::vector<std::string>{"Company Website > Careers Site", "Company Website > Employee Blog",
                                                       "Employee Referral", "Job Board > Dice", "Job Board > Glassdoor",
                                                       "Job Board > Indeed", "LinkedIn", "Recruiter"}));

  // The tenant saved "My Information" with the chosen row; nothing was sent.
  json information;
  for (const auto& step : record.value("steps", json::array())) {
    if (step.value("step", "") == "My Information") information = step.at("values");
  }
  ASSERT_FALSE(information.is_null()) << record.dump(1) << reasons;
  EXPECT_EQ(information.value("source", ""), kChosenSource) << record.dump(1);
  EXPECT_EQ(information.value("legalNameSection_firstName", ""), "Rosa");
  EXPECT_TRUE(record.value("submissions", json::array()).empty()) << record.dump(1);
  // The prompt was opened and chosen from with a person's input only: the site refused no script's
  // click or key on it.
  for (const auto& refusal : record.value("refusals", json::array())) {
    EXPECT_NE(refusal.value("field", ""), "source") << refusal.dump();
  }
  snap("workday-source-batch");
}

}  // namespace workday_source_batch
}  // namespace tavix
