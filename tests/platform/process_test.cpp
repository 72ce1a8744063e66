#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

// Tests that the pid and exit status of a child that exits at once are still its own: GLib may
// reap such a child before the spawn returns.
TEST_F(ProcessTest, KnowsThePidAndStatusOfAChildThatExitsAtOnce) {
  const fs::path report = root_ / "pid.txt";
  for (int round = 0; round < 20; ++round) {
    auto child = ChildProcess::spawn(
        {"/bin/sh", {"-c", "printf %s $$ > \"$0\"; exit \"$1\"", report.string(), std::to_string(round)}, {}, {}});
    blockOn(waitUntilStopped(child));
    ASSERT_EQ(std::to_string(child->pid()), files::readFile(report)) << "round " << round;
    EXPECT_EQ(child->exitCode(), round);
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

// Tests that terminate() asks the child to end, that the pid stays known afterwards and that the
// child has no exit status.
TEST_F(ProcessTest, TerminateEndsARunningChild) {
  auto child = ChildProcess::spawn({"/bin/sleep", {"30"}, {}, {}});
  const pid_t pid = child->pid();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(child->isRunning());
  EXPECT_EQ(child->exitCode(), std::nullopt);
  EXPECT_EQ(::kill(pid, 0), 0);
  child->terminate();
  blockOn(waitUntilStopped(child));
  EXPECT_FALSE(child->isRunning());
  EXPECT_EQ(child->exitCode(), std::nullopt) << "a signal ended it";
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

// Tests that a child that cannot be started is reported with what failed and why.
TEST_F(ProcessTest, ReportsAChildThatCannotStart) {
  struct Case {
    const char* label;
    ChildProcessOptions options;
    std::string expected;
  };
  const Case cases[] = {
      {"missing executable", {root_ / "no-such-program", {}, {}, {}},
       "Failed to execute child process “" + (root_ / "no-such-program").string() + "” (No such file or directory)"},
      {"not executable", {root_, {}, {}, {}},
       "Failed to execute child process “" + root_.string() + "” (Permission denied)"},
      {"missing folder", {"/bin/sh", {"-c", "true"}, {}, root_ / "no-such-folder"},
       "Failed to change to directory “" + (root_ / "no-such-folder").string() + "” (No such file or directory)"},
      {"unknown name", {"tavix-no-such-program", {}, {}, {}},
       "Failed to execute child process “tavix-no-such-program” (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      (void)ChildProcess::spawn(c.options);
      FAIL() << "the child started";
    } catch (const ProcessError& error) {
      EXPECT_EQ(std::string(error.what()), c.expected);
    }
  }
}

// Tests that a child still starts while this process has no standard error, its output going
// nowhere.
TEST_F(ProcessTest, StartsWithoutOurStandardError) {
  const int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ::close(STDERR_FILENO);
  const fs::path report = root_ / "ran";
  std::shared_ptr<ChildProcess> child;
  std::string failure;
  try {
    child = ChildProcess::spawn({"/bin/sh", {"-c", "echo lost; : > \"$0\"", report.string()}, {}, {}});
  } catch (const ProcessError& error) {
    failure = error.what();
  }
  // The child watch may hold the lowest free descriptor (2) until the child was reaped: standard
  // error comes back after that.
  if (child) blockOn(waitUntilStopped(child));
  const bool stopped = child && !child->isRunning();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ASSERT_TRUE(child) << failure;
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(fs::exists(report));
}

// Tests that a name without a slash is looked up on PATH and that no descriptor beyond the three
// standard streams reaches the child, even one left without close-on-exec.
TEST_F(ProcessTest, FindsNamesOnThePathAndPassesOnlyTheStandardStreams) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(leaked, 3);
  const fs::path report = root_ / "fds";
  auto child = ChildProcess::spawn({"sh", {"-c", "ls /proc/self/fd > \"$0\"", report.string()}, {}, {}});
  blockOn(waitUntilStopped(child));
  ::close(leaked);
  ASSERT_FALSE(child->isRunning());
  std::string listed = files::readFile(report);
  std::vector<std::string> descriptors;
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);) descriptors.push_back(line);
  // ls itself opens the folder it lists: one descriptor beyond the three streams.
  EXPECT_LE(descriptors.size(), 4u) << listed;
}

}  // namespace
}  // namespace tavix
