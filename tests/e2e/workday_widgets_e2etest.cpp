// A Workday application in the running app: the demo account adds a Workday posting by its link,
// scans its "My Experience" step and fills it. The step's widgets keep their own model and ignore
// what page scripts write (date spin-buttons, a role description that takes only trusted typing,
// the Field of Study prompt with its late catalog, the Skills prompt, "How did you hear about
// us?"), so each answer is read back from that model: only real key presses and clicks reach it.
#include <gmock/gmock.h>

#include "browser/form/application_form.h"
#include "e2e/e2e_support.h"

namespace tavix {
namespace {

using namespace e2e;
using e2e::json;

constexpr const char* kWorkdayEmail = "avery.quinn@example.com";
constexpr const char* kWorkdayFilled =
    "Filled approved fields and attached the résumé. Review the application before applying.";

struct WorkdayApplication : Journey {
  void SetUp() override {
    cloud.configure({{"onboarding_complete", true}, {"demo_applicant", true}});
    cloud.createAccount(kWorkdayEmail, kPassword);
    launch();
  }

  // The step's widgets as the page's own model holds them.
  json widgets() {
    return page("return window.widgetModel();");
  }
};

TEST_F(WorkdayApplication, AddScanAndFillEveryNativeWidget) {
  ASSERT_NO_FATAL_FAILURE(signIn(kWorkdayEmail));
  ASSERT_NO_FATAL_FAILURE(waitForDemoQueue());

  // ---- Add the posting by its link: it is listed, selected and opened in the main browser ----
  ASSERT_NO_FATAL_FAILURE(addJobByLink(kWorkdayPosting));
  // Nothing is on the widgets yet.
  EXPECT_EQ(widgets().at("fieldOfStudy"), json::array());
  auto tab = shownTab();
  auto& inspector = *find(window(), "workspace.detail");

  // ---- Scan: the plan answers every widget from the demo résumé and the applicant's answers ----
  press(buttonTitled("Scan application fields"), "Scan application fields");
  ASSERT_TRUE(runUntil([&] {
    return cardNote().warning || (answerEditor(inspector, "Field of Study") && buttonTitled("Scan again"));
  })) << seen();
  for (const char* question : {"Role Description", "Field of Study", "Type to Add Skills"}) {
    EXPECT_NE(answerEditor(inspector, question), nullptr) << question << " is not planned; " << seen();
  }
  snap("workday-planned");

  // ---- Fill: every planned widget is written through native input and read back from its model ----
  press(buttonTitled("Fill fields + attach résumé"), "Fill fields + attach résumé");
  ASSERT_TRUE(runUntil([&] { return cardNote().text == kWorkdayFilled || cardNote().warning; })) << seen();
  EXPECT_EQ(cardNote().text, kWorkdayFilled) << seen();
  EXPECT_EQ(tab->fill().fieldFillCounts.failed, 0);
  EXPECT_EQ(tab->fill().fieldFillCounts.filled, tab->fill().fieldFillCounts.attempted);
  EXPECT_GE(tab->fill().fieldFillCounts.filled, 6);
  EXPECT_THAT(page("return document.querySelector('#resume-input').files[0]?.name || '';").get<std::string>(),
              ::testing::EndsWith(".pdf"));
  EXPECT_EQ(widgets(), json({{"month", "03"},
                             {"year", "2021"},
                             {"description", "Order routing services in C++ and Python."},
                             {"fieldOfStudy", {"Computer and Information Science"}},
                             {"skills", {"Amazon Web Services (AWS)", "Go (Programming Language)",
                                         "Python (Programming Language)"}},
                             {"source", {"Acme Careers"}},
                             {"submits", 0}}))
      << seen();
  snap("workday-filled");
}

}  // namespace
}  // namespace tavix
