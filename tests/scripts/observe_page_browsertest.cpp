// The agent's page observation on fixture pages: the application dialog as root, control records
// with labels, values, options, points and scan identities, missing answers, re-rendered fields,
// posting pages and block reasons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripts/embedded_observation.h"
#include "scripts/agent_page_support.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kObservePage = "jobs.example-careers.test/apply/observe-application.html";
constexpr const char* kPosting = "jobs.example-careers.test/jobs/posting-data-platform-engineer.html";

const json* control(const json& snapshot, const std::string& label) {
  for (const auto& item : snapshot.at("controls")) {
    if (item.at("label") == label) return &item;
  }
  return nullptr;
}

TEST(ObservePage, SnapshotOfTheApplicationDialog) {
  ScriptPage page;
  page.open(kObservePage);
  page.scan();
  const json snapshot = page.run(embeddedBrowserObservationScript());

  // The cookie banner is another dialog: only the application dialog is observed.
  EXPECT_EQ(control(snapshot, "Accept all"), nullptr);
  const json* first = control(snapshot, "First name *");
  ASSERT_NE(first, nullptr) << snapshot.at("controls").dump(1);
  EXPECT_TRUE(first->at("field_id").is_string());
  EXPECT_EQ(first->at("value"), "Ada");
  EXPECT_EQ(first->at("type"), "text");
  EXPECT_EQ(first->at("final"), false);
  EXPECT_EQ(first->at("forbidden"), false);
  EXPECT_TRUE(first->at("x").is_number_integer() && first->at("y").is_number_integer());
  EXPECT_GE(first->at("x").get<int>(), 0);
  EXPECT_LE(first->at("x").get<int>(), 1000);
  EXPECT_TRUE(first->at("generation").is_number_integer());

  const json* submit = control(snapshot, "Submit application");
  ASSERT_NE(submit, nullptr);
  EXPECT_EQ(submit->at("final"), true);
  EXPECT_EQ(submit->at("forbidden"), true);
  EXPECT_EQ(control(snapshot, "I agree to the privacy notice")->at("forbidden"), true);
  EXPECT_EQ(control(snapshot, "Open to relocation")->at("checked"), false);
  EXPECT_EQ(control(snapshot, "Where are you based?")->at("options"),
            json::array({"Select…", "Austin, TX", "Remote (US)"}));
  // Scrolled out of the dialog's view: chosen by id only, no screenshot point.
  const json* notes = control(snapshot, "Anything else?");
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->at("x").is_null() && notes->at("y").is_null());

  EXPECT_TRUE(contains(snapshot.at("missing"), "Email")) << snapshot.at("missing").dump();
  EXPECT_FALSE(contains(snapshot.at("missing"), "First name *"));
  EXPECT_EQ(snapshot.at("hasForm"), true);
  EXPECT_EQ(snapshot.at("final"), true);
  EXPECT_EQ(snapshot.at("blocked"), "");
  EXPECT_EQ(snapshot.at("approved"), json::array());
  EXPECT_EQ(snapshot.at("frame"), false);
  EXPECT_EQ(snapshot.at("nativeReady"), false);
  EXPECT_EQ(snapshot.at("fieldLabels").at(first->at("field_id").get<std::string>()), "First name *");
  EXPECT_NE(snapshot.at("text").get<std::string>().find("Apply to Example Widgets"), std::string::npos);

  // The element list stays in the page under the snapshot's identifier.
  EXPECT_EQ(page.run("const o = window.__tavixEmbeddedObservation;"
                     "return [o.id, o.url, o.elements.length, o.labels.length, o.fieldIDs.length];"),
            json::array({snapshot.at("id"), std::string("http://") + kObservePage, snapshot.at("controls").size(),
                         snapshot.at("controls").size(), snapshot.at("controls").size()}));
}

TEST(ObservePage, ReRenderedFieldIsStaleAndUnbound) {
  ScriptPage page;
  page.open(kObservePage);
  page.scan();
  const json before = page.run(embeddedBrowserObservationScript());
  const json emailID = control(before, "Email")->at("field_id");
  ASSERT_TRUE(emailID.is_string());

  page.run("window.rerenderEmail();");
  const json after = page.run(embeddedBrowserObservationScript());
  EXPECT_TRUE(control(after, "Email")->at("field_id").is_null());
  EXPECT_TRUE(contains(after.at("staleFieldIDs"), emailID.get<std::string>())) << after.at("staleFieldIDs").dump();
  EXPECT_TRUE(contains(after.at("unboundRequiredLabels"), "Email")) << after.at("unboundRequiredLabels").dump();
}

TEST(ObservePage, BlockReasonsLaterTestWins) {
  struct Case {
    const char* html;
    const char* blocked;
  };
  const Case cases[] = {
      {"<label for=pw>Password</label><input id=pw type=password>", "Sign in on this application page, then retry."},
      {"<label for=pw>Password</label><input id=pw type=password><h2>Thank you for applying</h2>",
       "This page reports an existing submission. Check it before preparing again."},
      {"<p>Please verify you are human.</p>", "Complete the verification challenge, then retry."},
  };
  ScriptPage page;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    page.open(kObservePage);
    page.run("document.getElementById('application').insertAdjacentHTML('afterbegin', html);", {{"html", c.html}});
    EXPECT_EQ(page.run(embeddedBrowserObservationScript()).at("blocked"), c.blocked);
  }
}

TEST(ObservePage, PostingPageOffersOnlyItsEntry) {
  ScriptPage page;
  page.open(kPosting);
  const json snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_EQ(snapshot.at("hasForm"), false);
  EXPECT_EQ(snapshot.at("final"), false);
  EXPECT_EQ(snapshot.at("missing"), json::array());
  bool sawEntry = false;
  for (const auto& item : snapshot.at("controls")) {
    SCOPED_TRACE(item.dump());
    if (item.at("label") == "Apply now") {
      sawEntry = true;
      EXPECT_EQ(item.at("forbidden"), false);
    } else {
      EXPECT_EQ(item.at("forbidden"), true);  // job alerts and the search form are no application
    }
  }
  EXPECT_TRUE(sawEntry);
}

TEST(ObservePage, CapsTheControlListButNotTheMissingAnswers) {
  ScriptPage page;
  page.open(kObservePage);
  page.run("const form = document.getElementById('application');"
           "for (let i = 0; i < 260; i += 1) form.insertAdjacentHTML('afterbegin', `<button type=button>Option ${i}</button>`);"
           "form.insertAdjacentHTML('beforeend', '<label for=late>Late question</label><input id=late required>');");
  const json snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_EQ(snapshot.at("controls").size(), 250u);
  EXPECT_TRUE(contains(snapshot.at("missing"), "Late question"));
}

// Tests that a Workday search field whose choices became tokens (the input emptied) holds them as
// its value: it is not missing, and its control record shows them, so that no answer already
// entered is entered again.
TEST(ObservePage, WorkdayTokenIsTheSearchFieldsValue) {
  ScriptPage page;
  page.open("acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/fill-skills.html");
  page.run("document.getElementById('skills-input').required = true;");
  json snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_TRUE(contains(snapshot.at("missing"), "Type to Add Skills"));
  ASSERT_NE(control(snapshot, "Type to Add Skills"), nullptr) << snapshot.at("controls").dump(1);
  EXPECT_EQ(control(snapshot, "Type to Add Skills")->at("value"), "");
  page.run("window.addToken('Python'); window.addToken('Go');");
  snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_FALSE(contains(snapshot.at("missing"), "Type to Add Skills"));
  EXPECT_EQ(control(snapshot, "Type to Add Skills")->at("value"), "Python; Go");
}

TEST(ObservePage, EmployerListingOffersOnlyItsOwnApplyLink) {
  ScriptPage page;
  page.open("www.northwind-careers.test/careers/listing/platform-engineer/4411/");
  const json snapshot = page.run(embeddedBrowserObservationScript());
  EXPECT_EQ(snapshot.at("hasForm"), false);
  std::vector<std::string> allowed;
  for (const auto& item : snapshot.at("controls")) {
    if (item.at("forbidden") == false) allowed.push_back(item.at("label").get<std::string>() + " " + item.at("id").get<std::string>());
  }
  // The marketing form, the header's general apply link and the second link are all off limits.
  ASSERT_EQ(allowed.size(), 1u) << snapshot.at("controls").dump(1);
  EXPECT_EQ(allowed[0].rfind("Apply now", 0), 0u);
  EXPECT_EQ(page.run("return window.__tavixEmbeddedObservation.elements[Number(id)].getAttribute('href');",
                     {{"id", allowed[0].substr(allowed[0].rfind(' ') + 1)}}),
            "/careers/apply/platform-engineer/4411");
}

}  // namespace
}  // namespace tavix::scripts::testing
