#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_background_activity.h"
#include "queue/auto_apply_queue.h"
#include "queue/queue_test_support.h"
#include "support/test_support/case_name.h"

namespace tavix::test {
namespace {

constexpr const char* kKey = "autoApply.jobs.subject-1";

std::vector<Job> storedJobs(UserDefaults& defaults, const std::string& key) {
  const auto data = defaults.data(key);
  if (!data) return {};
  const auto& bytes = data.value();
  return json::decode<std::vector<Job>>(json::parse(std::string(bytes.begin(), bytes.end())));
}

void store(UserDefaults& defaults, const std::string& key, const std::string& text) {
  defaults.set(key, DefaultsData(text.begin(), text.end()));
}

std::vector<std::string> ids(const std::vector<Job>& jobs) {
  std::vector<std::string> out;
  for (const auto& job : jobs) out.push_back(job.id);
  return out;
}

class QueueModelTest : public ::testing::Test {
 protected:
  std::shared_ptr<AutoApplyQueue> makeQueue(std::optional<std::string> key = kKey, int maxConcurrent = 3) {
    return AutoApplyQueue::create(driver, activity, maxConcurrent, std::move(key), {defaults, clock});
  }

  std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ScriptedDriver> driver = std::make_shared<ScriptedDriver>("main");
  std::shared_ptr<ActivitySpy> activity = std::make_shared<ActivitySpy>();
};

struct EligibilityCase {
  const char* name;
  std::function<void(Job&)> change;
  bool eligible;
};

class EligibilityTest : public ::testing::TestWithParam<EligibilityCase> {};

// Tests each eligibility rule on its own.
TEST_P(EligibilityTest, AppliesTheRule) {
  const auto& c = GetParam();
  Job job = queueJob("a", "https://jobs.example.com/a");
  c.change(job);
  EXPECT_EQ(AutoApplyQueue::eligibleJobs({job}).size(), c.eligible ? 1U : 0U) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EligibilityTest,
    ::testing::Values(EligibilityCase{"guided", [](Job&) {}, true},
                      EligibilityCase{"manual policy", [](Job& j) { j.policy.mode = "manual"; }, false},
                      EligibilityCase{"excluded role", [](Job& j) { j.eligibility = "ineligible_role"; }, false},
                      EligibilityCase{"below minimum", [](Job& j) { j.experienceFit = "below_minimum"; }, false},
                      EligibilityCase{"applied", [](Job& j) { j.state = "applied"; }, false},
                      EligibilityCase{"rejected", [](Job& j) { j.state = "rejected"; }, false},
                      EligibilityCase{"archived", [](Job& j) { j.state = "archived"; }, false},
                      EligibilityCase{"skipped", [](Job& j) { j.state = "skipped"; }, false},
                      EligibilityCase{"Applied is another word", [](Job& j) { j.state = "Applied"; }, true},
                      EligibilityCase{"discovered", [](Job& j) { j.state = "discovered"; }, true}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.name); });

// Tests that the first eligible occurrence of an id or key wins, and that refused jobs claim neither.
TEST(Eligibility, KeepsTheFirstOfEachIdAndApplicationKey) {
  Job manual = queueJob("a", "https://jobs.example.com/x");
  manual.policy.mode = "manual";
  const std::vector<Job> jobs = {
      manual,                                                      // refused: claims neither id nor key
      queueJob("a", "https://Jobs.Example.com/x/?utm_source=feed"),  // first a, first key x
      queueJob("b", "https://jobs.example.com/x#apply"),            // same key as a
      queueJob("a", "https://jobs.example.com/y"),                  // repeated id: does not claim y
      queueJob("c", "https://jobs.example.com/y"),
  };
  EXPECT_EQ(ids(AutoApplyQueue::eligibleJobs(jobs)), (std::vector<std::string>{"a", "c"}));
}

// Tests that the queue stores its list as a JSON array of jobs after each change and reloads it.
TEST_F(QueueModelTest, PersistsTheQueuedJobsAsAJsonArray) {
  const Job a = queueJob("a", "https://jobs.example.com/a");
  const Job b = queueJob("b", "https://jobs.example.com/b");
  {
    auto queue = makeQueue();
    queue->enqueue(a);
    queue->enqueue(b);
    EXPECT_EQ(storedJobs(*defaults, kKey), (std::vector<Job>{a, b}));
    const auto bytes = defaults->data(kKey).value();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).front(), '[');
    queue->removeQueuedJob("a");
    queue->removeQueuedJob("b");
    EXPECT_TRUE(defaults->data(kKey).hasValue()) << "an empty queue is stored as an empty array";
    EXPECT_EQ(storedJobs(*defaults, kKey), std::vector<Job>{});
    queue->enqueue(b);
  }
  auto reloaded = makeQueue();
  EXPECT_EQ(reloaded->queuedJobs().get(), std::vector<Job>{b});
}

// Tests that jobs no longer eligible are dropped at load and the store is rewritten without them.
TEST_F(QueueModelTest, DropsAppliedAndIneligibleJobsAtLoad) {
  Job applied = queueJob("applied", "https://jobs.example.com/1");
  applied.state = "applied";
  Job excluded = queueJob("excluded", "https://jobs.example.com/2");
  excluded.eligibility = "non_us_only";
  const Job kept = queueJob("kept", "https://jobs.example.com/3");
  json::Json array = json::Json::array();
  for (const auto& job : {applied, excluded, kept}) array.push_back(job.toJson());
  store(*defaults, kKey, array.dump());

  auto queue = makeQueue();
  EXPECT_EQ(ids(queue->queuedJobs().get()), std::vector<std::string>{"kept"});
  EXPECT_EQ(ids(storedJobs(*defaults, kKey)), std::vector<std::string>{"kept"});
}

std::string storedText(UserDefaults& defaults, const std::string& key) {
  const auto bytes = defaults.data(key).value();
  return std::string(bytes.begin(), bytes.end());
}

// Tests that a stored record that cannot be read costs only itself: five good jobs and one with a
// numeric url load as the five, the bad record's text is kept and announced, and neither the load
// nor later edits drop it from the store.
TEST_F(QueueModelTest, KeepsStoredRecordsItCannotRead) {
  json::Json array = json::Json::array();
  std::vector<std::string> good;
  for (int i = 1; i <= 5; ++i) {
    good.push_back("job-" + std::to_string(i));
    array.push_back(queueJob(good.back(), "https://jobs.example.com/" + std::to_string(i)).toJson());
  }
  json::Json bad = queueJob("bad", "https://jobs.example.com/bad").toJson();
  bad["url"] = 5;
  array.insert(array.begin() + 2, bad);
  store(*defaults, kKey, array.dump());

  auto queue = makeQueue();
  EXPECT_EQ(ids(queue->queuedJobs().get()), good);
  ASSERT_EQ(queue->unreadableRecords()->size(), 1U);
  EXPECT_EQ(json::parse(queue->unreadableRecords()->front()), bad);
  EXPECT_NE(queue->message()->find("could not be read"), std::string::npos) << queue->message().get();

  const auto storedRecords = [&] { return json::parse(storedText(*defaults, kKey)); };
  const auto keepsTheBadRecord = [&](std::size_t jobs) {
    const json::Json stored = storedRecords();
    ASSERT_EQ(stored.size(), jobs + 1);
    EXPECT_EQ(stored.back(), bad);
  };
  keepsTheBadRecord(5);
  queue->enqueue(queueJob("added", "https://jobs.example.com/added"));
  keepsTheBadRecord(6);
  for (const auto& id : good) queue->removeQueuedJob(id);
  queue->removeQueuedJob("added");
  keepsTheBadRecord(0);

  // The next launch finds the same record again, and still only that one.
  auto reloaded = makeQueue();
  EXPECT_TRUE(reloaded->queuedJobs()->empty());
  EXPECT_EQ(reloaded->unreadableRecords().get(), queue->unreadableRecords().get());
}

// Tests that a record that is not read stays stored byte for byte as it was, not written again in
// another form: its spacing, its number written as 5.0E0, its escaped characters and its key order
// are all kept through the load and later edits, and the next launch finds the same text.
TEST_F(QueueModelTest, KeepsAnUnreadRecordsTextAsStored) {
  const std::string good = queueJob("good", "https://jobs.example.com/good").toJson().dump();
  const std::string odd = R"({ "url" : 5.0E0,  "id": "odd \"quoted\" [x]", "note": "caf\u00e9",
    "list": [ {"a": [] }, 1e2 ] })";
  store(*defaults, kKey, "[" + good + ",\n  " + odd + "\n]");

  auto queue = makeQueue();
  EXPECT_EQ(ids(queue->queuedJobs().get()), std::vector<std::string>{"good"});
  EXPECT_EQ(queue->unreadableRecords().get(), std::vector<std::string>{odd});
  const auto keepsTheText = [&] {
    const std::string stored = storedText(*defaults, kKey);
    EXPECT_NE(stored.find(odd), std::string::npos) << stored;
  };
  keepsTheText();
  queue->enqueue(queueJob("added", "https://jobs.example.com/added"));
  keepsTheText();
  queue->removeQueuedJob("good");
  queue->removeQueuedJob("added");
  keepsTheText();
  EXPECT_EQ(makeQueue()->unreadableRecords().get(), std::vector<std::string>{odd});
}

// Tests that a stored value that is no JSON array at all is kept aside before the next edit
// writes a new queue, and said so.
TEST_F(QueueModelTest, KeepsAnUnreadableStoredValueAside) {
  const std::string damaged = R"([{"id": "cut short")";
  store(*defaults, kKey, damaged);
  auto queue = makeQueue();
  EXPECT_TRUE(queue->queuedJobs()->empty());
  EXPECT_EQ(queue->unreadableRecords().get(), std::vector<std::string>{damaged});
  EXPECT_NE(queue->message()->find("kept aside"), std::string::npos) << queue->message().get();
  queue->enqueue(queueJob("a", "https://jobs.example.com/a"));
  EXPECT_EQ(ids(storedJobs(*defaults, kKey)), std::vector<std::string>{"a"});
  const auto aside = defaults->array(std::string(kKey) + ".unreadable");
  ASSERT_TRUE(aside.hasValue());
  EXPECT_EQ(aside.value(), (DefaultsArray{DefaultsData(damaged.begin(), damaged.end())}));
}

// Tests that the stored array loads to the same jobs, or to none, as the strict parser reads it:
// texts only the strict parser accepts still load; damaged ones leave the queue empty, the stored
// bytes untouched and a copy of them aside.
TEST_F(QueueModelTest, StoredTextIsReadAsTheStrictParserReadsIt) {
  const std::string kept = queueJob("kept", "https://jobs.example.com/k").toJson().dump();
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases{
      {"plain array", "[" + kept + "]", {"kept"}},
      {"byte-order mark", "\xEF\xBB\xBF[" + kept + "]", {"kept"}},
      {"white space around", " \n[" + kept + "]\t", {"kept"}},
      {"not JSON", "[{id: 1}]", {}},
      {"cut short", "[" + kept.substr(0, kept.size() / 2), {}},
      {"invalid UTF-8", "[" + kept + ", \"\xC3\x28\"]", {}},
      {"an object", "{\"jobs\": [" + kept + "]}", {}},
      {"text after the array", "[" + kept + "] []", {}},
      {"null", "null", {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    auto stored = UserDefaults::inMemory();
    store(*stored, kKey, row.text);
    auto queue = AutoApplyQueue::create(driver, activity, 3, kKey, {stored, clock});
    EXPECT_EQ(ids(queue->queuedJobs().get()), row.ids);
    if (row.ids.empty()) {
      EXPECT_EQ(storedText(*stored, kKey), row.text);
      const auto aside = stored->array(std::string(kKey) + ".unreadable");
      EXPECT_EQ(aside.valueOr({}), (DefaultsArray{DefaultsData(row.text.begin(), row.text.end())}));
    }
  }
}

// Tests that a stored value that is not data at all (a text, even one holding a queue, a flag, a
// list) is kept aside as it was, said so, and not written over by the next edit.
TEST_F(QueueModelTest, KeepsAStoredValueOfAnotherTypeAside) {
  struct Case {
    const char* name;
    DefaultsValue value;
  };
  const std::vector<Case> cases{
      {"text holding a queue", DefaultsValue(std::string(R"([{"id":"x"}])"))},
      {"flag", DefaultsValue(true)},
      {"list", DefaultsValue(DefaultsArray{DefaultsValue("a"), DefaultsValue(std::int64_t{2})})},
      {"dictionary", DefaultsValue(DefaultsDictionary{{"jobs", DefaultsValue(DefaultsData{'[', ']'})}})},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    auto stored = UserDefaults::inMemory();
    stored->set(kKey, row.value);
    auto queue = AutoApplyQueue::create(driver, activity, 3, kKey, {stored, clock});
    EXPECT_TRUE(queue->queuedJobs()->empty());
    EXPECT_EQ(queue->unreadableRecords()->size(), 1U);
    EXPECT_NE(queue->message()->find("kept aside"), std::string::npos) << queue->message().get();
    queue->enqueue(queueJob("a", "https://jobs.example.com/a"));
    EXPECT_EQ(ids(storedJobs(*stored, kKey)), std::vector<std::string>{"a"});
    EXPECT_EQ(stored->array(std::string(kKey) + ".unreadable").valueOr({}), DefaultsArray{row.value});
    // A later launch keeps the one copy.
    auto relaunched = AutoApplyQueue::create(driver, activity, 3, kKey, {stored, clock});
    EXPECT_EQ(ids(relaunched->queuedJobs().get()), std::vector<std::string>{"a"});
    EXPECT_EQ(stored->array(std::string(kKey) + ".unreadable").valueOr({}), DefaultsArray{row.value});
  }
}

// Tests that a queue without a storage key neither reads nor writes the settings.
TEST_F(QueueModelTest, StoresNothingWithoutAKey) {
  auto queue = makeQueue(std::nullopt);
  queue->enqueue(queueJob("a", "https://jobs.example.com/a"));
  EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
}

// Tests that duplicates by id or application key and applied or ineligible jobs cannot be enqueued.
TEST_F(QueueModelTest, EnqueueRefusesDuplicatesAndClosedJobs) {
  auto queue = makeQueue();
  queue->enqueue(queueJob("a", "https://jobs.example.com/a?b=2&a=1"));
  queue->enqueue(queueJob("a", "https://jobs.example.com/other"));
  queue->enqueue(queueJob("b", "https://JOBS.example.com/a/?a=1&b=2&utm_campaign=x"));
  Job applied = queueJob("c", "https://jobs.example.com/c");
  applied.state = "applied";
  queue->enqueue(applied);
  Job manual = queueJob("d", "https://jobs.example.com/d");
  manual.policy.mode = "manual";
  queue->enqueue(manual);
  EXPECT_EQ(ids(queue->queuedJobs().get()), std::vector<std::string>{"a"});
}

// Tests that toggling a job that matches a queued one only by application key unqueues the queued one.
TEST_F(QueueModelTest, ToggleMatchesByApplicationKey) {
  auto queue = makeQueue();
  queue->enqueue(queueJob("a", "https://jobs.example.com/a"));
  const Job sameApplication = queueJob("other-id", "https://jobs.example.com/a/#top");
  ASSERT_TRUE(queue->queuedJob(sameApplication).has_value());
  EXPECT_EQ(queue->queuedJob(sameApplication)->id, "a");
  queue->toggleQueuedJob(sameApplication);
  EXPECT_TRUE(queue->queuedJobs()->empty());
  queue->toggleQueuedJob(sameApplication);
  EXPECT_EQ(ids(queue->queuedJobs().get()), std::vector<std::string>{"other-id"});
}

// Tests publication: removing an unknown id still stores the list; removing applied jobs publishes only on change.
TEST_F(QueueModelTest, PublishesRemovalsAsTheRulesSay) {
  auto queue = makeQueue();
  queue->enqueue(queueJob("a", "https://jobs.example.com/a"));
  queue->enqueue(queueJob("b", "https://jobs.example.com/b"));
  int publications = 0;
  sigc::connection connection = queue->objectWillChange().connect([&] { ++publications; });
  defaults->remove(kKey);

  queue->removeQueuedJob("unknown");
  EXPECT_EQ(publications, 1);
  EXPECT_EQ(ids(storedJobs(*defaults, kKey)), (std::vector<std::string>{"a", "b"}));

  defaults->remove(kKey);
  queue->removeAppliedJobs({queueJob("a", "https://jobs.example.com/a")});
  EXPECT_EQ(publications, 1) << "nothing applied: no publication";
  EXPECT_FALSE(defaults->data(kKey).hasValue()) << "nothing applied: no store";

  Job appliedElsewhere = queueJob("z", "https://jobs.example.com/b/?ref=mail");
  appliedElsewhere.state = "applied";
  queue->removeAppliedJobs({appliedElsewhere});
  EXPECT_EQ(ids(queue->queuedJobs().get()), std::vector<std::string>{"a"});
  EXPECT_EQ(ids(storedJobs(*defaults, kKey)), std::vector<std::string>{"a"});
  EXPECT_EQ(publications, 2);
  connection.disconnect();
}

// Tests the clamp of the worker limit to 1...3.
TEST_F(QueueModelTest, ClampsConcurrencyToOneToThree) {
  const std::pair<int, int> cases[] = {{-2, 1}, {0, 1}, {1, 1}, {3, 3}, {7, 3}, {10, 3}};
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(makeQueue(std::nullopt, given)->maxConcurrentJobs(), expected) << given;
  }
}

// Tests stop from idle: stopped with the default sentence, deferral off, nothing cancelled, no activity call.
TEST_F(QueueModelTest, StopWhileIdle) {
  auto queue = makeQueue();
  queue->stop();
  EXPECT_EQ(queue->state().get(), AutoApplyQueue::State::stopped);
  EXPECT_EQ(queue->message().get(), "Auto Apply stopped. Prepared applications remain in Review.");
  EXPECT_EQ(driver->calls(), std::vector<std::string>{"defer:off"});
  EXPECT_TRUE(activity->calls.empty());
  queue->retry();
  queue->skip();
  queue->stop("Second.");
  EXPECT_EQ(queue->message().get(), "Second.");
  EXPECT_TRUE(activity->calls.empty());
}

// Tests the skip error's description, also with an empty reason.
TEST(AutoApplyDriverErrorTest, DescribesTheSkip) {
  EXPECT_STREQ(AutoApplyDriverError::skip("This application is already recorded as applied.").what(),
               "Skipped automatically: This application is already recorded as applied.");
  EXPECT_STREQ(AutoApplyDriverError::skip("").what(), "Skipped automatically: ");
  EXPECT_EQ(AutoApplyDriverError::skip("Closed.").reason(), "Closed.");
}

class InhibitorSpy final : public ActivityInhibitor {
 public:
  std::uint32_t inhibit(const std::string& reason) override {
    calls.push_back("inhibit:" + reason);
    return ++cookie;
  }
  void uninhibit(std::uint32_t c) override { calls.push_back("uninhibit:" + std::to_string(c)); }
  std::vector<std::string> calls;
  std::uint32_t cookie = 40;
};

// Tests that the background activity holds one inhibition at a time and releases it on end and release.
TEST(AutoApplyBackgroundActivityTest, HoldsOneInhibition) {
  auto spy = std::make_shared<InhibitorSpy>();
  {
    AutoApplyBackgroundActivity activity(spy);
    activity.end();
    activity.begin();
    activity.begin();
    EXPECT_TRUE(activity.isHeld());
    activity.end();
    activity.end();
    activity.begin();
  }
  EXPECT_EQ(spy->calls, (std::vector<std::string>{"inhibit:Preparing queued job applications in Tavix", "uninhibit:41",
                                                  "inhibit:Preparing queued job applications in Tavix",
                                                  "uninhibit:42"}));
}

// Tests that a refused inhibition (cookie 0) is not held, and that the process's inhibitor is the default.
TEST(AutoApplyBackgroundActivityTest, UsesTheProcessInhibitor) {
  auto spy = std::make_shared<InhibitorSpy>();
  spy->cookie = std::numeric_limits<std::uint32_t>::max();  // the next cookie wraps to 0: refused
  AutoApplyBackgroundActivity::setProcessInhibitor(spy);
  {
    AutoApplyBackgroundActivity activity;
    activity.begin();
    EXPECT_FALSE(activity.isHeld());
  }
  AutoApplyBackgroundActivity::setProcessInhibitor(nullptr);
  EXPECT_EQ(spy->calls.size(), 1U);
}

}  // namespace
}  // namespace tavix::test
