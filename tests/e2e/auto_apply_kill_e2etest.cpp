// Auto Apply survives kill -9: the built program runs as a process of its own against the cloud
// stand-in, the Corvane stand-in it starts itself and the batch fixture sites; a GTK module loaded
// into it (tests/e2e/ui_driver) signs in, queues nine applications and starts Auto Apply, as a user
// does. The test kills the program with SIGKILL at moments picked from the run's own events: a
// random index into what the program showed (its progress line and queue count) and what the local
// service recorded of its runs, killing when that event is reached. After each kill it checks what
// the program left (the stored queue, the saved reviews, the sites' own records), then starts the
// program again, which must show the queue and go on with it.
//
// The number of kills is TAVIX_KILLS (3 by default, which keeps the case short; 20 for the full
// run) and the seed TAVIX_KILL_SEED (a fixed one by default); both are printed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "e2e/e2e_support.h"
#include "platform/settings/settings_storage.h"
#include "platform/settings/user_defaults.h"

namespace tavix {
namespace auto_apply_kill {

using namespace e2e;
using namespace std::chrono_literals;
using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kEmail = "avery.quinn@example.com";
constexpr const char* kStartDate = "2027-03-01";

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) all.push_back(line);
  }
  return all;
}

int environmentNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

const std::vector<std::string>& postingURLs() {
  static const std::vector<std::string> urls = [] {
    std::vector<std::string> all;
    for (const char* host : {"careers.example-widgets.test", "www.northwind-careers.test", "careers.acme-analytics.test"}) {
      for (const char* page : {"apply.html", "apply-2.html", "apply-3.html"}) {
        all.push_back(std::string("http://") + host + "/batch/" + page);
      }
    }
    return all;
  }();
  return urls;
}

// The built program, started as a process of its own with the UI driver and a script.
class Program {
 public:
  Program(const fs::path& folder, const std::vector<std::string>& environment, const std::vector<std::string>& script,
          int run)
      : log_(folder / ("driver-" + std::to_string(run) + ".log")), output_(folder / ("program-" + std::to_string(run) + ".log")) {
    const fs::path scriptFile = folder / ("script-" + std::to_string(run) + ".txt");
    std::ofstream out(scriptFile);
    for (const auto& step : script) out << step << "\n";
    out.close();
    std::vector<std::string> env = environment;
    env.push_back("TAVIX_UI_DRIVER_SCRIPT=" + scriptFile.string());
    env.push_back("TAVIX_UI_DRIVER_LOG=" + log_.string());
    std::vector<gchar*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = TAVIX_PROGRAM;
    gchar* argv[] = {program.data(), nullptr};
    const int output = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A process group of its own, so that what it leaves behind can be found and ended.
    GError* error = nullptr;
    const bool spawned = g_spawn_async_with_fds(nullptr, argv, envp.data(), G_SPAWN_DO_NOT_REAP_CHILD,
                                                [](gpointer) { ::setpgid(0, 0); }, nullptr, &pid_, -1, output, output,
                                                &error);
    ::close(output);
    if (!spawned) throw std::runtime_error(std::string("cannot start the program: ") + (error ? error->message : ""));
    watch_ = g_child_watch_add(pid_, [](GPid, gint status, gpointer data) { *static_cast<std::optional<int>*>(data) = status; },
                               &status_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      runUntil([&] { return status_.has_value(); }, 30s);
    }
    endGroup();
    if (!status_) g_source_remove(watch_);
    g_spawn_close_pid(pid_);
  }

  [[nodiscard]] bool running() const { return !status_.has_value(); }
  [[nodiscard]] std::vector<std::string> driverLog() const { return lines(readText(log_)); }
  // What the driver did and the program printed, for a failure's message.
  [[nodiscard]] std::string output() const {
    return "driver:\n" + readText(log_) + "program:\n" + readText(output_);
  }
  // Whether the driver performed the script's step `step` (from 1), and whether it gave up.
  [[nodiscard]] bool did(std::size_t step) const {
    const std::string done = "done " + std::to_string(step) + " ";
    return std::ranges::any_of(driverLog(), [&](const std::string& line) { return line.rfind(done, 0) == 0; });
  }
  // The text the watched label `name` showed last ("" while it is not on screen).
  [[nodiscard]] std::optional<std::string> lastShown(const std::string& name) const {
    std::optional<std::string> last;
    const std::string prefix = "shown " + name + " ";
    for (const auto& line : driverLog()) {
      if (line.rfind(prefix, 0) == 0) last = line.substr(prefix.size());
      if (line == "shown " + name) last = "";
    }
    return last;
  }
  [[nodiscard]] std::optional<std::string> failure() const {
    for (const auto& line : driverLog()) {
      if (line.rfind("failed ", 0) == 0) return line;
    }
    return std::nullopt;
  }

  // kill -9 of the program alone; waits until it is gone.
  void killHard() {
    ::kill(pid_, SIGKILL);
    EXPECT_TRUE(runUntil([&] { return status_.has_value(); }, 30s)) << "the killed program did not end within 30 s";
  }
  // Whether any process of its group (its web processes, its local service) is still there.
  [[nodiscard]] bool groupAlive() const { return ::kill(-pid_, 0) == 0; }
  void endGroup() const {
    if (groupAlive()) ::kill(-pid_, SIGKILL);
  }

 private:
  fs::path log_;
  fs::path output_;
  GPid pid_ = 0;
  guint watch_ = 0;
  std::optional<int> status_;
};

struct AutoApplyKill : Journey {
  fs::path bundle;
  fs::path reviews;
  std::vector<std::string> environment;
  int runs = 0;

  void SetUp() override {
    cloud.configure({{"onboarding_complete", true}, {"demo_applicant", true}});
    cloud.createAccount(kEmail, kPassword);
    // A development bundle of the build tree: the build's Info.json, naming the fixture proxy, and
    // the cloud stand-in.
    bundle = fs::path(TAVIX_BINARY_DIR) / "development-bundles" / home.path().filename();
    fs::create_directories(bundle);
    json info = json::parse(readText(fs::path(TAVIX_BINARY_DIR) / "resources" / "Info.json"));
    info[development_proxy::kInfoKey] = sites.proxyUri();
    std::ofstream(bundle / "Info.json") << info.dump();
    std::ofstream(bundle / "HostedConfiguration.json") << json{{"APIURL", cloud.api()}}.dump();
    reviews = home.path() / "reviews";
    // Its own folders, and the tests' display, session bus and keyring.
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const auto equals = text.find('=');
      if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
    }
    env.erase("TAVIX_UNDER_TEST");
    env.erase("TAVIX_WEBEXT_DIR");
    env["TAVIX_BUNDLE_DIR"] = bundle.string();
    for (const char* folder : {"config", "data", "cache", "state"}) fs::create_directories(home.path() / folder);
    env["XDG_CONFIG_HOME"] = (home.path() / "config").string();
    env["XDG_DATA_HOME"] = (home.path() / "data").string();
    env["XDG_CACHE_HOME"] = (home.path() / "cache").string();
    env["XDG_STATE_HOME"] = (home.path() / "state").string();
    env["CORVANE_DIR"] = (home.path() / "corvane").string();
    env["TAVIX_REVIEW_DIRECTORY"] = reviews.string();
    env["GTK_MODULES"] = TAVIX_UI_DRIVER;
    // The local service reads the postings added by their addresses through the fixture sites' proxy.
    env["TAVIX_FIXTURE_SITES_PROXY"] = sites.proxyUri();
    env["TAVIX_FIXTURE_SITES_CA"] = sitesCertificate().string();
    for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(bundle, ignored);
    Journey::TearDown();
  }

  std::unique_ptr<Program> start(const std::vector<std::string>& script) {
    return std::make_unique<Program>(home.path(), environment, script, ++runs);
  }

  // The events of the run so far: what the program showed of it, and what the local service
  // recorded of its preparation runs.
  std::size_t events(const Program& program) const {
    std::size_t count = 0;
    for (const auto& line : program.driverLog()) count += line.rfind("shown ", 0) == 0 ? 1 : 0;
    std::error_code ignored;
    if (fs::is_directory(reviews)) {
      for (const auto& file : fs::directory_iterator(reviews, ignored)) {
        if (file.path().string().ends_with(".events.jsonl")) count += lines(readText(file.path())).size();
      }
    }
    return count;
  }

  // The jobs of the stored queue, as the program left them.
  std::vector<json> storedQueue() const {
    UserDefaults stored(std::make_unique<FileSettingsStorage>(home.path() / "config" / "Tavix" / "defaults.json"));
    std::vector<json> jobs;
    for (const auto& [key, value] : stored.dictionaryRepresentation()) {
      if (key.rfind("autoApply.jobs.", 0) != 0 || key.ends_with(".unreadable")) continue;
      const auto data = stored.data(key);
      if (!data) continue;
      for (const auto& job : json::parse(std::string(data->begin(), data->end()))) jobs.push_back(job);
    }
    return jobs;
  }

  // The saved reviews the local service keeps, each as the service wrote it; `broken` collects the
  // files that do not read as a review.
  std::vector<json> savedReviews(std::vector<std::string>& broken) const {
    std::vector<json> all;
    std::error_code ignored;
    if (!fs::is_directory(reviews)) return all;
    for (const auto& file : fs::directory_iterator(reviews, ignored)) {
      const std::string name = file.path().filename().string();
      if (!name.ends_with(".json") || name.rfind(".tmp-", 0) == 0) continue;
      const json review = json::parse(readText(file.path()), nullptr, false);
      if (review.is_discarded() || !review.is_object() || !review.contains("job")) {
        broken.push_back(name);
        continue;
      }
      all.push_back(review);
    }
    return all;
  }

  // Whether a later run of its job replaced `review`: the service marks the earlier runs before it
  // writes the new one, so a mark naming a run that was never written (the service ended between
  // the two) replaces nothing.
  bool superseded(const json& review) const {
    const auto later = review.find("superseded_by");
    return later != review.end() && later->is_string() && fs::exists(reviews / (later->get<std::string>() + ".json"));
  }

  // Whether the program's Auto Apply is over, once it was started: nothing queued (a job leaves the
  // queue when it is done) and no progress shown. A batch that ended between two looks of the
  // driver showed no progress at all.
  bool batchOver(const Program& program) const {
    return storedQueue().empty() && program.lastShown("autoApply.progressText").value_or("").empty();
  }

  // What every site received: submissions by application.
  int submissions() {
    int count = 0;
    for (const char* host : {"careers.example-widgets.test", "www.northwind-careers.test", "careers.acme-analytics.test"}) {
      count += static_cast<int>(sites.record(host).value("submissions", json::array()).size());
    }
    return count;
  }

  // What the program left: every job of the nine is queued once or saved in Review (never both
  // queued twice nor reviewed twice), every saved review reads, and no site received an application.
  void checkLeftState(const std::string& when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(submissions(), 0) << "an application was submitted";
    std::map<std::string, int> queued;
    for (const auto& job : storedQueue()) ++queued[job.value("url", "")];
    std::vector<std::string> broken;
    std::map<std::string, int> saved;
    std::map<std::string, std::string> described;  // each job's saved reviews, for a failure's message
    for (const auto& review : savedReviews(broken)) {
      // A run a later run of its job superseded keeps its own record but is no review any more.
      if (superseded(review)) continue;
      const std::string url = review.at("job").value("url", "");
      ++saved[url];
      described[url] += " [" + review.value("state", "") + ", " + review.value("engine", "") + ", tab " +
                        review.value("tab_id", "") + "]";
    }
    EXPECT_TRUE(broken.empty()) << "unreadable saved reviews: " << ::testing::PrintToString(broken);
    for (const auto& url : postingURLs()) {
      EXPECT_LE(queued[url], 1) << url << " is queued twice";
      EXPECT_LE(saved[url], 1) << url << " has two saved reviews:" << described[url];
      EXPECT_GE(queued[url] + saved[url], 1) << url << " was lost: neither queued nor saved in Review";
    }
    for (const auto& [url, count] : queued) {
      EXPECT_NE(std::ranges::find(postingURLs(), url), postingURLs().end()) << "a job that was never queued: " << url;
    }
  }
};

TEST_F(AutoApplyKill, KillNineAtRandomMomentsOfABatchLosesDuplicatesAndSubmitsNothing) {
  const int kills = environmentNumber("TAVIX_KILLS", 3);
  const unsigned seed = static_cast<unsigned>(environmentNumber("TAVIX_KILL_SEED", 5811));
  std::printf("kill -9 of the program %d times, seed %u (TAVIX_KILLS, TAVIX_KILL_SEED)\n", kills, seed);
  std::mt19937 random(seed);

  std::string links;
  for (const auto& url : postingURLs()) links += url + "\\n";
  // The first run signs in, leaves the guided tour and queues the nine; every run starts Auto Apply
  // on what is queued and answers the end-of-batch questions.
  const std::vector<std::string> firstSteps = {
      "enter auth.email " + std::string(kEmail), "enter auth.password " + std::string(kPassword),
      "press auth.submit",                       "wait job.title",
      "press sidebar.addJob",                    "text addJob.url " + links,
      "press addJob.submit",                     "read autoApply.queueCount Queued 9"};
  const std::vector<std::string> batchSteps = {"watch autoApply.progressText", "watch autoApply.queueCount",
                                               "press autoApplyStart",         "wait autoApply.questions",
                                               "text autoApply.answer " + std::string(kStartDate),
                                               "press autoApply.submit"};

  // A batch that ends before all the kills were made is queued again (the nine from Review).
  const std::vector<std::string> requeueSteps(firstSteps.begin() + 3, firstSteps.end());
  int killed = 0;
  bool first = true;
  bool requeue = false;
  while (killed < kills) {
    std::vector<std::string> script = first     ? firstSteps
                                      : requeue ? requeueSteps
                                                : std::vector<std::string>{"wait autoApplyStart"};
    const bool queues = first || requeue;
    requeue = false;
    const std::size_t startStep = script.size() + 3;  // the step that presses autoApplyStart
    script.insert(script.end(), batchSteps.begin(), batchSteps.end());
    auto program = start(script);
    // The queue the first run makes is the nine.
    if (queues) {
      ASSERT_TRUE(runUntil([&] { return program->did(script.size() - batchSteps.size()) || program->failure() ||
                                        !program->running(); },
                           240s))
          << "waited 240 s for the program to queue the nine\n" << program->output();
      ASSERT_FALSE(program->failure()) << *program->failure() << "\n" << program->output();
      first = false;
    }
    ASSERT_TRUE(runUntil([&] { return program->did(startStep) || program->failure() || !program->running(); }, 240s))
        << "waited 240 s for the program to start Auto Apply\n" << program->output();
    ASSERT_FALSE(program->failure()) << *program->failure() << "\n" << program->output();
    ASSERT_TRUE(program->running()) << program->output();

    // Kill at a random event of the run from here; a run that ends (the queue empty, the popup
    // answered and nothing left to prepare) first is left whole.
    const std::size_t from = events(*program);
    // A long series kills sooner after each start, so that the batch is not over before it is.
    const std::size_t window = kills > 5 ? 20 : 40;
    const std::size_t at = from + std::uniform_int_distribution<std::size_t>(1, window)(random);
    const bool reached = runUntil(
        [&] {
          return events(*program) >= at || !program->running() || batchOver(*program);
        },
        240s);
    ASSERT_TRUE(reached) << "waited 240 s for event " << at << " or the end of the batch; events: " << events(*program)
                         << "\n" << program->output();
    ASSERT_TRUE(program->running()) << "the program ended by itself:\n" << program->output();
    if (events(*program) < at) {
      std::printf("the batch ended before event %zu after %d kills; queued again\n", at, killed);
      program.reset();
      checkLeftState("after a batch ended");
      if (HasFailure()) return;
      requeue = true;
      continue;
    }
    program->killHard();
    ++killed;
    std::printf("kill %d at event %zu\n", killed, at);
    // Its web processes and its local service end with it.
    EXPECT_TRUE(runUntil([&] { return !program->groupAlive(); }, 30s))
        << "waited 30 s for the processes of the killed program to end";
    program.reset();
    checkLeftState("after kill " + std::to_string(killed) + " at event " + std::to_string(at));
    if (HasFailure()) return;
    // A kill that left nothing queued came after the batch had prepared all nine (questions it
    // had not asked yet go with the program; their applications stay saved in Review): the batch
    // is done, and a restart would have nothing to start. The next start queues the nine again.
    if (storedQueue().empty()) {
      std::printf("kill %d left nothing queued: the batch is done; queued again\n", killed);
      requeue = true;
    }
  }

  // A last run goes on with what is left and answers the questions; then every job is in Review,
  // none queued, and still nothing was submitted.
  std::vector<std::string> script = {"wait autoApplyStart"};
  script.insert(script.end(), batchSteps.begin(), batchSteps.end());
  if (!storedQueue().empty()) {
    auto program = start(script);
    ASSERT_TRUE(runUntil([&] { return batchOver(*program) || program->failure() || !program->running(); }, 280s))
        << "waited 280 s for the last run to finish the batch\n" << program->output();
    ASSERT_FALSE(program->failure()) << *program->failure();
  }
  checkLeftState("at the end");
  EXPECT_TRUE(storedQueue().empty());
  std::vector<std::string> broken;
  const std::vector<json> saved = savedReviews(broken);
  EXPECT_EQ(std::count_if(saved.begin(), saved.end(), [&](const json& review) { return !superseded(review); }),
            static_cast<std::ptrdiff_t>(postingURLs().size()));
}

}  // namespace auto_apply_kill
}  // namespace tavix
