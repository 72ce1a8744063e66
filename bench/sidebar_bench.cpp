// The sidebar's visible-job derivation (filter, order, section) over 10,000 jobs, for the default
// settings and the heavier orders. Goal: at most 10 ms per rebuild on one core.
//
// `derive/…` is the rebuild after a change of filters or search text: the workspace derives from
// the snapshot it took when the service last published its job list, whose per-job values (dates,
// skills, lower-cased texts) were worked out by an earlier rebuild. `deriveNewList/…` is the
// rebuild after the service published a new list: a new snapshot shares the published list, as
// the workspace's does, and every value is worked out again, inside the timing.
//
// Run on one core, median of 20: taskset -c 2 build/bench/sidebar_bench
// Nine jobs in ten carry the service's matched skills and fit score; the tenth leaves both to the
// built-in skill matcher over a short description.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/job.h"
#include "ui/sidebar/queue_filter_rules.h"

namespace {

using tavix::Job;

constexpr std::size_t kJobCount = 10000;

std::string isoSecondsAgo(long seconds) {
  const std::time_t when = std::time(nullptr) - seconds;
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::vector<Job> makeJobs(std::size_t jobCount) {
  std::mt19937 random(17);
  const char* const companies[] = {"Northwind", "Contoso", "Fabrikam", "Litware", "Tailspin", "Adatum", "Proseware"};
  const char* const titles[] = {"Software Engineer", "Data Analyst", "Backend Engineer", "Platform Engineer",
                                "Site Reliability Engineer", "Product Designer"};
  const char* const places[] = {"Denver, CO", "Remote, US", "Austin, TX (Hybrid)", "Chicago, IL", "New York, NY"};
  const char* const states[] = {"scored", "discovered", "tailored", "ready_to_apply", "needs_human", "applied",
                                "low_score", "archived"};
  const char* const skills[] = {"Python", "SQL", "Go", "Kubernetes", "C++", "AWS", "React"};
  std::vector<Job> list;
  list.reserve(jobCount);
  for (std::size_t index = 0; index < jobCount; ++index) {
    Job job;
    job.id = "job-" + std::to_string(index);
    job.url = "https://jobs.example.com/" + std::to_string(index);
    job.targetURL = job.url + "/apply";
    job.company = companies[random() % 7];
    job.title = std::string(titles[random() % 6]) + " " + std::to_string(index % 50);
    job.location = places[random() % 5];
    job.state = states[random() % 8];
    job.postedAt = isoSecondsAgo(static_cast<long>(random() % (30 * 24 * 3600)));
    job.discoveredAt = isoSecondsAgo(static_cast<long>(random() % (3 * 24 * 3600)));
    job.description = "Build reliable services with Python and SQL for our platform team.";
    if (index % 10 != 9) {
      std::vector<std::string> matched;
      for (std::size_t skill = 0, count = random() % 7; skill < count; ++skill) matched.push_back(skills[skill]);
      job.matchedSkills = matched;
      job.skillMatchCount = static_cast<std::int64_t>(matched.size());
      job.fitScore = static_cast<std::int64_t>(random() % 11);
    }
    list.push_back(std::move(job));
  }
  return list;
}

const std::vector<Job>& jobs() {
  static const std::vector<Job> made = makeJobs(kJobCount);
  return made;
}

std::map<std::string, double> makeWeights(const std::vector<Job>& list) {
  std::map<std::string, double> map;
  for (std::size_t index = 0; index < list.size(); index += 20) map[list[index].url] = (index % 97) / 97.0;
  return map;
}

const std::map<std::string, double>& weights() {
  static const std::map<std::string, double> made = makeWeights(jobs());
  return made;
}

void derive(benchmark::State& state, tavix::QueueFilters filters) {
  const tavix::VisibleJobSource source{tavix::JobSnapshot::make(jobs()), nullptr, &weights()};
  (void)tavix::deriveVisibleJobs(source, filters, tavix::currentDate());  // the snapshot's values
  for (auto _ : state) {
    auto visible = tavix::deriveVisibleJobs(source, filters, tavix::currentDate());
    benchmark::DoNotOptimize(visible);
  }
}

// A change of filters over a list of 50,000 jobs.
void derive50k(benchmark::State& state, tavix::QueueFilters filters) {
  static const std::vector<Job> list = makeJobs(50000);
  static const std::map<std::string, double> listWeights = makeWeights(list);
  const tavix::VisibleJobSource source{tavix::JobSnapshot::make(list), nullptr, &listWeights};
  (void)tavix::deriveVisibleJobs(source, filters, tavix::currentDate());  // the snapshot's values
  for (auto _ : state) {
    auto visible = tavix::deriveVisibleJobs(source, filters, tavix::currentDate());
    benchmark::DoNotOptimize(visible);
  }
}

void deriveNewList(benchmark::State& state, tavix::QueueFilters filters) {
  static const auto published = std::make_shared<const std::vector<Job>>(jobs());
  (void)tavix::deriveVisibleJobs({tavix::JobSnapshot::make(published), nullptr, &weights()}, filters,
                                 tavix::currentDate());  // date cache
  for (auto _ : state) {
    auto visible = tavix::deriveVisibleJobs({tavix::JobSnapshot::make(published), nullptr, &weights()}, filters,
                                            tavix::currentDate());
    benchmark::DoNotOptimize(visible);
  }
}

void configure(benchmark::internal::Benchmark* bench) {
  bench->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
}

tavix::QueueFilters withSort(tavix::JobSortMode mode) {
  tavix::QueueFilters filters;
  filters.sort = mode;
  return filters;
}

BENCHMARK_CAPTURE(derive, relevance_default, withSort(tavix::JobSortMode::relevance))->Apply(configure);
BENCHMARK_CAPTURE(derive, mixed, withSort(tavix::JobSortMode::mixed))->Apply(configure);
BENCHMARK_CAPTURE(derive, newest, withSort(tavix::JobSortMode::newest))->Apply(configure);
BENCHMARK_CAPTURE(derive, search_text, [] {
  tavix::QueueFilters filters;
  filters.search = "engineer";
  return filters;
}())->Apply(configure);
BENCHMARK_CAPTURE(deriveNewList, relevance_default, withSort(tavix::JobSortMode::relevance))->Apply(configure);
BENCHMARK_CAPTURE(deriveNewList, mixed, withSort(tavix::JobSortMode::mixed))->Apply(configure);
// Last: the 50,000 jobs stay in memory once made, which slows the copies of the cases above.
BENCHMARK_CAPTURE(derive50k, relevance_default, withSort(tavix::JobSortMode::relevance))->Apply(configure);
BENCHMARK_CAPTURE(derive50k, mixed, withSort(tavix::JobSortMode::mixed))->Apply(configure);

}  // namespace

BENCHMARK_MAIN();
