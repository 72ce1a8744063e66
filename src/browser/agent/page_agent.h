// PageAgent: the agent's page layer: observation, screenshots, readiness waits and the agent's actions.
// A component of the tab (browser_component.h). It keeps no state of its own: what it observes and
// acts on is the core's page and the form's plan.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "browser/browser_component.h"
#include "model/wire_agent.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "sites/action_waits.h"
#include "sites/page_state_rules.h"

namespace tavix {

class PageAgent : public BrowserComponent {
 public:
  PageAgent(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}

  // Observation and readiness (agent_observation.cpp); the embedded form scan (agent_form_scan.cpp).
  Task<bool> scanEmbeddedForm(std::chrono::milliseconds timeout, bool discoverOptions,
                              std::function<void()> check);
  Task<EmbeddedBrowserSnapshot> embeddedObservation();
  Task<EmbeddedBrowserSnapshot> initialApplicationObservation(std::chrono::milliseconds timeout,
                                                              std::function<void()> check);
  // The posting's description as the main frame's page shows it, around the heading that names
  // `title` (see posting_description.js); "" when the page shows none.
  Task<std::string> postingDescription(std::string title);
  // JPEG bytes of the visible page, 1,400 px wide, quality 75.
  Task<std::string> embeddedScreenshot();
  Task<EmbeddedActionReadiness> embeddedActionReadiness();
  // The page's answer to an action, read against its readiness `before` the action by the rule of
  // `PageChangeWait` (`advancing`: the action asked for the next step); `left` once `isCurrent` says
  // the run no longer owns the tab.
  Task<PageChange> waitForPageChange(std::optional<EmbeddedActionReadiness> before, bool advancing,
                                     std::function<bool()> isCurrent);
  // The wait for a page whose form is only its embedded frames while they draw the step, read in
  // every frame below the main one by the rule of `FramedStepWait`: true once a frame shows its
  // controls and came to rest, false at the deadline or once `isCurrent` says the run no longer owns
  // the tab.
  Task<bool> waitForFramedStep(std::function<bool()> isCurrent);
  // Actions (agent_actions.cpp) and the Workday experience step (agent_workday.cpp).
  Task<void> executeEmbeddedAction(EmbeddedBrowserAction action, EmbeddedBrowserSnapshot snapshot);
  Task<std::optional<WorkdayStepInspection>> inspectWorkdayExperienceStep(bool expand);

 private:
  Task<void> completeBoundFormInput(const json::Json& result, const EmbeddedBrowserAction& action,
                                    const std::string& revision);
  Task<void> completeNativeContinuation(const json::Json& result, const EmbeddedBrowserSnapshot& snapshot);
  Task<void> runCatalogRoute(const EmbeddedBrowserAction& action, const EmbeddedBrowserSnapshot& snapshot,
                             const std::string& revision);
};

}  // namespace tavix
