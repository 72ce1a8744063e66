// Tests of the async runtime on the GLib main context.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/async/signal_wait.h"
#include "platform/async/task.h"
#include "platform/async/wait_ledger.h"
#include "platform/observation/published.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

// Turns of the main loop until `predicate` holds (bounded, so a fault fails instead of hanging).
template <typename F>
bool spinUntil(F predicate, int maxIterations = 100000) {
  for (int i = 0; i < maxIterations && !predicate(); ++i) g_main_context_iteration(nullptr, FALSE);
  return predicate();
}

Task<int> value(int v) { co_return v; }

Task<int> throwsDeep(int depth) {
  if (depth == 0) throw std::runtime_error("deep failure");
  co_return co_await throwsDeep(depth - 1);
}

Task<int> sumOfNested() {
  int a = co_await value(1);
  // Named, not a temporary inside the co_await expression: GCC 12 can destroy such a temporary twice.
  auto inner = []() -> Task<int> { co_return co_await value(2) + co_await value(3); };
  int b = co_await inner();
  co_return a + b;
}

// Tests that nested awaits compose and that an error three awaits deep reaches the caller intact.
TEST(AsyncTask, NestedAwaitsAndDeepExceptions) {
  EXPECT_EQ(blockOn(sumOfNested()), 6);
  try {
    blockOn(throwsDeep(3));
    FAIL() << "expected the error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "deep failure");
  }
}

// Tests that spawned tasks start in the order they were spawned, after the current step, and
// interleave at suspension points on the one main thread.
TEST(AsyncTask, SpawnOrderingOnMainContext) {
  std::vector<std::string> log;
  auto worker = [&](std::string name) -> Task<void> {
    log.push_back(name + ":start");
    EXPECT_TRUE(isMainThread());
    co_await sleepFor(0ms);
    log.push_back(name + ":end");
  };
  auto a = spawn(worker("a"));
  auto b = spawn(worker("b"));
  log.push_back("spawned");
  ASSERT_TRUE(spinUntil([&] { return a.isDone() && b.isDone(); }));
  const std::vector<std::string> expected{"spawned", "a:start", "b:start", "a:end", "b:end"};
  EXPECT_EQ(log, expected);

  std::vector<int> order;
  for (int i = 0; i < 5; ++i) postToMain([&order, i] { order.push_back(i); });
  ASSERT_TRUE(spinUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Tests that two callers awaiting one spawned task see one run and the same result, and the same error.
TEST(AsyncTask, SharedSpawnedResult) {
  int runs = 0;
  // Coroutine lambdas that capture are named: a temporary closure would die before its frame.
  auto counted = [&]() -> Task<int> {
    ++runs;
    co_await sleepFor(5ms);
    co_return 42;
  };
  auto handle = spawn(counted());
  auto first = spawn(handle.value());
  auto second = spawn(handle.value());
  ASSERT_TRUE(spinUntil([&] { return first.isDone() && second.isDone(); }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(blockOn(first.value()), 42);
  EXPECT_EQ(blockOn(second.value()), 42);

  auto failing = spawn([]() -> Task<int> {
    co_await sleepFor(1ms);
    throw std::runtime_error("shared failure");
  }());
  for (int i = 0; i < 2; ++i) {
    try {
      blockOn(failing.value());
      FAIL();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "shared failure");
    }
  }
}

// Tests that cancelling a parent cancels the child it awaits, which surfaces CancellationError by type.
TEST(AsyncTask, CancellingParentCancelsAwaitedChild) {
  bool childSuspended = false;
  bool childSawCancellation = false;
  auto child = [&]() -> Task<void> {
    childSuspended = true;
    try {
      co_await sleepFor(10s);
    } catch (const CancellationError&) {
      childSawCancellation = true;
      throw;
    }
  };
  auto parentBody = [&]() -> Task<void> { co_await child(); };
  auto parent = spawn(parentBody());
  // The cancellation must reach a child that is waiting, not one that has yet to start.
  ASSERT_TRUE(spinUntil([&] { return childSuspended; }));
  parent.cancel();
  ASSERT_TRUE(spinUntil([&] { return parent.isDone(); }));
  EXPECT_TRUE(childSawCancellation);
  EXPECT_THROW(blockOn(parent.value()), CancellationError);

  // checkCancellation reports it without any suspension point.
  auto checker = spawn([]() -> Task<void> { co_await checkCancellation(); }());
  checker.cancel();
  EXPECT_THROW(blockOn(checker.value()), CancellationError);
}

// Tests that an awaiter of a spawned task can be cancelled without cancelling the shared task.
TEST(AsyncTask, CancelledAwaiterLeavesSharedTaskRunning) {
  auto shared = spawn([]() -> Task<int> {
    co_await sleepFor(20ms);
    co_return 7;
  }());
  auto caller = spawn(shared.value());
  spinUntil([] { return false; }, 20);
  caller.cancel();
  EXPECT_THROW(blockOn(caller.value()), CancellationError);
  EXPECT_FALSE(shared.isCancelled());
  EXPECT_EQ(blockOn(shared.value()), 7);
}

// A GIO-style operation that settles only when told to (or never), like a page function.
struct SlowOperation {
  GTask* pending = nullptr;
  GCancellable* seenCancellable = nullptr;
  void start(GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
    seenCancellable = cancellable;
    // check_cancellable off: the operation settles late, as WebKit's do.
    pending = g_task_new(nullptr, nullptr, callback, data);
    g_task_set_check_cancellable(pending, FALSE);
  }
  void settle(int value) {
    g_task_return_int(pending, value);
    g_object_unref(pending);
    pending = nullptr;
  }
};

Task<int> awaitSlow(SlowOperation& op) {
  co_return co_await awaitGio<int>(
      [&op](GCancellable* c, GAsyncReadyCallback cb, gpointer d) { op.start(c, cb, d); },
      [](GObject*, GAsyncResult* result, GError** error) {
        return static_cast<int>(g_task_propagate_int(G_TASK(result), error));
      });
}

// Tests that cancelling an await on a slow GIO call resumes within a few main-loop turns, that the
// GCancellable is cancelled, and that the late result is dropped; and that a normal result arrives.
TEST(AsyncGio, CancelResumesAtOnceAndDropsLateResult) {
  SlowOperation op;
  auto task = spawn(awaitSlow(op));
  ASSERT_TRUE(spinUntil([&] { return op.pending != nullptr; }));
  task.cancel();
  int turns = 0;
  while (!task.isDone() && turns < 10) {
    g_main_context_iteration(nullptr, FALSE);
    ++turns;
  }
  EXPECT_TRUE(task.isDone()) << "not resumed after " << turns << " turns";
  EXPECT_TRUE(g_cancellable_is_cancelled(op.seenCancellable));
  EXPECT_THROW(blockOn(task.value()), CancellationError);
  op.settle(5);  // the late result must be dropped without harm
  spinUntil([] { return false; }, 20);

  SlowOperation ok;
  auto okTask = spawn(awaitSlow(ok));
  ASSERT_TRUE(spinUntil([&] { return ok.pending != nullptr; }));
  ok.settle(9);
  EXPECT_EQ(blockOn(okTask.value()), 9);
}

// Tests that a GError becomes a GioError with the GError's message, and that a real GIO call works.
TEST(AsyncGio, ErrorsAndRealCall) {
  auto failing = []() -> Task<int> {
    co_return co_await awaitGio<int>(
        [](GCancellable*, GAsyncReadyCallback cb, gpointer d) {
          GTask* t = g_task_new(nullptr, nullptr, cb, d);
          g_task_return_new_error(t, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such thing");
          g_object_unref(t);
        },
        [](GObject*, GAsyncResult* r, GError** e) { return static_cast<int>(g_task_propagate_int(G_TASK(r), e)); });
  };
  try {
    blockOn(failing());
    FAIL();
  } catch (const GioError& e) {
    EXPECT_STREQ(e.what(), "no such thing");
    EXPECT_TRUE(e.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND));
  }

  auto readFile = []() -> Task<std::string> {
    GFile* file = g_file_new_for_path(TAVIX_SOURCE_DIR "/CMakeLists.txt");
    auto bytes = co_await awaitGio<GBytes*>(
        [file](GCancellable* c, GAsyncReadyCallback cb, gpointer d) { g_file_load_bytes_async(file, c, cb, d); },
        [](GObject* src, GAsyncResult* r, GError** e) { return g_file_load_bytes_finish(G_FILE(src), r, nullptr, e); });
    g_object_unref(file);
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data, size);
    g_bytes_unref(bytes);
    co_return text;
  };
  EXPECT_NE(blockOn(readFile()).find("project(Tavix"), std::string::npos);
}

// Tests that withTimeout fires and cancels the inner task, and passes a quick result through.
TEST(AsyncCombinators, TimeoutAndRace) {
  bool innerCancelled = false;
  auto slow = [&]() -> Task<int> {
    try {
      co_await sleepFor(10s);
    } catch (const CancellationError&) {
      innerCancelled = true;
      throw;
    }
    co_return 1;
  };
  EXPECT_THROW(blockOn(withTimeout(10ms, slow())), TimeoutError);
  ASSERT_TRUE(spinUntil([&] { return innerCancelled; }));
  EXPECT_EQ(blockOn(withTimeout(10s, value(3))), 3);

  auto after = [](std::chrono::milliseconds d, int v) -> Task<int> {
    co_await sleepFor(d);
    co_return v;
  };
  // The loser sleeps far longer than any pause a busy machine could put between the two starts.
  EXPECT_EQ(blockOn(race(after(10s, 1), after(1ms, 2))), 2);
}

// Tests that a task group whose second child fails cancels the third, and reports the failure.
TEST(AsyncCombinators, TaskGroupFailureCancelsSiblings) {
  bool thirdCancelled = false;
  auto third = [&]() -> Task<int> {
    try {
      co_await sleepFor(10s);
    } catch (const CancellationError&) {
      thirdCancelled = true;
      throw;
    }
    co_return 3;
  };
  auto children = [&](TaskGroup<int>& group) -> Task<void> {
    group.add([]() -> Task<int> {
      co_await sleepFor(1ms);
      co_return 1;
    }());
    group.add([]() -> Task<int> {
      co_await sleepFor(5ms);
      throw std::runtime_error("second failed");
    }());
    group.add(third());
    co_await group.waitAll();
  };
  try {
    blockOn(withTaskGroup<int>(children));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "second failed");
  }
  EXPECT_TRUE(thirdCancelled);

  // Each child ends in its turn, whatever the timing: a stalled main loop that finds several timers
  // due at once fires them in the order they were added, so plain sleeps could not fix the order.
  int turn = 0;
  auto collect = [&turn](TaskGroup<int>& group) -> Task<std::vector<int>> {
    for (const auto& [value, order] : std::vector<std::pair<int, int>>{{300, 2}, {100, 0}, {200, 1}}) {
      group.add([](int* turn, int value, int order) -> Task<int> {
        while (*turn != order) co_await sleepFor(1ms);
        ++*turn;
        co_return value;
      }(&turn, value, order));
    }
    co_return co_await group.waitAll();
  };
  EXPECT_EQ(blockOn(withTaskGroup<int>(collect)), (std::vector<int>{100, 200, 300})) << "completion order";
}

// ---- children that end before their caller goes on ------------------------------------------

// Runs the main loop, waking at least every 10 ms, until `predicate` holds or 30 s have passed.
template <typename F>
bool runUntil(F predicate) {
  const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const gint64 end = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!predicate() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return predicate();
}

// An await the runtime does not know: cancellation does not reach it, only resume() does.
struct Gate {
  std::coroutine_handle<> waiter;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) noexcept { waiter = h; }
  void await_resume() const noexcept {}
};

using Events = std::vector<std::string>;

// What the test sees of a child without touching its caller's frame, and how the child ends.
struct ChildProbe {
  bool slowCleanUp = false;  // once cancelled, the child cleans up until the test opens `cleanUp`
  Gate cleanUp;
  bool started = false;
  bool ended = false;
};

// A child that sleeps for an hour unless cancelled. Its clean-up runs after its last suspension
// and writes to its caller's state, as a child holding references into its caller's frame does.
Task<int> lingeringChild(ChildProbe& probe, Events& callerEvents) {
  struct CleanUp {
    ChildProbe& probe;
    Events& events;
    ~CleanUp() {
      events.push_back("child cleaned up");
      probe.ended = true;
    }
  } cleanUp{probe, callerEvents};
  probe.started = true;
  bool cancelled = false;
  try {
    co_await sleepFor(1h);
  } catch (const CancellationError&) {
    if (!probe.slowCleanUp) throw;
    cancelled = true;
  }
  if (cancelled) {
    co_await probe.cleanUp;
    throw CancellationError();
  }
  co_return 0;
}

Task<int> sleepsAnHour() {
  co_await sleepFor(1h);
  co_return 2;
}

Task<int> failsSoon() {
  co_await sleepFor(1ms);
  throw std::runtime_error("sibling failed");
}

Task<void> timesOut(ChildProbe& p, Events& e) { co_await withTimeout(20ms, lingeringChild(p, e)); }
Task<void> waitsAnHour(ChildProbe& p, Events& e) { co_await withTimeout(1h, lingeringChild(p, e)); }
Task<void> losesRace(ChildProbe& p, Events& e) { co_await race(lingeringChild(p, e), value(1)); }
Task<void> racesAnHour(ChildProbe& p, Events& e) { co_await race(lingeringChild(p, e), sleepsAnHour()); }

Task<void> groupSiblingFails(ChildProbe& p, Events& e) {
  auto children = [&](TaskGroup<int>& group) -> Task<void> {
    group.add(lingeringChild(p, e));
    group.add(failsSoon());
    co_await group.waitAll();
  };
  co_await withTaskGroup<int>(children);
}

Task<void> groupBodyThrows(ChildProbe& p, Events& e) {
  auto children = [&](TaskGroup<int>& group) -> Task<void> {
    group.add(lingeringChild(p, e));
    co_await sleepFor(1ms);
    throw std::runtime_error("body failed");
  };
  co_await withTaskGroup<int>(children);
}

Task<void> groupWaitsAll(ChildProbe& p, Events& e) {
  auto children = [&](TaskGroup<int>& group) -> Task<void> {
    group.add(lingeringChild(p, e));
    co_await group.waitAll();
  };
  co_await withTaskGroup<int>(children);
}

Task<void> groupAwaitsNext(ChildProbe& p, Events& e) {
  auto children = [&](TaskGroup<int>& group) -> Task<void> {
    group.add(lingeringChild(p, e));
    co_await group.next();
  };
  co_await withTaskGroup<int>(children);
}

struct StructuredCase {
  const char* name;
  Task<void> (*run)(ChildProbe&, Events&);
  bool cancelCaller;    // cancel the caller once the child is running
  const char* outcome;  // what the caller sees after the child has cleaned up
};

// The caller: its events live in its own frame, which ends when it returns.
Task<Events> callerOf(const StructuredCase& c, ChildProbe& probe) {
  Events events;
  try {
    co_await c.run(probe, events);
    events.push_back("returned");
  } catch (const TimeoutError&) {
    events.push_back("timed out");
  } catch (const CancellationError&) {
    events.push_back("cancelled");
  } catch (const std::runtime_error& e) {
    events.push_back(e.what());
  }
  co_return events;
}

class AsyncStructured : public ::testing::TestWithParam<std::tuple<StructuredCase, bool>> {};

// Tests that a time-out, a race and a task group end a cancelled child, clean-up included, before
// their caller goes on, whether the deadline passes, the other racer wins, a sibling or the body
// fails, or the caller is cancelled; for a child that ends at once when cancelled and for one
// whose clean-up takes a while.
TEST_P(AsyncStructured, ChildEndsBeforeItsCallerGoesOn) {
  const auto& [c, slowCleanUp] = GetParam();
  ChildProbe probe;
  probe.slowCleanUp = slowCleanUp;
  auto caller = spawn(callerOf(c, probe));
  if (c.cancelCaller) {
    ASSERT_TRUE(spinUntil([&] { return probe.started; }));
    caller.cancel();
  }
  if (slowCleanUp) {
    ASSERT_TRUE(runUntil([&] { return static_cast<bool>(probe.cleanUp.waiter); }));
    EXPECT_FALSE(spinUntil([&] { return caller.isDone(); }, 100)) << "the caller went on during the clean-up";
    probe.cleanUp.waiter.resume();
  }
  const Events events = blockOn(caller.value());
  EXPECT_EQ(events, (Events{"child cleaned up", c.outcome}));
  // A child left running would resume here and write into its caller's freed frame.
  EXPECT_TRUE(spinUntil([&] { return probe.ended; }));
}

INSTANTIATE_TEST_SUITE_P(
    AsyncCombinators, AsyncStructured,
    ::testing::Combine(
        ::testing::Values(StructuredCase{"TimeoutDeadline", timesOut, false, "timed out"},
                          StructuredCase{"TimeoutCallerCancelled", waitsAnHour, true, "cancelled"},
                          StructuredCase{"RaceLoser", losesRace, false, "returned"},
                          StructuredCase{"RaceCallerCancelled", racesAnHour, true, "cancelled"},
                          StructuredCase{"GroupSiblingFails", groupSiblingFails, false, "sibling failed"},
                          StructuredCase{"GroupBodyThrows", groupBodyThrows, false, "body failed"},
                          StructuredCase{"GroupCallerCancelledInWaitAll", groupWaitsAll, true, "cancelled"},
                          StructuredCase{"GroupCallerCancelledInNext", groupAwaitsNext, true, "cancelled"}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "SlowCleanUp" : "");
    });

// The runtime's timer sources attached to the default main context. Source ids are handed out in
// sequence, so every attached source has an id below that of a fresh one.
int attachedRuntimeTimers() {
  GSource* fresh = g_idle_source_new();
  const guint newest = g_source_attach(fresh, nullptr);
  g_source_destroy(fresh);
  g_source_unref(fresh);
  int count = 0;
  for (guint id = 1; id < newest; ++id) {
    GSource* source = g_main_context_find_source_by_id(nullptr, id);
    if (source != nullptr && g_strcmp0(g_source_get_name(source), MainTimer::kSourceName) == 0) ++count;
  }
  return count;
}

// Tests that a time-out's deadline and a sleep leave the main context when their work ends:
// cancelled, or finished long before the deadline.
TEST(AsyncTimers, NoTimerOutlivesItsWork) {
  const int before = attachedRuntimeTimers();
  auto pending = spawn(withTimeout(1h, sleepsAnHour()));
  // The deadline and the child's sleep are armed while the work runs.
  ASSERT_TRUE(spinUntil([&] { return attachedRuntimeTimers() == before + 2; }, 100));
  pending.cancel();
  EXPECT_THROW(blockOn(pending.value()), CancellationError);
  EXPECT_EQ(attachedRuntimeTimers(), before);

  for (int i = 0; i < 1000; ++i) ASSERT_EQ(blockOn(withTimeout(600s, value(i))), i);
  EXPECT_EQ(attachedRuntimeTimers(), before);
}

// Tests that thread-pool work runs off the main thread and resumes on it, errors included.
TEST(AsyncThreadPool, ResumesOnMainThread) {
  const auto mainId = std::this_thread::get_id();
  auto body = [&]() -> Task<bool> {
    auto workerId = co_await runOnThreadPool([] { return std::this_thread::get_id(); });
    co_return workerId != mainId && std::this_thread::get_id() == mainId;
  };
  EXPECT_TRUE(blockOn(body()));
  auto failing = []() -> Task<int> {
    co_return co_await runOnThreadPool([]() -> int { throw std::invalid_argument("bad input"); });
  };
  EXPECT_THROW(blockOn(failing()), std::invalid_argument);
}

// Tests that a continuation delivers its first value only, and that its await is cancellable.
TEST(AsyncContinuation, OneShotAndCancellable) {
  Continuation<std::string> answer;
  auto waiter = spawn([](Continuation<std::string> c) -> Task<std::string> { co_return co_await c; }(answer));
  spinUntil([] { return false; }, 5);
  answer.resume("first");
  answer.resume("second");
  EXPECT_EQ(blockOn(waiter.value()), "first");

  Continuation<int> never;
  auto cancelled = spawn([](Continuation<int> c) -> Task<int> { co_return co_await c; }(never));
  spinUntil([] { return false; }, 5);
  cancelled.cancel();
  EXPECT_THROW(blockOn(cancelled.value()), CancellationError);
  never.resume(1);  // late: dropped
  spinUntil([] { return false; }, 5);
}

// Tests that a wait for a change ends at the value's next assignment with the value stored, and at
// its limit when nothing is assigned, and leaves nothing connected to the value after either.
TEST(AsyncSignalWait, EndsAtTheNextAssignmentOrAtItsLimit) {
  struct Case {
    const char* name;
    bool assigns;
    std::chrono::milliseconds limit;
    bool emitted;
    int seen;
  };
  const Case cases[] = {
      {"assigned long before the limit", true, 30s, true, 7},
      {"nothing assigned", false, 1ms, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Published<int> value{0};
    auto waiting = [](Published<int>& observed, std::chrono::milliseconds limit) -> Task<std::pair<bool, int>> {
      const bool emitted = co_await nextEmissionWithin(observed.willChange(), limit);
      co_return std::pair{emitted, observed.get()};
    };
    auto waiter = spawn(waiting(value, c.limit));
    spinUntil([] { return false; }, 5);
    if (c.assigns) value = 7;
    const auto [emitted, seen] = blockOn(waiter.value());
    EXPECT_EQ(emitted, c.emitted);
    EXPECT_EQ(seen, c.seen);
    EXPECT_TRUE(value.willChange().empty());
  }
}

// Tests that the wait ledger sums a pause and a pool job under the line that awaited each, only
// while it is on, and that `between` keeps only the sites with waits in between.
TEST(AsyncWaitLedger, SumsEachWaitUnderItsLineWhileOn) {
  struct Case {
    const char* name;
    bool on;
    int recorded;  // sites recorded by the two awaits
  };
  const Case cases[] = {{"off", false, 0}, {"on", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wait_ledger::setEnabled(c.on);
    const auto before = wait_ledger::totals();
    auto waits = []() -> Task<int> {
      co_await sleepFor(2ms);
      co_return co_await runOnThreadPool([] { return 1; });
    };
    EXPECT_EQ(blockOn(waits()), 1);
    wait_ledger::setEnabled(false);
    const auto recorded = wait_ledger::between(before, wait_ledger::totals());
    ASSERT_EQ(static_cast<int>(recorded.size()), c.recorded);
    for (const auto& [site, sum] : recorded) {
      EXPECT_EQ(site.file, "async_test.cpp");
      EXPECT_EQ(sum.count, 1);
      if (site.kind == wait_ledger::Kind::pause) EXPECT_GE(sum.milliseconds, 2.0);
      EXPECT_TRUE(site.kind == wait_ledger::Kind::pause || site.kind == wait_ledger::Kind::pool);
    }
  }
}

// Tests that the pauses' share of the calls counts each moment once and only inside a call, so the
// calls' time less it is never negative: overlapping, nested, outliving and touching pauses.
TEST(AsyncWaitLedger, CoversTheCallsByTheUnionOfThePauses) {
  using S = wait_ledger::Stretch;
  struct Case {
    const char* name;
    std::vector<S> calls;
    std::vector<S> pauses;
    double covered;
  };
  const Case cases[] = {
      {"no pauses", {{0, 100}}, {}, 0},
      {"one pause inside", {{0, 100}}, {{10, 30}}, 20},
      {"overlapping pauses count once", {{0, 100}}, {{10, 50}, {30, 70}}, 60},
      {"a nested pause adds nothing", {{0, 100}}, {{10, 90}, {20, 40}}, 80},
      {"a pause outliving the call is clipped to it", {{0, 100}}, {{80, 200}}, 20},
      {"a pause set before the call is clipped to it", {{50, 100}}, {{0, 60}}, 10},
      {"pauses summing past the call cover at most the call", {{0, 100}}, {{0, 60}, {40, 100}, {50, 100}}, 100},
      {"touching pauses", {{0, 100}}, {{10, 20}, {20, 30}}, 20},
      {"a pause between two calls covers neither", {{0, 10}, {20, 30}}, {{10, 20}}, 0},
      {"a pause across two calls counts in each", {{0, 10}, {20, 30}}, {{5, 25}}, 10},
      {"overlapping calls count their union", {{0, 60}, {40, 100}}, {{50, 70}}, 20},
      {"calls and pauses out of order", {{20, 30}, {0, 10}}, {{25, 40}, {-5, 5}}, 10},
      {"empty and reversed stretches count nothing", {{0, 100}, {50, 40}}, {{60, 60}, {90, 10}}, 0},
      {"no calls", {}, {{0, 100}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double covered = wait_ledger::coveredMilliseconds(c.calls, c.pauses);
    EXPECT_DOUBLE_EQ(covered, c.covered);
  }
}

// Tests that the ledger keeps each wait's own stretch while on, in the order the waits ended.
TEST(AsyncWaitLedger, KeepsEachWaitsStretchWhileOn) {
  const auto first = wait_ledger::spellCount();
  wait_ledger::setEnabled(true);
  const auto before = std::chrono::steady_clock::now();
  auto waits = []() -> Task<int> {
    co_await sleepFor(3ms);
    co_return co_await runOnThreadPool([] { return 1; });
  };
  EXPECT_EQ(blockOn(waits()), 1);
  const auto after = std::chrono::steady_clock::now();
  wait_ledger::setEnabled(false);
  EXPECT_EQ(blockOn(waits()), 1);
  const auto spells = wait_ledger::spellsFrom(first);
  ASSERT_EQ(spells.size(), 2u);
  EXPECT_EQ(spells[0].site.kind, wait_ledger::Kind::pause);
  EXPECT_EQ(spells[1].site.kind, wait_ledger::Kind::pool);
  EXPECT_GE(spells[0].end - spells[0].start, 3ms);
  EXPECT_LE(spells[0].end, spells[1].start);
  for (const auto& spell : spells) {
    EXPECT_EQ(spell.site.file, "async_test.cpp");
    EXPECT_GE(spell.start, before);
    EXPECT_LE(spell.end, after);
  }
}

}  // namespace
}  // namespace tavix
