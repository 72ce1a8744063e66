#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/async/task.h"
#include "platform/files/files.h"
#include "platform/process/child_process.h"
#include "support/test_support/temporary_folder.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Task<void> waitUntilStopped(std::shared_ptr<ChildProcess> child) {
  // Bounded so that a child that never ends fails the test instead of hanging it.
  for (int i = 0; i < 500 && child->isRunning(); ++i) {
    co_await sleepFor(10ms);
  }
}

Task<void> pauseFor(std::chrono::milliseconds duration) { co_await sleepFor(duration); }

class ProcessTest : public testing::TemporaryFolderTest {
 protected:
  ProcessTest() : TemporaryFolderTest("tavix-process") {}
};

// Tests that the child gets its arguments, exactly the given environment, the working folder and
// the null device as standard input.
TEST_F(ProcessTest, PassesArgumentsEnvironmentFolderAndNullInput) {
  const fs::path report = root_ / "report.txt";
  fs::create_directory(root_ / "work");
  ChildProcessOptions options;
  options.executable = "/bin/sh";
  options.arguments = {"-c",
                       "if read -r line; then input=data; else input=eof; fi; "
                       "printf '%s|%s|%s|%s|%s' \"$PWD\" \"$GREETING\" \"${HOME-unset}\" \"$1\" \"$input\" > \"$2\"",
                       "sh", "two words", report.string()};
  options.environment = std::map<std::string, std::string>{{"GREETING", "hello there"}};
  options.workingDirectory = root_ / "work";
  auto child = ChildProcess::spawn(options);
  EXPECT_GT(child->pid(), 0);
  blockOn(waitUntilStopped(child));
  ASSERT_FALSE(child->isRunning());
  EXPECT_EQ(files::readFile(report), (root_ / "work").string() + "|hello there|unset|two words|eof");
}

// Tests that the pid of a child that exits at once is still its own: GLib may reap such a child
// before the spawn returns.
TEST_F(ProcessTest, KnowsThePidOfAChildThatExitsAtOnce) {
  const fs::path report = root_ / "pid.txt";
  for (int round = 0; round < 20; ++round) {
    auto child = ChildProcess::spawn({"/bin/sh", {"-c", "printf %s $$ > \"$0\"", report.string()}, {}, {}});
    blockOn(waitUntilStopped(child));
    ASSERT_EQ(std::to_string(child->pid()), files::readFile(report)) << "round " << round;
  }
}

// Tests that without an environment the child inherits ours.
TEST_F(ProcessTest, InheritsTheEnvironmentByDefault) {
  ::setenv("TAVIX_PROCESS_TEST_MARKER", "inherited", 1);
  const fs::path report = root_ / "env.txt";
  auto child = ChildProcess::spawn(
      {"/bin/sh", {"-c", "printf %s \"$TAVIX_PROCESS_TEST_MARKER\" > \"$0\"", report.string()}, {}, {}});
  blockOn(waitUntilStopped(child));
  ::unsetenv("TAVIX_PROCESS_TEST_MARKER");
  EXPECT_EQ(files::readFile(report), "inherited");
}

// Tests that the child's standard output and standard error both reach our standard error.
TEST_F(ProcessTest, SendsBothOutputStreamsToOurStandardError) {
  const fs::path captured = root_ / "stderr.txt";
  const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  const int savedStderr = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  std::shared_ptr<ChildProcess> child;
  try {
    child = ChildProcess::spawn({"/bin/sh", {"-c", "echo to-stdout; echo to-stderr >&2"}, {}, {}});
  } catch (...) {
  }
  ::dup2(savedStderr, STDERR_FILENO);
  ::close(savedStderr);
  ::close(file);
  ASSERT_TRUE(child);
  blockOn(waitUntilStopped(child));
  const std::string output = files::readFile(captured);
  EXPECT_NE(output.find("to-stdout"), std::string::npos) << output;
  EXPECT_NE(output.find("to-stderr"), std::string::npos) << output;
}

// Tests that terminate() asks the child to end, and that the pid stays known afterwards.
TEST_F(ProcessTest, TerminateEndsARunningChild) {
  auto child = ChildProcess::spawn({"/bin/sleep", {"30"}, {}, {}});
  const pid_t pid = child->pid();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(child->isRunning());
  EXPECT_EQ(::kill(pid, 0), 0);
  child->terminate();
  blockOn(waitUntilStopped(child));
  EXPECT_FALSE(child->isRunning());
  EXPECT_EQ(child->pid(), pid);
  child->terminate();  // a second request after the end does nothing
}

// Tests that letting the object go leaves the child running.
TEST_F(ProcessTest, ReleasingTheObjectDoesNotEndTheChild) {
  auto child = ChildProcess::spawn({"/bin/sleep", {"30"}, {}, {}});
  const pid_t pid = child->pid();
  child.reset();
  blockOn(pauseFor(50ms));
  EXPECT_EQ(::kill(pid, 0), 0);
  ::kill(pid, SIGKILL);
}

// Tests that a child that cannot be started is reported with GLib's reason.
TEST_F(ProcessTest, ReportsAChildThatCannotStart) {
  struct Case {
    const char* label;
    ChildProcessOptions options;
  };
  const Case cases[] = {
      {"missing executable", {root_ / "no-such-program", {}, {}, {}}},
      {"not executable", {root_, {}, {}, {}}},
      {"missing folder", {"/bin/sh", {"-c", "true"}, {}, root_ / "no-such-folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      (void)ChildProcess::spawn(c.options);
      FAIL() << "the child started";
    } catch (const ProcessError& error) {
      EXPECT_FALSE(std::string(error.what()).empty());
    }
  }
}

}  // namespace
}  // namespace tavix
