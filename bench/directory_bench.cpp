// The company directory's filter change at 10,000 companies. Goal: at most 10 ms per change on one
// core, from the new search text or scope to the table showing the rows in view.
//
// `filter/…` is the filter alone (scope and search text over the whole directory); `page/…` is the
// page's whole change under Xvfb: the model refilters, the page renders its toolbar, status and
// the table's rows in view.
//
// Run on one core, median of 20: taskset -c 2 xvfb-run -a build/bench/directory_bench
#include <benchmark/benchmark.h>

#include <gtkmm.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/settings/user_defaults.h"
#include "service/desktop_service.h"
#include "ui/directory/company_directory_page.h"
#include "ui/directory/company_directory_rules.h"
#include "ui/theme/app_theme.h"

namespace {

using tavix::CompanyDirectoryItem;
using tavix::CompanyScope;

constexpr std::size_t kCompanyCount = 10000;

std::vector<CompanyDirectoryItem> makeDirectory() {
  std::mt19937 random(23);
  const char* const words[] = {"North", "Blue", "Quantum", "Harbor", "Summit", "Cedar", "Nova", "Atlas", "Pixel"};
  const char* const kinds[] = {"Labs", "Systems", "Health", "Robotics", "Analytics", "Bank", "Energy"};
  const char* const industries[] = {"Fintech", "Healthcare", "Developer Tools", "Retail", "Logistics", "AI"};
  const char* const systems[] = {"Greenhouse", "Lever", "Workday", "Ashby", "SmartRecruiters"};
  const char* const tags[] = {"us-h1b-sponsor", "yc", "fortune500", "bigtech", "mag7"};
  std::vector<CompanyDirectoryItem> list;
  list.reserve(kCompanyCount);
  for (std::size_t i = 0; i < kCompanyCount; ++i) {
    CompanyDirectoryItem item;
    item.slug = "company-" + std::to_string(i);
    item.name = std::string(words[random() % 9]) + " " + kinds[random() % 7] + " " + std::to_string(i);
    item.rank = static_cast<std::int64_t>(i + 1);
    item.tagline = "Builds " + std::string(industries[random() % 6]) + " software for teams";
    item.industries = {industries[random() % 6], industries[random() % 6]};
    if (random() % 2) item.collections.push_back(tags[random() % 5]);
    item.ats = systems[random() % 5];
    item.isGreenhouse = item.ats == "Greenhouse";
    item.isFeatured = i < 12;
    item.jobCount = static_cast<std::int64_t>(random() % 400);
    item.careersURL = "https://careers.example/" + item.slug;
    list.push_back(std::move(item));
  }
  return list;
}

const std::vector<CompanyDirectoryItem>& directory() {
  static const auto list = makeDirectory();
  return list;
}

void filter(benchmark::State& state, std::string query, CompanyScope scope) {
  for (auto _ : state) {
    auto shown = tavix::filterCompanies(directory(), query, scope, "[]");
    benchmark::DoNotOptimize(shown);
  }
}

// The page's change: each iteration alternates between two search texts so that every one is a
// real change of the list.
void page(benchmark::State& state, std::string query) {
  static bool ready = [] {
    int argc = 0;
    char** argv = nullptr;
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    tavix::AppTheme::install();
    return true;
  }();
  (void)ready;
  auto service = tavix::DesktopService::create();
  service->companies = directory();
  Gtk::Window window;
  window.set_default_size(1200, 800);
  auto page = std::make_unique<tavix::CompanyDirectoryPage>(service, [](const std::string&) {},
                                                            tavix::UserDefaults::inMemory());
  window.add(*page);
  window.show_all();
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  bool flip = false;
  for (auto _ : state) {
    page->model().setQuery(flip ? query : query + "s");
    page->render();
    flip = !flip;
  }
  window.remove();
}

void configure(benchmark::internal::Benchmark* bench) {
  bench->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(filter, all_no_text, std::string(), CompanyScope::all)->Apply(configure);
BENCHMARK_CAPTURE(filter, text, std::string("robotics"), CompanyScope::all)->Apply(configure);
BENCHMARK_CAPTURE(filter, short_text, std::string("a"), CompanyScope::all)->Apply(configure);
BENCHMARK_CAPTURE(filter, scope_and_text, std::string("health"), CompanyScope::h1b)->Apply(configure);
BENCHMARK_CAPTURE(page, text, std::string("system"))->Apply(configure);
BENCHMARK_CAPTURE(page, one_letter, std::string("a"))->Apply(configure);

}  // namespace

BENCHMARK_MAIN();
