// The guided tour's rules without a display: which event moves which step, the pinned job, the
// step texts, and where the overlay puts its hole and its card.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/tour/portal_tour_progress.h"
#include "ui/tour/portal_tour_rules.h"
#include "ui/tour/portal_tour_step.h"

namespace tavix {
namespace {

using Event = PortalTourProgress::Event;
using Step = PortalTourStep;

// The two addresses differ only in their last character. The tour compares job addresses as whole
// strings, so these are two separate jobs to it.
const std::string kJobA = "https://boards.example.com/acme/jobs/1";
const std::string kJobB = "https://boards.example.com/acme/jobs/2";

// The state a tour is in before the event under test. The tables fill it by position, so the order
// active, step, pinned must stay; a row that leaves out the last field starts with nothing pinned.
struct Start {
  bool active = true;
  Step step = Step::search;
  std::optional<std::string> pinned;
};

// A running (or stopped) tour at `start`.
void arrange(PortalTourProgress& progress, const Start& start) {
  // Starting comes first because it puts the step back to search and clears the pinned job, so it
  // would wipe out whatever was arranged before it.
  progress.start();
  if (start.pinned) {
    // The job is pinned through the tour's own event. A selection pins nothing at search or
    // filter, so the step has to be `matches` when the event is recorded.
    progress.step = Step::matches;
    progress.record(Event::selected, start.pinned);
  }
  // Recording the selection has moved the step on to prepare, so the wanted step is written only
  // now. Writing the step directly leaves the pinned job alone: {fill, kJobA} ends at fill with
  // kJobA pinned.
  progress.step = start.step;
  // Stopping comes last, since a stopped tour ignores events and could not take the pinned job. It
  // keeps both the step and the job arranged above.
  if (!start.active) progress.stop();
}

// Each row records one event on a new tour and checks both step and pinned job, so it also proves
// what must stay unchanged. An event that names no job counts for the pinned one, while an event
// that names a job is refused when another or none is pinned. A selection is the exception: from
// prepare onwards a different job replaces the pinned one and leads back to prepare, as with kJobB
// at fill, whereas kJobA again leaves fill as it is.
TEST(PortalTourProgress, EventsMoveOnlyTheStepThatAwaitsThemForThePinnedJob) {
  struct Case {
    const char* label;
    Start start;
    Event event;
    std::optional<std::string> url;
    Step step;                          // afterwards
    std::optional<std::string> pinned;  // afterwards
  };
  const Case cases[] = {
      {"inactive: ignored", {false, Step::search}, Event::searched, std::nullopt, Step::search, std::nullopt},
      {"inactive: a selection pins nothing", {false, Step::matches}, Event::selected, kJobA, Step::matches, std::nullopt},
      {"searched at search", {true, Step::search}, Event::searched, std::nullopt, Step::filter, std::nullopt},
      {"searched again at filter", {true, Step::filter}, Event::searched, std::nullopt, Step::filter, std::nullopt},
      {"filtered at filter", {true, Step::filter}, Event::filtered, std::nullopt, Step::matches, std::nullopt},
      {"selected at search", {true, Step::search}, Event::selected, kJobA, Step::search, std::nullopt},
      {"selected at filter", {true, Step::filter}, Event::selected, kJobA, Step::filter, std::nullopt},
      {"selected without a job", {true, Step::matches}, Event::selected, std::nullopt, Step::matches, std::nullopt},
      {"selected at matches pins it", {true, Step::matches}, Event::selected, kJobA, Step::prepare, kJobA},
      {"another job at fill: back to prepare for it", {true, Step::fill, kJobA}, Event::selected, kJobB, Step::prepare,
       kJobB},
      {"the pinned job again at fill", {true, Step::fill, kJobA}, Event::selected, kJobA, Step::fill, kJobA},
      {"another job at complete", {true, Step::complete, kJobA}, Event::selected, kJobB, Step::prepare, kJobB},
      {"tailored for another job", {true, Step::prepare, kJobA}, Event::tailored, kJobB, Step::prepare, kJobA},
      {"tailored for the pinned job", {true, Step::prepare, kJobA}, Event::tailored, kJobA, Step::context, kJobA},
      {"tailored without a job", {true, Step::prepare, kJobA}, Event::tailored, std::nullopt, Step::context, kJobA},
      {"tailored with a job, none pinned", {true, Step::prepare}, Event::tailored, kJobA, Step::prepare, std::nullopt},
      {"a trailing slash is another job", {true, Step::prepare, kJobA}, Event::tailored, kJobA + "/", Step::prepare,
       kJobA},
      {"context saved", {true, Step::context, kJobA}, Event::contextSaved, std::nullopt, Step::employer, kJobA},
      {"form opened", {true, Step::employer, kJobA}, Event::formOpened, std::nullopt, Step::scan, kJobA},
      {"scanned", {true, Step::scan, kJobA}, Event::scanned, kJobA, Step::fill, kJobA},
      {"filled", {true, Step::fill, kJobA}, Event::filled, kJobA, Step::review, kJobA},
      {"filled at scan: not this step's", {true, Step::scan, kJobA}, Event::filled, kJobA, Step::scan, kJobA},
      {"applied for the pinned job", {true, Step::review, kJobA}, Event::applied, kJobA, Step::complete, kJobA},
      {"applied at complete", {true, Step::complete, kJobA}, Event::applied, kJobA, Step::complete, kJobA},
      {"scanned at complete", {true, Step::complete, kJobA}, Event::scanned, std::nullopt, Step::complete, kJobA},
      {"no event moves back", {true, Step::fill, kJobA}, Event::searched, std::nullopt, Step::fill, kJobA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new tour per row keeps the pinned job of one row from reaching the next.
    PortalTourProgress progress;
    arrange(progress, c.start);
    // These two checks prove that `arrange` reached the intended start. They are assertions
    // because the results below would mean nothing from another start; a failure ends the whole
    // test, not just the row.
    ASSERT_EQ(progress.step.get(), c.start.step);
    ASSERT_EQ(progress.pinnedJobURL(), c.start.pinned);
    progress.record(c.event, c.url);
    EXPECT_EQ(progress.step.get(), c.step);
    EXPECT_EQ(progress.pinnedJobURL(), c.pinned);
  }
}

// Skipping moves a running tour one step on without the event that step waits for, for example
// from fill to review. It does not move past review, so complete is reached from there by the
// applied event and not by a skip.
TEST(PortalTourProgress, SkipStartAndStop) {
  struct Case {
    const char* label;
    Start start;
    Step afterSkip;
  };
  const Case cases[] = {
      {"search", {true, Step::search}, Step::filter},
      {"matches", {true, Step::matches}, Step::prepare},
      {"fill", {true, Step::fill, kJobA}, Step::review},
      {"review stays", {true, Step::review, kJobA}, Step::review},
      {"complete stays", {true, Step::complete, kJobA}, Step::complete},
      {"inactive", {false, Step::scan, kJobA}, Step::scan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PortalTourProgress progress;
    arrange(progress, c.start);
    progress.skipStep();
    EXPECT_EQ(progress.step.get(), c.afterSkip);
    EXPECT_EQ(progress.pinnedJobURL(), c.start.pinned) << "skipping keeps the pinned job";
  }

  // Skipped past `matches`, nothing is pinned: a tailored résumé of any job is ignored until a job is selected.
  PortalTourProgress progress;
  progress.start();
  // The step is written without a selection, so the skip below arrives at prepare with no pinned
  // job, which the table's `matches` row also allows.
  progress.step = Step::matches;
  progress.skipStep();
  // The event names a job but there is no pinned job to equal it, so the step is still prepare.
  progress.record(Event::tailored, kJobA);
  EXPECT_EQ(progress.step.get(), Step::prepare);
  // Selecting at prepare pins kJobA and stays at prepare. The same tailored event that was ignored
  // above now matches and moves on to context.
  progress.record(Event::selected, kJobA);
  progress.record(Event::tailored, kJobA);
  EXPECT_EQ(progress.step.get(), Step::context);

  // A new start over a running tour at scan: back to search, nothing pinned. Stopping keeps both.
  progress.step = Step::scan;
  progress.stop();
  EXPECT_FALSE(progress.isActive());
  EXPECT_EQ(progress.step.get(), Step::scan);
  EXPECT_EQ(progress.pinnedJobURL(), kJobA);
  progress.start();
  // The step is moved away from search again so that the second start has something to reset. That
  // start happens while the tour is active, which shows that the reset does not depend on a stop
  // before it.
  progress.step = Step::scan;
  progress.start();
  EXPECT_TRUE(progress.isActive());
  EXPECT_EQ(progress.step.get(), Step::search);
  EXPECT_EQ(progress.pinnedJobURL(), std::nullopt);
}

// A step's raw value is its index in the list, 0 to 9. The values just outside, -1 and 10, give no
// step.
TEST(PortalTourStep, TenStepsWithTheirTextsAndSymbols) {
  EXPECT_EQ(kPortalTourSteps.size(), 10u);
  EXPECT_EQ(portalTourStep(-1), std::nullopt);
  EXPECT_EQ(portalTourStep(10), std::nullopt);
  std::set<std::string_view> titles;
  for (std::size_t raw = 0; raw < kPortalTourSteps.size(); ++raw) {
    const Step step = kPortalTourSteps[raw];
    // Checked in both directions: step to number and number to step. Reordering the list without
    // renumbering the steps fails here.
    EXPECT_EQ(rawValue(step), static_cast<int>(raw));
    EXPECT_EQ(portalTourStep(static_cast<int>(raw)), step);
    EXPECT_FALSE(portalTourDetail(step).empty());
    // The set drops repeated titles, so its size reaches 10 only if no two steps share one.
    titles.insert(portalTourTitle(step));
  }
  EXPECT_EQ(titles.size(), 10u) << "every step has a title of its own";
  EXPECT_EQ(portalTourTitle(Step::search), "Start searching for U.S. jobs");
  EXPECT_EQ(portalTourTitle(Step::complete), "Your application is recorded");
  EXPECT_EQ(portalTourSymbol(Step::scan), "viewfinder");
  // Typographic apostrophes and the accented letter, as the user reads them.
  EXPECT_NE(portalTourDetail(Step::matches).find("we\u2019ll"), std::string_view::npos);
  // The escapes stand for é as a single code point. A text that spells it as e with a combining
  // accent would not be found.
  EXPECT_NE(portalTourDetail(Step::prepare).find("r\u00e9sum\u00e9"), std::string_view::npos);
}

// The header counts from 1 while raw values count from 0, so scan with raw value 6 reads "STEP 7
// OF 10". In these rows Back is off only at the first step and Skip is hidden only at the last.
// The primary button is enabled at employer and complete; elsewhere it only says that the tour is
// waiting.
TEST(PortalTourCard, TextsAndButtonsOfEachStep) {
  struct Case {
    Step step;
    std::string header;
    std::string primary;
    bool primaryEnabled, backEnabled, skipShown;
  };
  const Case cases[] = {
      {Step::search, "STEP 1 OF 10", "Waiting for your action", false, false, true},
      {Step::filter, "STEP 2 OF 10", "Waiting for your action", false, true, true},
      {Step::employer, "STEP 6 OF 10", "Form is open", true, true, true},
      {Step::scan, "STEP 7 OF 10", "Waiting for your action", false, true, true},
      {Step::review, "STEP 9 OF 10", "Waiting for your action", false, true, true},
      {Step::complete, "STEP 10 OF 10", "Finish guide", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(tourStepHeader(c.step), c.header);
    EXPECT_EQ(tourPrimaryLabel(c.step), c.primary);
    EXPECT_EQ(tourPrimaryEnabled(c.step), c.primaryEnabled);
    EXPECT_EQ(tourBackEnabled(c.step), c.backEnabled);
    EXPECT_EQ(tourShowsSkipStep(c.step), c.skipShown);
  }
  // The identifier is upper-cased and the step is appended as its raw value, hence 6 here and not
  // the 7 of the header.
  EXPECT_EQ(tourTipID("0f8a2c1e-5b7d-4e3f-9a10-2b3c4d5e6f70", Step::scan),
            "portal-tour-0F8A2C1E-5B7D-4E3F-9A10-2B3C4D5E6F70-6");
}

// The hole is the control grown by 5 on every side and cut at the window's edges: {16, 300, 270,
// 120} becomes {11, 295, 280, 130}. The card's centre lies 24 + 185 beyond the hole's side, here
// 291 + 209 = 500, level with the hole's middle, 295 + 65 = 360. If less than 20 of the control's
// height remains visible, the step's fallback area is used instead.
TEST(PortalTourPlacement, HoleAndCardFollowTheMarkedControl) {
  constexpr double W = 1440, H = 900;
  const TourRect searchCard{16, 300, 270, 120};
  const TourRect browser{300, 0, 800, 900};
  const TourRect resumeCard{1120, 200, 300, 160};
  const TourRect scanButton{1120, 520, 300, 44};
  struct Case {
    const char* label;
    Step step;
    TourAnchors anchors;
    TourRect hole;
    // The centre of the card, not its corner. Across the window it is kept 205 from either edge,
    // and its lowest position is the height less 225: for a window 900 high, a hole centred at
    // 882.5 still gives 675.
    double cardX, cardY;
    // The defaults let a row leave out the window size. Only the narrow window gives its own, 300
    // by 400: the left bound of 205 lies beyond the right bound of 95 there, and the expected
    // centre is 95.
    double width = W, height = H;
  };
  const Case cases[] = {
      {"left-half control: card on its right", Step::search, {{Step::search, searchCard}}, {11, 295, 280, 130},
       291 + 24 + 185, 360},
      {"right-half control: card on its left", Step::scan, {{Step::scan, scanButton}}, {1115, 515, 310, 54},
       1115 - 24 - 185, 542},
      {"no anchor, early step: top of the sidebar", Step::filter, {}, {24, 24, 260, 80}, 24 + 260 + 24 + 185, 225},
      {"no anchor from prepare: the right-hand panel", Step::context, {}, {W - 340, 100, 320, H - 120},
       W - 340 - 24 - 185, 100 + (H - 120) / 2},
      {"scan without its button: the résumé card", Step::scan, {{Step::prepare, resumeCard}}, {1115, 195, 310, 170},
       1115 - 24 - 185, 280},
      {"review: the browser column, card at the left edge", Step::review,
       {{Step::employer, browser}, {Step::prepare, resumeCard}}, {295, 0, 810, 900}, 205, 450},
      {"complete: the résumé card, card at the left edge", Step::complete,
       {{Step::employer, browser}, {Step::prepare, resumeCard}}, {1115, 195, 310, 170}, 205, 280},
      {"complete without the résumé card: the right-hand panel", Step::complete, {}, {W - 340, 100, 320, H - 120}, 205,
       490},
      {"scrolled out of the window", Step::scan, {{Step::scan, {1120, 1200, 300, 44}}}, {W - 340, 100, 320, H - 120},
       W - 340 - 24 - 185, 490},
      {"clipped to less than 20 high", Step::scan, {{Step::scan, {1120, 890, 300, 44}}}, {W - 340, 100, 320, H - 120},
       W - 340 - 24 - 185, 490},
      {"clipped but 20 high or more stays", Step::scan, {{Step::scan, {1120, 870, 300, 44}}}, {1115, 865, 310, 35},
       1115 - 24 - 185, H - 225},
      {"card kept 205 from the right edge", Step::search, {{Step::search, {100, 300, 1200, 100}}},
       {95, 295, 1210, 110}, W - 205, 350},
      {"card kept 205 from the left edge", Step::fill, {{Step::fill, {300, 400, 900, 40}}}, {295, 395, 910, 50}, 205,
       420},
      {"narrow window: the right bound wins", Step::search, {{Step::search, {10, 10, 100, 300}}}, {5, 5, 110, 310},
       300 - 185 - 20, 400 - 225, 300, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TourPlacement placement = placeTour(c.step, c.width, c.height, c.anchors);
    // The whole rectangle is compared, so a hole with the right position but an uncut width or
    // height fails too.
    EXPECT_EQ(placement.target, c.hole);
    EXPECT_DOUBLE_EQ(placement.cardCentreX, c.cardX);
    EXPECT_DOUBLE_EQ(placement.cardCentreY, c.cardY);
  }
}

}  // namespace
}  // namespace tavix
