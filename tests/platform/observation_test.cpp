#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/task.h"
#include "platform/observation/keyed_task.h"
#include "platform/observation/published.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

// A model with two published properties, as views see them.
class CounterModel : public ObservableObject {
 public:
  Published<int> count{*this, 0};
  Published<std::vector<std::string>> names{*this};
};

// Tests that each assignment, equal values included, announces the new value before storing it,
// with the owner's objectWillChange first.
TEST(ObservationPublished, AnnouncesEveryAssignmentBeforeStoring) {
  CounterModel model;
  std::vector<std::string> events;
  sigc::connection ownerConnection = model.objectWillChange().connect([&] {
    events.push_back("object will change, count is " + std::to_string(model.count.get()));
  });
  sigc::connection valueConnection = model.count.willChange().connect([&](const int& next) {
    events.push_back("count will become " + std::to_string(next) + ", is " + std::to_string(model.count.get()));
  });

  model.count = 1;
  model.count = 1;  // equal value: announced too
  model.count.set(2);
  EXPECT_EQ(model.count.get(), 2);
  const std::vector<std::string> expected = {
      "object will change, count is 0", "count will become 1, is 0",
      "object will change, count is 1", "count will become 1, is 1",
      "object will change, count is 1", "count will become 2, is 1",
  };
  EXPECT_EQ(events, expected);
}

// Tests that connecting delivers nothing, and that a disconnected handler hears no more.
TEST(ObservationPublished, ConnectingDeliversNothingAndDisconnectStops) {
  Published<std::string> title("first");
  std::vector<std::string> seen;
  sigc::connection connection = title.willChange().connect([&](const std::string& next) { seen.push_back(next); });
  EXPECT_TRUE(seen.empty());
  title = "second";
  connection.disconnect();
  title = "third";
  EXPECT_EQ(seen, std::vector<std::string>{"second"});
  EXPECT_EQ(title.get(), "third");
}

// Tests that an in-place edit is announced with the edited value before it is stored.
TEST(ObservationPublished, ModifyAnnouncesTheEditedValue) {
  CounterModel model;
  model.names = {"a"};
  int ownerSignals = 0;
  std::vector<std::string> delivered;
  std::size_t sizeDuringSignal = 0;
  sigc::connection ownerConnection = model.objectWillChange().connect([&] { ++ownerSignals; });
  sigc::connection connection = model.names.willChange().connect([&](const std::vector<std::string>& next) {
    delivered = next;
    sizeDuringSignal = model.names->size();
  });
  model.names.modify([](std::vector<std::string>& names) { names.push_back("b"); });
  EXPECT_EQ(ownerSignals, 1);
  EXPECT_EQ(delivered, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(sizeDuringSignal, 1u);
  EXPECT_EQ(model.names->size(), 2u);
}

// Tells the thread it was destroyed on.
struct DestructionReport {
  std::promise<std::thread::id> thread;
  ~DestructionReport() { thread.set_value(std::this_thread::get_id()); }
};

// A list that reports its destruction (copies share the report; the last one to go sends it).
struct WatchedList {
  std::vector<std::string> names;
  std::shared_ptr<DestructionReport> report;
};

class ListModel : public ObservableObject {
 public:
  SharedPublished<WatchedList> list{*this};
};

// Tests that a shared value announces like a published one, that a reader holding it keeps the
// value it took across later assignments, and that a replaced value is destroyed off the
// assigning thread once its last reader lets it go.
TEST(ObservationSharedPublished, ReadersKeepWhatTheyTookAndTheReplacedValueIsFreedOffThread) {
  ListModel model;
  auto report = std::make_shared<DestructionReport>();
  auto destroyedOn = report->thread.get_future();
  model.list = WatchedList{{"a", "b"}, std::move(report)};
  std::vector<std::string> events;
  sigc::connection ownerConnection = model.objectWillChange().connect([&] { events.push_back("object"); });
  sigc::connection connection = model.list.willChange().connect([&](const WatchedList& next) {
    events.push_back("next " + std::to_string(next.names.size()) + ", now " + std::to_string(model.list->names.size()));
  });

  std::shared_ptr<const WatchedList> reader = model.list.shared();
  EXPECT_EQ(reader.get(), &model.list.get());  // the stored value itself, not a copy
  model.list.modify([](WatchedList& list) {
    list.names.push_back("c");
    list.report = nullptr;
  });
  EXPECT_EQ(events, (std::vector<std::string>{"object", "next 3, now 2"}));
  EXPECT_EQ(reader->names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(model.list->names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(destroyedOn.wait_for(0s), std::future_status::timeout);  // still read

  reader.reset();
  ASSERT_EQ(destroyedOn.wait_for(30s), std::future_status::ready);
  EXPECT_NE(destroyedOn.get(), std::this_thread::get_id());
}

// Records the runs of a keyed task: which keys started, finished or were cancelled.
struct RunLog {
  std::vector<std::string> events;
  Task<void> run(std::string key, std::chrono::milliseconds duration) {
    events.push_back("start " + key);
    try {
      co_await sleepFor(duration);
    } catch (const CancellationError&) {
      events.push_back("cancel " + key);
      throw;
    }
    events.push_back("finish " + key);
  }
};

Task<void> pause(std::chrono::milliseconds duration) { co_await sleepFor(duration); }

// Tests that a new key cancels the running task and starts one for the new key, while the same key
// again changes nothing, even after its task has finished.
TEST(ObservationKeyedTask, RestartsOnlyWhenTheKeyChanges) {
  RunLog log;
  // Alice's run would outlast the test; Bob's ends soon.
  const auto runFor = [&](std::string key) {
    const std::chrono::milliseconds duration = key.starts_with("alice") ? 10s : 50ms;
    return log.run(std::move(key), duration);
  };
  KeyedTask<std::string> task(runFor);
  task.update("alice");
  blockOn(pause(20ms));
  task.update("alice");
  blockOn(pause(20ms));
  task.update("bob");
  for (int i = 0; i < 500 && task.isRunning(); ++i) blockOn(pause(10ms));
  EXPECT_FALSE(task.isRunning());
  task.update("bob");
  blockOn(pause(20ms));
  const std::vector<std::string> expected = {"start alice", "cancel alice", "start bob", "finish bob"};
  EXPECT_EQ(log.events, expected);
  EXPECT_EQ(task.key(), "bob");
}

// Tests that stop() and destruction cancel the running task, and that after stop() the same key
// starts again.
TEST(ObservationKeyedTask, StopAndDestructionCancel) {
  RunLog log;
  {
    KeyedTask<int> task([&](int key) { return log.run(std::to_string(key), 10s); });
    task.update(1);
    blockOn(pause(20ms));
    task.stop();
    blockOn(pause(20ms));
    EXPECT_FALSE(task.key().has_value());
    task.update(1);
    blockOn(pause(20ms));
  }
  blockOn(pause(20ms));
  const std::vector<std::string> expected = {"start 1", "cancel 1", "start 1", "cancel 1"};
  EXPECT_EQ(log.events, expected);
}

}  // namespace
}  // namespace tavix
