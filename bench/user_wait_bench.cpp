// What a user waits for in the running application, on the demo job (Backend Engineer at
// Fabrikam): the real application against the cloud stand-in, the Corvane stand-in it launches and
// the demo queue's job sites behind the fixture proxy, driven as the end-to-end journey drives it.
// Each wait runs from the click to what the user then sees:
//  - select_ms: a click on the job's queue card until its page is shown in its tab (loaded, titled,
//    the tab and its reload control on screen);
//  - scan_ms: "Scan application fields" until the plan card lists the planned answers;
//  - fill_ms: "Fill fields + attach résumé" until the card says the fill is done, with
//    fill_pause_ms, the application's deliberate pauses (the second after the résumé is attached,
//    and the filler's settle pause after each fill pass), fill_page_pause_ms, the part of the
//    fill script's fixed pauses in the page that its calls wait out (fill_page_delays_ms, the
//    delays it set), and fill_work_ms, the rest;
//  - review_ms: "Review & apply" until the review panel shows its verdict and the Apply button, with
//    review_pause_ms (the settle pause after each of the review's refill passes),
//    review_page_pause_ms and review_work_ms.
// The fill's and the review's waits are split by what spent them (bench/wait_split.h: pauses,
// polls, page-script calls, requests, pool jobs, the main loop's own work; every awaiting line on
// standard error), beside fill_limit_ms and review_limit_ms: the specified pauses, the bare writes
// (the fill script's calls less its pauses in the page) and the page's own answers (the résumé's
// hand-off to the page); fill_ratio is the fill over its limit, fill_beyond_ratio its work beyond
// all pauses over the limit's bare writes and answers (the same for the review).
// One journey per process (a registered application stays registered for the rest of its
// process); run it three times for a median:
//   tools/build --target user_wait_bench && taskset -c 6-7 tools/lib/in-session build/bench/user_wait_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "browser/form/application_form.h"
#include "e2e/e2e_support.h"
#include "wait_split.h"

namespace {

using namespace tavix;
using namespace tavix::e2e;

constexpr const char* kEmail = "user.wait.bench@example.com";
// The pause after a résumé is attached to the page, once in a fill by the user.
constexpr double kAttachedResumePauseMs = 1000;
constexpr const char* kFilled = "Filled approved fields and attached the résumé. Review the application before applying.";

// The pauses the fill and the review make on purpose: the settle pause after each fill pass and
// the second after the résumé is attached.
bool isSpecifiedPause(const wait_ledger::Site& site) {
  return site.function.find("settleAfterFill") != std::string::npos ||
         (site.file == "resume_upload.cpp" && site.function.find("uploadPreparedResume") != std::string::npos);
}

// The page's answer to the résumé's hand-off (the site's own upload handling).
bool isPageAnswer(const wait_ledger::Site& site) {
  return site.kind == wait_ledger::Kind::pageCall && site.function.find("uploadResumeBytes") != std::string::npos;
}

// The fill script's calls.
bool isFillScript(const wait_ledger::Site& site) {
  return site.kind == wait_ledger::Kind::pageCall && site.file == "fill_run.cpp";
}

// The fill script's fixed pauses inside the page (the awaited cursor animation before each control
// or choice: 180, 290 and 110 ms; 80 ms after each plain write or group operation; the date
// typing's keys): the page timers set in the application frame, each kept as the stretch from its
// setting to when it is due (or cleared), by a wrapper of setTimeout that this benchmark installs
// before the fill. Only the part of those stretches that a fill call waits out counts, and
// overlapping ones once (wait_ledger::coveredMilliseconds): a pause set in a call and due after it
// returns, or two pauses running side by side, are not waits of the call. The cursor's 420 ms
// timer that takes its highlight away is awaited by nobody and left out. The demo job's page sets
// no timer of its own. The page keeps its stretches on the epoch's clock (`performance.timeOrigin`
// on), and the fill calls' stretches are taken to the same clock.
constexpr const char* kPageTimers = R"JS(
  if (!window.__benchTimers) {
    const clock = () => performance.timeOrigin + performance.now();
    const timers = { pauses: [], open: new Map(), delays: 0 };
    window.__benchTimers = timers;
    const set = window.setTimeout;
    const clear = window.clearTimeout;
    window.setTimeout = function (handler, delay, ...rest) {
      const ms = Number(delay) || 0;
      const id = set.call(window, handler, delay, ...rest);
      if (ms !== 420 && ms > 0) {
        const now = clock();
        const pause = [now, now + ms];
        timers.delays += ms;
        timers.pauses.push(pause);
        timers.open.set(id, pause);
      }
      return id;
    };
    window.clearTimeout = function (id) {
      const pause = timers.open.get(id);
      if (pause) {
        pause[1] = Math.max(pause[0], Math.min(pause[1], clock()));
        timers.open.delete(id);
      }
      return clear.call(window, id);
    };
  }
  return { count: window.__benchTimers.pauses.length, delays: window.__benchTimers.delays };
)JS";

// The stretches of the page timers set from the `first`th on.
std::string pageTimersFrom(std::size_t first) {
  return "return (window.__benchTimers?.pauses ?? []).slice(" + std::to_string(first) + ");";
}

// The fill calls' stretches among the ledger's waits, on the epoch's clock in milliseconds.
std::vector<wait_ledger::Stretch> fillCallStretches(const std::vector<wait_ledger::Spell>& spells) {
  const auto steadyNow = std::chrono::steady_clock::now();
  const double epochNow =
      std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto epoch = [&](std::chrono::steady_clock::time_point at) {
    return epochNow - std::chrono::duration<double, std::milli>(steadyNow - at).count();
  };
  std::vector<wait_ledger::Stretch> calls;
  for (const auto& spell : spells) {
    if (isFillScript(spell.site)) calls.push_back({epoch(spell.start), epoch(spell.end)});
  }
  return calls;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The journey's application, made outside a test run.
struct Waits : Journey {
  void TestBody() override {}

  // Counts the fill runs of the tab while it lives (each fill pass is one run and one pause).
  struct FillRuns {
    int count = 0;
    sigc::connection connection;
    explicit FillRuns(BrowserModel& tab)
        : connection(tab.form().assistState.willChange().connect([this](const ApplicationForm::AssistState& state) {
            if (state.kind == ApplicationForm::AssistState::Case::filling) ++count;
          })) {}
    ~FillRuns() { connection.disconnect(); }
    FillRuns(const FillRuns&) = delete;
    FillRuns& operator=(const FillRuns&) = delete;
  };

  void run(benchmark::State& state) {
    cloud.configure({{"onboarding_complete", true}, {"demo_applicant", true}});
    cloud.createAccount(kEmail, kPassword);
    launch();
    auto fail = [&](const std::string& step) { state.SkipWithError((step + " did not come: " + seen()).c_str()); };
    if (!runUntil([&] { return buttonTitled("Sign in to Tavix") != nullptr; })) return fail("the sign-in screen");
    find<Gtk::Entry>(window(), "auth.email")->set_text(kEmail);
    find<Gtk::Entry>(window(), "auth.password")->set_text(kPassword);
    buttonTitled("Sign in to Tavix")->clicked();
    waitForDemoQueue();
    if (!card("Backend Engineer")) return fail("the demo queue");

    auto start = std::chrono::steady_clock::now();
    card("Backend Engineer")->click();
    if (!runUntil([&] {
          auto tab = shownTab();
          return tab->applicationPageLoaded && tab->title.get() == "Job Application for Backend Engineer at Fabrikam" &&
                 accessibleNamed(window(), "Select tab: Backend Engineer") && accessibleNamed(window(), "Reload page");
        })) {
      return fail("the job's page");
    }
    const double select = millisecondsSince(start);
    settle();

    auto tab = shownTab();
    auto& inspector = *find(window(), "workspace.detail");
    start = std::chrono::steady_clock::now();
    buttonTitled("Scan application fields")->clicked();
    if (!runUntil([&] {
          return cardNote().warning || (answerEditor(inspector, "Phone") != nullptr && buttonTitled("Scan again"));
        }) ||
        cardNote().warning) {
      return fail("the plan");
    }
    const double scan = millisecondsSince(start);
    settle();

    const double settlePause = static_cast<double>(tab->fill().settlePause.count());
    std::optional<FillRuns> runs(std::in_place, *tab);
    // The page timers set so far and the sum of their delays.
    const auto pageTimers = [&] {
      const nlohmann::json value = blockOn(tab->callInApplicationFrame(kPageTimers));
      return std::pair{value.value("count", std::size_t{0}), value.value("delays", 0.0)};
    };
    // The part of the page timers set since `first` that the fill calls since `firstSpell` waited out.
    const auto pagePauseWaited = [&](std::size_t first, std::size_t firstSpell) {
      const nlohmann::json value = blockOn(tab->callInApplicationFrame(pageTimersFrom(first)));
      std::vector<wait_ledger::Stretch> pauses;
      if (value.is_array()) {
        for (const auto& pause : value) {
          if (pause.is_array() && pause.size() == 2 && pause[0].is_number() && pause[1].is_number()) {
            pauses.push_back({pause[0].get<double>(), pause[1].get<double>()});
          }
        }
      }
      return wait_ledger::coveredMilliseconds(fillCallStretches(wait_ledger::spellsFrom(firstSpell)), pauses);
    };
    auto [timersBefore, delaysBefore] = pageTimers();
    wait_ledger::setEnabled(true);
    auto ledger = wait_ledger::totals();
    auto spellsBefore = wait_ledger::spellCount();
    start = std::chrono::steady_clock::now();
    buttonTitled("Fill fields + attach résumé")->clicked();
    if (!runUntil([&] { return cardNote().text == kFilled || cardNote().warning; }) || cardNote().warning) {
      return fail("the filled form");
    }
    const double fill = millisecondsSince(start);
    const double fillPause = kAttachedResumePauseMs + runs->count * settlePause;
    const bench::WaitSplit fillSplit = bench::WaitSplit::since(ledger, isSpecifiedPause, bench::isBesideTheWork);
    const double fillPagePause = pagePauseWaited(timersBefore, spellsBefore);
    const double fillPageDelays = pageTimers().second - delaysBefore;
    settle();

    runs.emplace(*tab);
    if (!runUntil([&] { return buttonTitled("Review & apply") && buttonTitled("Review & apply")->get_sensitive(); })) {
      return fail("the review button");
    }
    std::tie(timersBefore, delaysBefore) = pageTimers();
    ledger = wait_ledger::totals();
    spellsBefore = wait_ledger::spellCount();
    start = std::chrono::steady_clock::now();
    buttonTitled("Review & apply")->clicked();
    if (!runUntil([&] { return onScreen("Application ready") && buttonTitled("Apply"); })) return fail("the review panel");
    const double review = millisecondsSince(start);
    const double reviewPause = runs->count * settlePause;
    const bench::WaitSplit reviewSplit = bench::WaitSplit::since(ledger, isSpecifiedPause, bench::isBesideTheWork);
    wait_ledger::setEnabled(false);
    const double reviewPagePause = pagePauseWaited(timersBefore, spellsBefore);
    const double reviewPageDelays = pageTimers().second - delaysBefore;
    fillSplit.print("fill", fill);
    std::fprintf(stderr, "  the fill script's pauses in the page: %.0f ms waited out (delays set: %.0f ms)\n",
                 fillPagePause, fillPageDelays);
    reviewSplit.print("review", review);
    std::fprintf(stderr, "  the fill script's pauses in the page: %.0f ms waited out (delays set: %.0f ms)\n",
                 reviewPagePause, reviewPageDelays);

    state.counters["select_ms"] = select;
    state.counters["scan_ms"] = scan;
    // Each wait beside its limit: the specified pauses (the application's and the fill script's in
    // the page), the bare writes (the fill script's calls less their pauses: an upper bound, the
    // script's compile and the call's messaging included) and the page's own answers.
    const auto beside = [&](const std::string& name, double whole, double pause, double pagePause, double pageDelays,
                            const bench::WaitSplit& split) {
      const double pauses = pause + pagePause;
      const double bareWrites = split.of(isFillScript) - pagePause;
      const double limit = pauses + bareWrites + split.of(isPageAnswer);
      state.counters[name + "_ms"] = whole;
      state.counters[name + "_page_pause_ms"] = pagePause;
      state.counters[name + "_page_delays_ms"] = pageDelays;
      state.counters[name + "_bare_writes_ms"] = bareWrites;
      state.counters[name + "_work_ms"] = whole - pauses;
      state.counters[name + "_limit_ms"] = limit;
      state.counters[name + "_ratio"] = whole / limit;
      // The work beyond the pauses over the limit's own work (the bare writes and the answers).
      state.counters[name + "_beyond_ratio"] = (whole - pauses) / (limit - pauses);
      split.report(state, name, whole);
    };
    beside("fill", fill, fillPause, fillPagePause, fillPageDelays, fillSplit);
    beside("review", review, reviewPause, reviewPagePause, reviewPageDelays, reviewSplit);
  }
};

void BM_DemoJobUserWaits(benchmark::State& state) {
  if (std::system(TAVIX_SOURCE_DIR "/standins/corvane-runtime/setup") != 0) {
    state.SkipWithError("the Corvane stand-in could not be set up");
    return;
  }
  for (auto _ : state) {
    Waits waits;
    waits.run(state);
    waits.TearDown();
  }
}
BENCHMARK(BM_DemoJobUserWaits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "user_wait_bench needs a display (run it through tools/lib/in-session)\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
