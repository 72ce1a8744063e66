// What a user waits for in the running application, on the demo job (Backend Engineer at
// Fabrikam): the real application against the cloud stand-in, the Corvane stand-in it launches and
// the demo queue's job sites behind the fixture proxy, driven as the end-to-end journey drives it.
// Each wait runs from the click to what the user then sees:
//  - select_ms: a click on the job's queue card until its page is shown in its tab (loaded, titled,
//    the tab and its reload control on screen);
//  - scan_ms: "Scan application fields" until the plan card lists the planned answers;
//  - fill_ms: "Fill fields + attach résumé" until the card says the fill is done, with
//    fill_pause_ms, its deliberate pauses (the second after the résumé is attached, and the
//    filler's settle pause after each fill pass), and fill_work_ms, the rest;
//  - review_ms: "Review & apply" until the review panel shows its verdict and the Apply button, with
//    review_pause_ms (the settle pause after each of the review's refill passes) and review_work_ms.
// One journey per process (a registered application stays registered for the rest of its
// process); run it three times for a median:
//   tools/build --target user_wait_bench && taskset -c 6-7 tools/lib/in-session build/bench/user_wait_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "browser/form/application_form.h"
#include "e2e/e2e_support.h"

namespace {

using namespace tavix;
using namespace tavix::e2e;

constexpr const char* kEmail = "user.wait.bench@example.com";
// The pause after a résumé is attached to the page, once in a fill by the user.
constexpr double kAttachedResumePauseMs = 1000;
constexpr const char* kFilled = "Filled approved fields and attached the résumé. Review the application before applying.";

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
    start = std::chrono::steady_clock::now();
    buttonTitled("Fill fields + attach résumé")->clicked();
    if (!runUntil([&] { return cardNote().text == kFilled || cardNote().warning; }) || cardNote().warning) {
      return fail("the filled form");
    }
    const double fill = millisecondsSince(start);
    const double fillPause = kAttachedResumePauseMs + runs->count * settlePause;
    settle();

    runs.emplace(*tab);
    if (!runUntil([&] { return buttonTitled("Review & apply") && buttonTitled("Review & apply")->get_sensitive(); })) {
      return fail("the review button");
    }
    start = std::chrono::steady_clock::now();
    buttonTitled("Review & apply")->clicked();
    if (!runUntil([&] { return onScreen("Application ready") && buttonTitled("Apply"); })) return fail("the review panel");
    const double review = millisecondsSince(start);
    const double reviewPause = runs->count * settlePause;

    state.counters["select_ms"] = select;
    state.counters["scan_ms"] = scan;
    state.counters["fill_ms"] = fill;
    state.counters["fill_pause_ms"] = fillPause;
    state.counters["fill_work_ms"] = fill - fillPause;
    state.counters["review_ms"] = review;
    state.counters["review_pause_ms"] = reviewPause;
    state.counters["review_work_ms"] = review - reviewPause;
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
