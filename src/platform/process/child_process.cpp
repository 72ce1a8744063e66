#include "platform/process/child_process.h"

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

extern char** environ;

namespace tavix {

namespace {

// Owns a posix_spawn attribute or file-action object for the length of one spawn.
struct SpawnSetup {
  posix_spawnattr_t attributes{};
  posix_spawn_file_actions_t actions{};
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::string quotedReason(const std::string& what, const std::string& path, int error) {
  return what + " “" + path + "” (" + std::generic_category().message(error) + ")";
}

}  // namespace

struct ChildProcess::Exit {
  bool running = true;
  int waitStatus = 0;
};

ChildProcess::~ChildProcess() = default;

std::shared_ptr<ChildProcess> ChildProcess::spawn(const ChildProcessOptions& options) {
  // posix_spawn starts the child without copying this process's page tables (a fork of the
  // application, with WebKit and its heaps mapped, costs tens of milliseconds) and reports a
  // failed exec or working folder as its error.
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (::fcntl(STDERR_FILENO, F_GETFD) >= 0) {
    posix_spawn_file_actions_adddup2(&setup.actions, STDERR_FILENO, STDOUT_FILENO);
  } else {
    // This process runs without a standard error: the child's output goes nowhere, and no file it
    // opens can take the place of its missing streams.
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // Only the three standard streams reach the child, whatever a library left without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  if (options.workingDirectory) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory->c_str());
  }
  // No blocked signals, and every signal's default action (GLib ignores SIGPIPE in this process).
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  std::string executable = options.executable.string();
  argv.push_back(executable.data());
  std::vector<std::string> arguments = options.arguments;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> entries;
  std::vector<char*> environment;
  if (options.environment) {
    entries.reserve(options.environment->size());
    for (const auto& [name, value] : *options.environment) entries.push_back(name + "=" + value);
    for (auto& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
  }
  char* const* envp = options.environment ? environment.data() : environ;

  pid_t pid = 0;
  // A name without a slash is looked up on PATH, as a shell would.
  const bool search = executable.find('/') == std::string::npos;
  const int failure = search ? ::posix_spawnp(&pid, executable.c_str(), &setup.actions, &setup.attributes, argv.data(), envp)
                             : ::posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, argv.data(), envp);
  if (failure != 0) {
    std::error_code ignored;
    if (options.workingDirectory && (!std::filesystem::is_directory(*options.workingDirectory, ignored) ||
                                     ::access(options.workingDirectory->c_str(), X_OK) != 0)) {
      throw ProcessError(quotedReason("Failed to change to directory", options.workingDirectory->string(), failure));
    }
    throw ProcessError(quotedReason("Failed to execute child process", executable, failure));
  }
  // Reaped from the main loop as soon as it exits, also after the object is gone.
  auto exit = std::make_shared<Exit>();
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, pid,
      [](GPid child, gint waitStatus, gpointer data) {
        auto& exit = **static_cast<std::shared_ptr<Exit>*>(data);
        exit.waitStatus = waitStatus;
        exit.running = false;
        g_spawn_close_pid(child);
      },
      new std::shared_ptr<Exit>(exit), [](gpointer data) { delete static_cast<std::shared_ptr<Exit>*>(data); });
  return std::shared_ptr<ChildProcess>(new ChildProcess(pid, std::move(exit)));
}

bool ChildProcess::isRunning() const { return exit_->running; }

std::optional<int> ChildProcess::exitCode() const {
  if (exit_->running || !WIFEXITED(exit_->waitStatus)) return std::nullopt;
  return WEXITSTATUS(exit_->waitStatus);
}

void ChildProcess::terminate() {
  // Until the child was reaped its pid cannot name another process.
  if (isRunning()) ::kill(pid_, SIGTERM);
}

}  // namespace tavix
