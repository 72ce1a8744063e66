// The job model on a 10,000-job list with a realistic field mix: decoding, date parsing with a
// cold and a warm cache, every derived value, and the built-in skill matcher on its own.
//
// The decoding of 10,000 jobs, as a bare list and in the reply that carries the whole queue, is
// timed beside its limit, a bare on-demand parse of the same text that reads every field (counters
// figure_ms, limit_ms, limit_ratio; see limit_ratio.h).
// How the decoding grows from 10,000 to 50,000 jobs is also read in one run, the two sizes decoded
// in turns off the main thread (DecodeGrowthInTurns, counter growth).
//
// Run: build-*/bench/model_bench
// The allocator keeps what it is given back (`keepFreedMemoryForReuse`), as in the program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <simdjson.h>
#include <sys/resource.h>

#include "limit_ratio.h"
#include "model/job.h"
#include "model/job_date_parser.h"
#include "model/wire_queue.h"
#include "platform/process/memory_policy.h"

namespace {

using tavix::Job;
using tavix::json::Json;

constexpr std::size_t kJobCount = 10000;

std::string words(std::mt19937& random, std::size_t count) {
  static const char* const kWords[] = {
      "build",   "services", "Python",    "distributed", "team",   "customers", "data",   "reliable", "platform",
      "design",  "own",      "ship",      "scale",       "product", "APIs",     "with",   "and",      "the",
      "for",     "Docker",   "customers", "on-call",     "review", "mentor",    "growth", "remote",   "Kafka",
      "testing", "cloud",    "security",  "roadmap",     "AWS",    "latency",   "Go",     "golang",   "SQL"};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += kWords[random() % (sizeof kWords / sizeof *kWords)];
  }
  return text;
}

std::string two(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Every job has its own date texts, so a cold cache parses each of them.
Json makeJob(std::size_t i, std::mt19937& random) {
  const int day = 1 + static_cast<int>(i % 28);
  const int hour = static_cast<int>(i % 24);
  const int minute = static_cast<int>((i / 24) % 60);
  const int second = static_cast<int>((i / 1440) % 60);
  const std::string clock = two(hour) + ":" + two(minute) + ":" + two(second);
  const std::string month = two(1 + static_cast<int>(i % 12));
  Json job = {
      {"id", "job-" + std::to_string(i)},
      {"url", "https://jobs.example-ats.com/acme/" + std::to_string(100000 + i)},
      {"target_url", (i % 10 == 0 ? "https://www.linkedin.com/jobs/view/" : "https://jobs.example-ats.com/acme/") +
                         std::to_string(100000 + i) + "/apply"},
      {"title", "Senior Backend Engineer " + std::to_string(i % 40)},
      {"company", "Acme " + std::to_string(i % 300)},
      {"site", i % 10 == 0 ? "linkedin" : "example-ats"},
      {"strategy", "catalog"},
      {"state", i % 5 ? "discovered" : (i % 2 ? "applied" : "ready_to_apply")},
      {"score_reasoning", words(random, 30)},
      {"candidate_experience_years", 6.5},
      {"required_experience_years", static_cast<std::int64_t>(5 + i % 4)},
      {"experience_gap_years", -1.5},
      {"experience_fit", i % 7 ? "within" : "stretch"},
      {"eligibility", i % 13 ? "eligible" : "non_us_only"},
      {"description", words(random, 60)},
      {"full_description", words(random, 300)},
      {"has_resume", i % 3 == 0},
      {"has_cover_letter", false},
      {"needs_human_reason", nullptr},
      {"discovered_at", "2024-" + month + "-" + two(day) + "T" + clock + ".250Z"},
      {"posted_at", i % 4 ? "2024-" + month + "-" + two(day) + "T" + clock + "+02:00"
                          : "2024-" + month + "-" + two(day)},
      {"policy", {{"mode", "guided"}, {"host", "jobs.example-ats.com"}, {"reason", "Safe-field assistance."}}},
  };
  if (i % 9) job["location"] = "Remote, United States";
  if (i % 4 == 0) job["salary"] = "$150,000 - $190,000";
  if (i % 5 == 1) job["applied_at"] = "2024-" + month + "-" + two(day) + " " + clock;
  // The local service sends matches and scores for most jobs; the rest use the built-in matcher.
  if (i % 10) {
    job["matched_skills"] = {"Python", "Kubernetes", "AWS", "SQL"};
    job["skill_match_count"] = 4;
    job["fit_score"] = static_cast<std::int64_t>(random() % 11);
  }
  return job;
}

// `written` with the room after it that the HTTP client leaves for the JSON reader.
std::string withParserRoom(const std::string& written) {
  std::string text;
  text.reserve(written.size() + tavix::json::FastDocument::kPadding);
  text.assign(written);
  return text;
}

// The text of a list of `count` jobs, with the room after it that the HTTP client leaves for the
// JSON reader. Written job by job, so that no parsed tree of the whole list is made and freed: its
// millions of small blocks would leave the allocator's lists long for the timed decoding.
const std::string& jobListText(std::size_t count = kJobCount) {
  static std::map<std::size_t, std::string> texts;
  std::string& text = texts[count];
  if (text.empty()) {
    std::mt19937 random(11);
    std::string written = "[";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) written += ',';
      written += makeJob(i, random).dump();
    }
    written += ']';
    text = withParserRoom(written);
  }
  return text;
}

const std::vector<Job>& jobs() {
  static const std::vector<Job> decoded = tavix::json::decodeText<std::vector<Job>>(jobListText());
  return decoded;
}

// Reads every value below `value` as its own type (strings unescaped, numbers converted), as a
// decoder must at the least; returns a sum of what it read so that nothing is left out.
std::size_t touchEveryField(simdjson::ondemand::value value) {
  switch (value.type().value()) {
    case simdjson::ondemand::json_type::array: {
      std::size_t sum = 0;
      for (auto item : value.get_array()) sum += touchEveryField(item.value());
      return sum;
    }
    case simdjson::ondemand::json_type::object: {
      std::size_t sum = 0;
      for (auto field : value.get_object()) {
        sum += field.unescaped_key().value().size();
        sum += touchEveryField(field.value());
      }
      return sum;
    }
    case simdjson::ondemand::json_type::string: return value.get_string().value().size();
    case simdjson::ondemand::json_type::number: return static_cast<std::size_t>(value.get_double().value() != 0);
    case simdjson::ondemand::json_type::boolean: return value.get_bool().value() ? 1 : 0;
    default: return value.is_null().value() ? 0 : 1;
  }
}

// The decode's limit: simdjson's on-demand parse of the same text, touching every field once, with
// nothing kept.
std::size_t bareParse(simdjson::ondemand::parser& parser, const std::string& text) {
  auto document = parser.iterate(simdjson::padded_string_view(text.data(), text.size(), text.capacity()));
  return touchEveryField(document.get_value().value());
}

// One decoding of `text` while the list decoded before is still held, as the published list is
// while its replacement is decoded; that list is freed outside the timing, as the application frees
// a replaced list on another thread than the one decoding. Beside each decoding, outside the
// timing, the bare parse of the same text.
//
// Two decodings come first, untimed, as a running application has decoded its list before and
// holds it: the first makes the list that the first timed decoding replaces, the second the memory
// that list leaves free. Without them a case of 50,000 jobs is timed once (one decoding outlasts
// the minimum time), and that once is the process's first touch of some 400 MB (parser buffers, the
// list's array, the strings, the pages taken afresh from the system). Their time is reported apart
// as `first_ms` (the first) and `second_ms`.
template <class Decoded = std::vector<Job>>
void decodeReplacingTheList(benchmark::State& state, const std::string& text) {
  tavix::bench::LimitBeside limit;
  simdjson::ondemand::parser parser;
  Decoded previous;
  for (const char* counter : {"first_ms", "second_ms"}) {
    const auto start = std::chrono::steady_clock::now();
    auto decoded = tavix::json::decodeText<Decoded>(text);
    state.counters[counter] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    previous = std::move(decoded);
  }
  for (auto _ : state) {
    auto decoded = limit.figure([&] { return tavix::json::decodeText<Decoded>(text); });
    benchmark::DoNotOptimize(decoded);
    limit.limit(state, [&] { benchmark::DoNotOptimize(bareParse(parser, text)); });
    state.PauseTiming();
    previous = std::move(decoded);
    state.ResumeTiming();
  }
  limit.report(state);
}

void BM_DecodeJobsFromText(benchmark::State& state) {
  const std::string& text = jobListText();
  decodeReplacingTheList(state, text);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes_per_job"] = static_cast<double>(text.size()) / kJobCount;
}
BENCHMARK(BM_DecodeJobsFromText)->Unit(benchmark::kMillisecond);

// The same 10,000 jobs in the reply that carries the whole queue, as the local service writes it:
// its profile and statistics first, the jobs last, ", " between them.
const std::string& bootstrapText() {
  static const std::string text = [] {
    std::mt19937 random(11);
    std::string written = R"({"profile": {"name": "Ann", "email_configured": true, "phone_configured": true, )"
                          R"("resume_ready": true, "location": "Berlin"}, "stats": {"total": 10000, "scored": 9000, )"
                          R"("applied": 1000, "needs_human": 0}, "jobs": [)";
    for (std::size_t i = 0; i < kJobCount; ++i) {
      if (i) written += ", ";
      written += makeJob(i, random).dump();
    }
    written += "]}";
    return withParserRoom(written);
  }();
  return text;
}

void BM_DecodeBootstrapFromText(benchmark::State& state) {
  const std::string& text = bootstrapText();
  decodeReplacingTheList<tavix::BootstrapResponse>(state, text);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeBootstrapFromText)->Unit(benchmark::kMillisecond);

// How decoding grows with the list: 1,000, 10,000 and 50,000 jobs, time per job reported.
void BM_DecodeJobsFromTextGrowth(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const std::string& text = jobListText(count);
  decodeReplacingTheList(state, text);
  state.counters["us_per_job"] = benchmark::Counter(static_cast<double>(count) * 1e-6,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeJobsFromTextGrowth)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A thread of its own that decodes one list at a time for its caller, who waits, and times the
// decoding itself (not the hand-off). Its allocations come from an allocator arena of its own (glibc
// gives each new thread one while it has arenas to give), so what it decodes leaves the other
// threads' heaps as they were.
class DecodingThread {
 public:
  DecodingThread() : thread_([this] { run(); }) {}
  ~DecodingThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  DecodingThread(const DecodingThread&) = delete;
  DecodingThread& operator=(const DecodingThread&) = delete;

  // The list `text` holds; `milliseconds` receives the decoding's time on this thread.
  std::vector<Job> decode(const std::string& text, double& milliseconds) {
    std::packaged_task<std::vector<Job>()> task([&text, &milliseconds] {
      const auto start = std::chrono::steady_clock::now();
      auto decoded = tavix::json::decodeText<std::vector<Job>>(text);
      milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      return decoded;
    });
    std::future<std::vector<Job>> result = task.get_future();
    {
      std::lock_guard lock(mutex_);
      job_ = std::move(task);
      pending_ = true;
    }
    wake_.notify_all();
    return result.get();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return pending_ || stopping_; });
      if (pending_) {
        auto job = std::move(job_);
        pending_ = false;
        lock.unlock();
        job();
        lock.lock();
      } else {
        return;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::packaged_task<std::vector<Job>()> job_;
  bool pending_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The growth read in one run: the lists of 10,000 and of 50,000 jobs decoded in turns (10,000 then
// 50,000 in one iteration, the other way round in the next), each replacing its own list as above,
// so that both sizes meet the machine at the same moments. The application decodes one queue at a
// time, off the main thread; here each size is decoded on a thread of its own, so that each size's
// heap is what a program decoding only that size would have (decoded in turns in one heap, the
// 10,000-job lists took two to five times as long, faulting no more, after a change of nothing but
// the benchmark's own small allocations).
// Counters (read these, not the benchmark's own times, which count the waiting thread): `small_ms`
// and `large_ms`, the medians of the two sizes' decodings; `growth`, their ratio (5 is linear, the
// goal at most 5.5); `small_us_per_job` and `large_us_per_job`; and `small_faults` and
// `large_faults`, the process's page faults during a decoding (medians).
void BM_DecodeGrowthInTurns(benchmark::State& state) {
  constexpr std::size_t kSmall = 10000;
  constexpr std::size_t kLarge = 50000;
  const std::string& small = jobListText(kSmall);
  const std::string& large = jobListText(kLarge);
  struct Size {
    const std::string& text;
    DecodingThread thread;
    std::vector<Job> held;
    std::vector<double> ms;
    std::vector<double> faults;
  };
  Size smallSize{small, {}, {}, {}, {}};
  Size largeSize{large, {}, {}, {}, {}};
  for (int untimed = 0; untimed < 2; ++untimed) {
    for (Size* size : {&smallSize, &largeSize}) {
      double ignored = 0;
      size->held = size->thread.decode(size->text, ignored);
    }
  }
  // The list a decoding replaces is freed on the benchmark's thread, as the application frees a
  // replaced list elsewhere than where it was decoded; nearly all its memory goes back to the arena
  // it came from (a few small blocks stay in the freeing thread's cache).
  const auto decode = [&](Size& size) {
    const long faultsBefore = minorFaults();
    double milliseconds = 0;
    auto decoded = size.thread.decode(size.text, milliseconds);
    size.ms.push_back(milliseconds);
    size.faults.push_back(static_cast<double>(minorFaults() - faultsBefore));
    benchmark::DoNotOptimize(decoded);
    state.PauseTiming();
    size.held = std::move(decoded);
    state.ResumeTiming();
  };
  bool smallFirst = true;
  for (auto _ : state) {
    if (smallFirst) decode(smallSize);
    decode(largeSize);
    if (!smallFirst) decode(smallSize);
    smallFirst = !smallFirst;
  }
  const double smallMs = tavix::bench::median(smallSize.ms);
  const double largeMs = tavix::bench::median(largeSize.ms);
  state.counters["small_ms"] = smallMs;
  state.counters["large_ms"] = largeMs;
  state.counters["growth"] = smallMs > 0 ? largeMs / smallMs : 0;
  state.counters["small_us_per_job"] = smallMs * 1000 / kSmall;
  state.counters["large_us_per_job"] = largeMs * 1000 / kLarge;
  state.counters["small_faults"] = tavix::bench::median(smallSize.faults);
  state.counters["large_faults"] = tavix::bench::median(largeSize.faults);
}
BENCHMARK(BM_DecodeGrowthInTurns)->Iterations(31)->Unit(benchmark::kMillisecond);

// The same list through the strict parser's value (nlohmann), the way decodeText went before it
// parsed job lists with simdjson, and still goes for texts simdjson refuses.
void BM_DecodeJobsFromTextThroughParsedJson(benchmark::State& state) {
  const std::string& text = jobListText();
  for (auto _ : state) {
    auto decoded = tavix::json::decode<std::vector<Job>>(tavix::json::parse(text));
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeJobsFromTextThroughParsedJson)->Unit(benchmark::kMillisecond);

void BM_DecodeJobsFromParsedJson(benchmark::State& state) {
  const Json parsed = tavix::json::parse(jobListText());
  for (auto _ : state) {
    auto decoded = tavix::json::decode<std::vector<Job>>(parsed);
    benchmark::DoNotOptimize(decoded);
  }
}
BENCHMARK(BM_DecodeJobsFromParsedJson)->Unit(benchmark::kMillisecond);

void parseAllDates(tavix::JobDateParser& parser, const std::vector<Job>& list) {
  for (const Job& job : list) {
    for (const auto* text : {&job.discoveredAt, &job.postedAt, &job.appliedAt}) {
      if (*text) benchmark::DoNotOptimize(parser.parse(**text));
    }
  }
}

void BM_ParseDatesColdCache(benchmark::State& state) {
  const auto& list = jobs();
  for (auto _ : state) {
    tavix::JobDateParser parser;  // a new parser: empty cache, formatters built once
    parseAllDates(parser, list);
  }
}
BENCHMARK(BM_ParseDatesColdCache)->Unit(benchmark::kMillisecond);

void BM_ParseDatesWarmCache(benchmark::State& state) {
  const auto& list = jobs();
  tavix::JobDateParser parser;
  parseAllDates(parser, list);
  for (auto _ : state) parseAllDates(parser, list);
}
BENCHMARK(BM_ParseDatesWarmCache)->Unit(benchmark::kMillisecond);

void runDerivedValues(benchmark::State& state, const std::vector<Job>& list) {
  for (const Job& job : list) benchmark::DoNotOptimize(job.sortingDate());  // warm the date cache
  const tavix::Date now = tavix::currentDate();
  for (auto _ : state) {
    for (const Job& job : list) {
      benchmark::DoNotOptimize(job.displayTitle());
      benchmark::DoNotOptimize(job.displayLocation());
      benchmark::DoNotOptimize(job.displayState());
      benchmark::DoNotOptimize(job.sortingDate());
      benchmark::DoNotOptimize(job.postedAgeLabel(now));
      benchmark::DoNotOptimize(job.effectiveMatchedSkills());
      benchmark::DoNotOptimize(job.effectiveSkillMatchCount());
      benchmark::DoNotOptimize(job.effectiveFitScore());
      benchmark::DoNotOptimize(job.experienceFitLabel());
      benchmark::DoNotOptimize(job.autoApplyExclusionReason());
      benchmark::DoNotOptimize(job.usesLinkedInApplicationFlow());
      benchmark::DoNotOptimize(job.isLinkedInJob());
    }
    benchmark::DoNotOptimize(Job::appliedCount(list, now));
  }
}

// Every derived value of every job, dates cached; every job carries the local service's matches.
void BM_DerivedValuesServiceMatches(benchmark::State& state) {
  static const std::vector<Job> list = [] {
    std::vector<Job> all = jobs();
    for (Job& job : all) {
      if (!job.matchedSkills) job.matchedSkills = std::vector<std::string>{"Python", "Go"};
    }
    return all;
  }();
  runDerivedValues(state, list);
}
BENCHMARK(BM_DerivedValuesServiceMatches)->Unit(benchmark::kMillisecond);

// The same with one job in ten without matches, so that three of its values run the matcher.
void BM_DerivedValuesTenPercentFallback(benchmark::State& state) { runDerivedValues(state, jobs()); }
BENCHMARK(BM_DerivedValuesTenPercentFallback)->Unit(benchmark::kMillisecond);

// The built-in skill matcher on all 10,000 jobs (title, description, full description, reasoning).
void BM_FallbackSkillMatcherAllJobs(benchmark::State& state) {
  const auto& list = jobs();
  for (auto _ : state) {
    for (const Job& job : list) benchmark::DoNotOptimize(job.computeFallbackMatchedSkills());
  }
}
BENCHMARK(BM_FallbackSkillMatcherAllJobs)->Unit(benchmark::kMillisecond);

}  // namespace

// The allocator keeps what it is given back, as the program sets it first thing.
int main(int argc, char** argv) {
  tavix::keepFreedMemoryForReuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
