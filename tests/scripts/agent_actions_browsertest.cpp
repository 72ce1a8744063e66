// The agent's action script, readiness probe and native-continuation helpers on fixture pages:
// what they refuse, with the sentences the user sees, and what they perform.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "scripts/embedded_actions.h"
#include "scripts/embedded_observation.h"
#include "scripts/agent_page_support.h"

namespace tavix::scripts::testing {
namespace {

// Each test opens a fixture page in a browser, runs the observation script to get a snapshot of
// numbered controls, and passes an action naming one of them to the action script. That script
// either refuses with a sentence, performs the action, or hands it back for another step to
// finish. Native continuations on the Workday page take more steps: the action script prepares the
// button, a second script gives a point, the browser clicks there, and flag and progress scripts
// report what happened. Targets belong to the snapshot they came from, so the page is observed
// again after changes that matter. The readiness tests run their probe on its own, without a
// snapshot.
constexpr const char* kObservePage = "jobs.example-careers.test/apply/observe-application.html";
constexpr const char* kReadyPage = "jobs.example-careers.test/apply/ready-loading.html";
// The native continuation tests use this address; the same kind of request on kObservePage is
// refused as unsupported.
constexpr const char* kWorkdayPage =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/upload-existing-attachment.html";

// Matches the label exactly, including a trailing " *", and returns the first match. A missing
// label records a failure without stopping the test, and the empty id it returns lets the caller
// carry on.
std::string indexOf(const json& snapshot, const std::string& label) {
  for (const auto& item : snapshot.at("controls")) {
    if (item.at("label") == label) return item.at("id").get<std::string>();
  }
  ADD_FAILURE() << "no control " << label;
  return "";
}

// Keeps a page together with its latest snapshot, so every action built here carries that
// snapshot's id. The snapshot does not follow the page: call observe() again to get targets for a
// page that has changed.
class AgentPage {
 public:
  // The scan runs before the observation so that the observed controls can carry the field_id the
  // tests compare approvals against.
  explicit AgentPage(const char* url) {
    page_.open(url);
    page_.scan();
    observe();
  }
  void observe() { snapshot_ = page_.run(embeddedBrowserObservationScript()); }
  ScriptPage& page() { return page_; }
  const json& snapshot() const { return snapshot_; }
  std::string id(const std::string& label) const { return indexOf(snapshot_, label); }
  // Uses the control's id as its index in the controls array, so the two must agree. std::stoi
  // throws when the label was not found and the id is empty. The returned reference points into
  // the stored snapshot, so a later observe() leaves it dangling.
  const json& control(const std::string& label) const { return snapshot_.at("controls").at(std::stoi(id(label))); }

  // The defaults describe an ordinary action in the top page with nothing approved. Bound form
  // input is always on, which is why an approved input is handed back instead of being typed.
  json arguments(json action, json approved = json::array(), bool inFrame = false, bool native = false) const {
    return {{"action", std::move(action)}, {"snapshotID", snapshot_.at("id")}, {"approved", std::move(approved)},
            {"inFrame", inFrame}, {"nativeNavigation", native}, {"boundFormInput", true}};
  }
  std::string refusal(json action, json approved = json::array(), bool inFrame = false, bool native = false) {
    // The namespace must be written out because this member function hides the free function of
    // the same name.
    return testing::refusal(page_, embeddedBrowserActionScript(), arguments(std::move(action), std::move(approved), inFrame, native));
  }
  json act(json action, json approved = json::array(), bool inFrame = false, bool native = false) {
    return page_.run(embeddedBrowserActionScript(), arguments(std::move(action), std::move(approved), inFrame, native));
  }

 private:
  ScriptPage page_;
  json snapshot_;
};

TEST(AgentActions, RefusesWhatTheAgentWasNotShown) {
  AgentPage agent(kObservePage);
  const std::string first = agent.id("First name *");
  const json firstField = agent.control("First name *").at("field_id");
  // An approval ties a value to a label and to one field's id; the cases below break the value or
  // the id one at a time.
  const json approvedFirst = json::array({{{"label", "First name *"}, {"value", "Ada"}, {"field_id", firstField}}});
  const std::string relocate = agent.id("Open to relocation");
  const std::string addLink = agent.id("Add another link");

  struct Case {
    const char* name;
    json action;
    json approved;
    bool inFrame;
    const char* message;
  };
  // Coordinates are whole numbers up to 1000 inclusive: 1001 is an invalid target, while 1000
  // passes the range check and fails only because another element lies at that point. The approved
  // value must match exactly, so " Ada" is refused when "Ada" is approved. A blank value is
  // refused even when the approvals list it.
  const Case cases[] = {
      {"non-numeric target", {{"kind", "click"}, {"target", "abc"}}, json::array(), false, "That control is no longer safe to operate."},
      {"target beyond the list", {{"kind", "click"}, {"target", "999"}}, json::array(), false, "That control is no longer safe to operate."},
      {"final control", {{"kind", "click"}, {"target", agent.id("Submit application")}}, json::array(), false,
       "That control is no longer safe to operate."},
      {"consent box", {{"kind", "click"}, {"target", agent.id("I agree to the privacy notice")}}, json::array(), false,
       "That control is no longer safe to operate."},
      {"x above the grid", {{"kind", "click"}, {"target", addLink}, {"x", 1001}, {"y", 10}}, json::array(), false, "Invalid screenshot target."},
      {"fractional x", {{"kind", "click"}, {"target", addLink}, {"x", 12.5}, {"y", 10}}, json::array(), false, "Invalid screenshot target."},
      {"x without y", {{"kind", "click"}, {"target", addLink}, {"x", 500}}, json::array(), false, "Invalid screenshot target."},
      {"point inside a frame", {{"kind", "click"}, {"target", addLink}, {"x", 500}, {"y", 500}}, json::array(), true, "Invalid screenshot target."},
      {"edge point on another element", {{"kind", "click"}, {"target", addLink}, {"x", 1000}, {"y", 0}}, json::array(), false,
       "The screenshot coordinate does not match the chosen control."},
      {"unapproved value", {{"kind", "input"}, {"target", first}, {"value", "Grace"}}, approvedFirst, false,
       "Only approved Context values may be entered."},
      {"value with a leading space", {{"kind", "input"}, {"target", first}, {"value", " Ada"}}, approvedFirst, false,
       "Only approved Context values may be entered."},
      {"blank value", {{"kind", "input"}, {"target", first}, {"value", "  "}}, json::array({{{"label", "First name *"}, {"value", "  "}, {"field_id", firstField}}}),
       false, "Only approved Context values may be entered."},
      {"approved for another field", {{"kind", "input"}, {"target", first}, {"value", "Ada"}},
       json::array({{{"label", "First name *"}, {"value", "Ada"}, {"field_id", "other-field"}}}), false,
       "Only approved Context values may be entered."},
      {"checkbox click", {{"kind", "click"}, {"target", relocate}}, json::array(), false,
       "Use the approved field or full-question group selection tool for this choice."},
      {"unknown kind", {{"kind", "query_catalog"}, {"target", addLink}}, json::array(), false, "Unsupported browser action."},
      {"native continuation off Workday", {{"kind", "click"}, {"target", addLink}}, json::array(), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table has no column for the native flag, so this row is picked by its name and its
    // expected message stands here. Renaming the row would send it down the ordinary path.
    if (std::string(c.name) == "native continuation off Workday") {
      EXPECT_EQ(agent.refusal(c.action, c.approved, c.inFrame, true), "Not a supported native continuation control.");
      continue;
    }
    EXPECT_EQ(agent.refusal(c.action, c.approved, c.inFrame), c.message);
  }
  // Checks that none of the refused actions had an effect before the refusal. The fallback to 0
  // covers a counter the page has not set.
  EXPECT_EQ(agent.page().run("return [window.addLinkClicks, window.submitClicks || 0, document.getElementById('relocate').checked];"),
            json::array({0, 0, false}));
}

TEST(AgentActions, PerformsWhatItAllows) {
  AgentPage agent(kObservePage);
  const json firstField = agent.control("First name *").at("field_id");
  const json approved = json::array({{{"label", "First name *"}, {"value", "Ada"}, {"field_id", firstField}}});
  // An approved input goes back to the plan filler; the page's value is not touched here.
  EXPECT_EQ(agent.act({{"kind", "input"}, {"target", agent.id("First name *")}, {"value", "Ada"}}, approved),
            json({{"boundFormInput", true}, {"fieldID", firstField}, {"label", "First name *"}}));

  // A reference into the agent's snapshot; it stays valid because this test does not observe
  // again.
  const json& button = agent.control("Add another link");
  // Sends back the coordinates from the observation itself, so the point and the chosen control
  // agree, as the action script requires.
  EXPECT_EQ(agent.act({{"kind", "click"}, {"target", button.at("id")}, {"x", button.at("x")}, {"y", button.at("y")}}), true);
  EXPECT_EQ(agent.act({{"kind", "wait"}}), true);
  EXPECT_EQ(agent.page().run("return window.addLinkClicks;"), 1);

  // Scroll: the open dialog scrolls, not the window; without a dialog the window scrolls by 0.65 of its height.
  agent.page().run("document.querySelector('.cookie').remove();");
  // With no direction given, the scroll goes down: the dialog's scrollTop must end above 0.
  EXPECT_EQ(agent.act({{"kind", "scroll"}}), true);
  EXPECT_EQ(agent.page().run("return [document.getElementById('apply-dialog').scrollTop > 0, window.scrollY];"),
            json::array({true, 0}));
  // Without its role the element no longer counts as a dialog, so the next scroll must fall
  // through to the window.
  agent.page().run("document.getElementById('apply-dialog').removeAttribute('role');");
  EXPECT_EQ(agent.act({{"kind", "scroll"}, {"direction", "down"}}), true);
  // Rounding the difference allows for sub-pixel scroll positions. In a window 800 pixels high the
  // expected offset is 520.
  EXPECT_EQ(agent.page().run("return Math.round(window.scrollY - 0.65 * innerHeight);"), 0);
  EXPECT_EQ(agent.act({{"kind", "scroll"}, {"direction", "up"}}), true);
  // The upward step is as long as the downward one, so the window comes back to the top.
  EXPECT_EQ(agent.page().run("return window.scrollY;"), 0);

  // A hash change is a page change.
  agent.page().run("location.hash = '#step-2';");
  // Even "done", which operates no control, is refused once the address differs from the one in
  // the snapshot.
  EXPECT_EQ(agent.refusal({{"kind", "done"}}), "The page changed; observe it again.");
}

TEST(AgentActions, ScannedFieldMustStayTheSame) {
  AgentPage agent(kObservePage);
  const std::string email = agent.id("Email");
  const json emailField = agent.control("Email").at("field_id");
  // Stops the test here if the field has no id, since the approval below would then not name a
  // real field.
  ASSERT_TRUE(emailField.is_string());
  // Removes only the marker attribute; the element, its label and its place on the page stay as
  // they were observed.
  agent.page().run("const e = document.getElementById('email'); e.removeAttribute('data-vorn-apply-field');");
  // The value is approved for this very field, so the refusal can come only from the changed
  // marker and not from the approval check.
  EXPECT_EQ(agent.refusal({{"kind", "input"}, {"target", email}, {"value", "ada@example.org"}},
                          json::array({{{"label", "Email"}, {"value", "ada@example.org"}, {"field_id", emailField}}})),
            "The scanned field changed; observe it again.");
}

// A continuation drawn under a transparent layer of its own (Workday's "click_filter") is pressed
// as a person presses it: the button takes its key, and the pointer's point is the layer, which
// takes the click. A notice laid over it covers it.
TEST(AgentActions, WorkdayContinuationUnderItsOwnLayer) {
  ScriptPage page;
  page.open(kWorkdayPage);
  // The new span takes the button's place first, and then the button moves into it. The span is
  // positioned, so the layer's zero offsets stretch it over exactly the button's area.
  page.run("const b = document.querySelector('[data-automation-id=bottom-navigation-next-button]');"
           "const slot = document.createElement('span'); slot.style.cssText = 'position:relative;display:inline-block';"
           "b.replaceWith(slot); slot.append(b);"
           "slot.insertAdjacentHTML('beforeend', `<div data-automation-id=click_filter "
           "style='position:absolute;left:0;top:0;right:0;bottom:0'></div>`);");
  // Observed after the layer is added, so the snapshot describes the page the action will meet.
  const json snapshot = page.run(embeddedBrowserObservationScript());
  const std::string save = indexOf(snapshot, "Save and Continue");
  const json args = {{"action", {{"kind", "click"}, {"target", save}}}, {"snapshotID", snapshot.at("id")},
                     {"approved", json::array()}, {"inFrame", false}, {"nativeNavigation", true}, {"boundFormInput", true}};
  // For a native continuation the script does not click. It returns an object saying that the
  // button is ready and focused, and the click itself comes from the browser further down.
  const json ready = page.run(embeddedBrowserActionScript(), args);
  EXPECT_EQ(ready.at("nativeReady"), true) << ready.dump();
  EXPECT_EQ(ready.at("focused"), true);
  // The page is opened without a scheme, but the point script compares full addresses, so the
  // scheme is added here.
  const std::string url = std::string("http://") + kWorkdayPage;
  const json point = page.run(nativeNavigationPointScript(), {{"snapshotURL", url}});
  // Without a point the script returns null, and reading x and y from it would throw; the
  // assertion ends the test first and prints the result.
  ASSERT_TRUE(point.is_object()) << point.dump();
  // The click goes through the browser because events dispatched by page script have isTrusted set
  // to false, and the flag checked below must be true.
  page.browser().clickAt({point.at("x").get<double>(), point.at("y").get<double>()});
  // The page may handle the click a little after clickAt returns, so the flags are polled; the
  // default of false covers a result without that key.
  page.browser().waitUntil([&] { return page.run(nativeNavigationFlagsScript()).value("clicked", false); });
  EXPECT_EQ(page.run(nativeNavigationFlagsScript()).at("clickTrusted"), true);

  // A cookie notice over the same button covers it: the action is refused, saying so.
  page.run("const b = document.querySelector('[data-automation-id=click_filter]').getBoundingClientRect();"
           "document.body.insertAdjacentHTML('beforeend', `<div id=cookies style='position:fixed;z-index:9;"
           "left:${b.left - 40}px;top:${b.top - 20}px;width:${b.width + 80}px;height:${b.height + 40}px;background:#fff'>"
           "We use cookies</div>`);");
  // The notice changed the page, so the targets and the snapshot id are taken afresh.
  const json again = page.run(embeddedBrowserObservationScript());
  const json covered = {{"action", {{"kind", "click"}, {"target", indexOf(again, "Save and Continue")}}},
                        {"snapshotID", again.at("id")}, {"approved", json::array()}, {"inFrame", false},
                        {"nativeNavigation", true}, {"boundFormInput", true}};
  // The notice reaches 40 pixels past the layer on the left and right and 20 above and below, so
  // no part of the button stays exposed. The button's own layer is still there, which shows that
  // the script tells the two kinds of cover apart.
  EXPECT_EQ(testing::refusal(page, embeddedBrowserActionScript(), covered),
            "The continuation button is covered by something else on the page.");
}

TEST(AgentActions, WorkdayNativeContinuation) {
  ScriptPage page;
  page.open(kWorkdayPage);
  const json snapshot = page.run(embeddedBrowserObservationScript());
  const std::string save = indexOf(snapshot, "Save and Continue");
  const json args = {{"action", {{"kind", "click"}, {"target", save}}}, {"snapshotID", snapshot.at("id")},
                     {"approved", json::array()}, {"inFrame", false}, {"nativeNavigation", true}, {"boundFormInput", true}};
  const json ready = page.run(embeddedBrowserActionScript(), args);
  EXPECT_EQ(ready.at("nativeReady"), true) << ready.dump();
  EXPECT_EQ(ready.at("focused"), true);
  // The step name is recorded before the click, because the progress script later needs it as
  // priorStep.
  EXPECT_EQ(ready.at("step"), "My Experience");
  // All four flags are false after preparation: focusing the button has neither clicked it nor
  // sent it a key.
  EXPECT_EQ(page.run(nativeNavigationFlagsScript()),
            json({{"clicked", false}, {"clickTrusted", false}, {"key", false}, {"keyTrusted", false}}));

  const std::string url = std::string("http://") + kWorkdayPage;
  // A toast over the button's centre: no point until it goes.
  page.run("const b = document.querySelector('[data-automation-id=bottom-navigation-next-button]').getBoundingClientRect();"
           "document.body.insertAdjacentHTML('beforeend', `<div id=toast role=status style='position:fixed;z-index:9;"
           "left:${b.left}px;top:${b.top}px;width:${b.width}px;height:${b.height}px;background:#333'>Saved</div>`);");
  // The toast has the button's exact size and position. Null means "no point now", so a caller can
  // ask again, as the next lines do once the toast is gone.
  EXPECT_EQ(page.run(nativeNavigationPointScript(), {{"snapshotURL", url}}), nullptr);
  page.run("document.getElementById('toast').remove();");
  const json point = page.run(nativeNavigationPointScript(), {{"snapshotURL", url}});
  ASSERT_TRUE(point.is_object()) << point.dump();
  page.browser().clickAt({point.at("x").get<double>(), point.at("y").get<double>()});
  // Waits for the click to register before the flags are read, or the checks below could run too
  // early.
  page.browser().waitUntil([&] { return page.run(nativeNavigationFlagsScript()).value("clicked", false); });
  const json flags = page.run(nativeNavigationFlagsScript());
  EXPECT_EQ(flags.at("clicked"), true);
  EXPECT_EQ(flags.at("clickTrusted"), true);
  // Once clicked, no second point is offered; another address never gets one.
  EXPECT_EQ(page.run(nativeNavigationPointScript(), {{"snapshotURL", url}}), nullptr);
  EXPECT_EQ(page.run(nativeNavigationPointScript(), {{"snapshotURL", url + "#x"}}), nullptr);

  // Step progress: the heading moved on while the address stayed.
  page.run("document.querySelector('h3').textContent = 'Application Questions';");
  // The address is the same as before, so only the heading's change from "My Experience" to
  // "Application Questions" can count as progress.
  const json progress = page.run(workdayStepProgressScript(), {{"priorStep", "My Experience"}, {"priorURL", url}});
  EXPECT_EQ(progress, json({{"advanced", true}, {"busy", false}, {"validation", false}}));
  page.run("document.querySelector('h3').remove();"
           "document.querySelector('[data-automation-id=bottom-navigation-next-button]').setAttribute('aria-disabled', 'true');"
           "document.body.insertAdjacentHTML('beforeend', '<div role=alert>Error: This field is required</div>');");
  // With the heading gone no current step can be read, and that must not pass for an advance. The
  // disabled button is reported as busy and the alert as a validation message.
  EXPECT_EQ(page.run(workdayStepProgressScript(), {{"priorStep", "My Experience"}, {"priorURL", url}}),
            json({{"advanced", false}, {"busy", true}, {"validation", true}}));

  // A step shown only by the progress bar's current step, without a step heading: still the step,
  // so a continuation that leaves it there has not advanced.
  page.run("document.querySelector('[role=alert]').remove();"
           "document.querySelector('[data-automation-id=bottom-navigation-next-button]').removeAttribute('aria-disabled');"
           "document.body.insertAdjacentHTML('afterbegin', '<ol data-automation-id=progressBar>"
           "<li aria-current=step>My Information</li><li>Review</li></ol>');");
  // The page stays the same for both rows and only the prior step differs: "My Information" equals
  // the current step, so nothing advanced, while "My Experience" differs from it, so the page
  // moved on.
  const std::pair<const char*, bool> priors[] = {{"My Information", false}, {"My Experience", true}};
  for (const auto& [prior, advanced] : priors) {
    EXPECT_EQ(page.run(workdayStepProgressScript(), {{"priorStep", prior}, {"priorURL", url}}),
              json({{"advanced", advanced}, {"busy", false}, {"validation", false}}))
        << prior;
  }
}

TEST(AgentActions, ReadinessWaitEndsWhenThePageSettles) {
  ScriptPage page;
  page.open(kReadyPage);
  // Taken while the page is still loading, and kept to show later that the signature changes once
  // it settles.
  const json loading = page.run(embeddedActionReadinessScript());
  EXPECT_EQ(loading.at("ready"), false);

  page.run("window.settleAfter(800);");
  json last;
  // Each probe is stored in last, so the result that ended the wait is still there for the
  // comparisons below. The ten seconds bound the wait if the page never settles.
  const bool settled = page.browser().waitUntil([&] {
    last = page.run(embeddedActionReadinessScript());
    return last.at("ready") == true;
  }, std::chrono::seconds(10));
  // The signature checks below mean something only for a settled page, so a timeout ends the test.
  ASSERT_TRUE(settled);
  EXPECT_NE(last.at("signature"), loading.at("signature"));

  // Typing changes the signature; a password's value never enters it.
  page.run("document.getElementById('pw').value = 'hunter2-secret';");
  const json withPassword = page.run(embeddedActionReadinessScript());
  // An equal signature shows that the password field's value has no influence at all, not even in
  // a disguised form; the search on the next line also rules out the plain text.
  EXPECT_EQ(withPassword.at("signature"), last.at("signature"));
  EXPECT_EQ(withPassword.at("signature").get<std::string>().find("hunter2"), std::string::npos);
  page.run("document.getElementById('phone').value = '512';");
  // Comparing with last is still right here, because the password left the signature unchanged;
  // the phone number is the only new influence.
  EXPECT_NE(page.run(embeddedActionReadinessScript()).at("signature"), last.at("signature"));
}

// A step drawn after its address changed, behind a loading indicator: the page is not ready while the
// indicator says it is loading and nothing can be used; an indicator beside usable controls, or one
// that counts steps, does not hold the page.
TEST(AgentActions, ReadinessWaitsForAStepStillDrawingBehindItsLoadingIndicator) {
  struct Case {
    const char* name;
    const char* body;
    bool ready;
  };
  // The first three bodies hold an indicator that says it is loading and nothing to use, so they
  // are not ready. The fourth has the same kind of indicator next to an input and a button, which
  // is enough. The last has no controls either, but its indicator carries a value and a step
  // count, so it does not mean loading.
  const Case cases[] = {
      {"a loading circle named by its label",
       R"(<div role="progressbar" aria-label="Loading"><div style="width:40px;height:40px"></div></div>)", false},
      {"a loading circle with its words", R"(<div role="progressbar"><div></div><div>Loading...</div></div>)", false},
      {"a status saying it loads", R"(<div role="status">Loading your application</div>)", false},
      {"a loading circle beside the step's controls",
       R"(<div role="progressbar" aria-label="Loading" style="height:40px"></div><label for="a">City</label><input id="a"><button>Next</button>)",
       true},
      {"a progress bar counting the steps",
       R"(<div role="progressbar" aria-valuenow="2" aria-label="Step 2 of 4" style="height:8px"></div><p>Contact</p>)", true},
  };
  ScriptPage page;
  page.open(kReadyPage);
  for (const Case& c : cases) {
    // Dumping the body as JSON gives a quoted and escaped string that is also a valid JavaScript
    // literal, so the quotes in the markup cannot end it early. Replacing the whole body clears
    // the previous case without loading the page again.
    page.run(std::string("document.body.innerHTML = ") + nlohmann::json(c.body).dump() + ";");
    EXPECT_EQ(page.run(embeddedActionReadinessScript()).at("ready"), c.ready) << c.name;
  }
}

}  // namespace
}  // namespace tavix::scripts::testing
