#include "platform/process/child_process.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace tavix {

namespace {

// Runs in the child between fork and exec: the child writes its own process id to the pipe whose
// writing end `data` points to. GLib reaps a child that exits at once on its worker thread, which
// can clear the subprocess's identifier before the parent reads it; the pipe keeps the id.
void reportProcessID(gpointer data) {
  const int pipeEnd = *static_cast<const int*>(data);
  const pid_t self = ::getpid();
  [[maybe_unused]] const ssize_t written = ::write(pipeEnd, &self, sizeof self);
}

}  // namespace

ChildProcess::~ChildProcess() {
  // GLib's child watch holds its own reference until the child is reaped.
  g_object_unref(process_);
}

std::shared_ptr<ChildProcess> ChildProcess::spawn(const ChildProcessOptions& options) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);  // stdin: /dev/null
  const int stdoutCopy = ::dup(STDERR_FILENO);
  if (stdoutCopy >= 0) {
    g_subprocess_launcher_take_stdout_fd(launcher, stdoutCopy);  // the launcher closes it
  }
  if (options.environment) {
    std::vector<std::string> entries;
    entries.reserve(options.environment->size());
    for (const auto& [name, value] : *options.environment) {
      entries.push_back(name + "=" + value);
    }
    std::vector<gchar*> environ;
    for (auto& entry : entries) {
      environ.push_back(entry.data());
    }
    environ.push_back(nullptr);
    g_subprocess_launcher_set_environ(launcher, environ.data());  // copied
  }
  if (options.workingDirectory) {
    g_subprocess_launcher_set_cwd(launcher, options.workingDirectory->c_str());
  }

  std::vector<const gchar*> argv;
  argv.push_back(options.executable.c_str());
  for (const auto& argument : options.arguments) {
    argv.push_back(argument.c_str());
  }
  argv.push_back(nullptr);

  int idPipe[2] = {-1, -1};
  const bool piped = ::pipe2(idPipe, O_CLOEXEC) == 0;
  if (piped) g_subprocess_launcher_set_child_setup(launcher, reportProcessID, &idPipe[1], nullptr);

  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  pid_t reported = 0;
  if (piped) {
    // The spawn has returned once the child ran exec (closing its copy of the writing end), so the
    // read below finds the id or the end of the pipe at once.
    ::close(idPipe[1]);
    ssize_t got = 0;
    do {
      got = ::read(idPipe[0], &reported, sizeof reported);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof reported)) reported = 0;
    ::close(idPipe[0]);
  }
  if (process == nullptr) {
    std::string message = error != nullptr ? error->message : "The child process could not be started";
    g_clear_error(&error);
    throw ProcessError(message);
  }
  const gchar* identifier = g_subprocess_get_identifier(process);
  const pid_t pid = reported > 0 ? reported : identifier != nullptr ? static_cast<pid_t>(std::atol(identifier)) : 0;
  return std::shared_ptr<ChildProcess>(new ChildProcess(process, pid));
}

bool ChildProcess::isRunning() const {
  // GSubprocess clears its identifier once the child has been reaped.
  return g_subprocess_get_identifier(process_) != nullptr;
}

void ChildProcess::terminate() {
  if (isRunning()) {
    g_subprocess_send_signal(process_, SIGTERM);
  }
}

}  // namespace tavix
