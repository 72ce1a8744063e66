#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavix {

// The child could not be started; what() says why (for example "Failed to execute child process
// “/x” (No such file or directory)").
class ProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ChildProcessOptions {
  std::filesystem::path executable;
  std::vector<std::string> arguments;  // after the executable
  // The child's whole environment; nullopt inherits this process's.
  std::optional<std::map<std::string, std::string>> environment;
  // The child's working folder; nullopt keeps this process's.
  std::optional<std::filesystem::path> workingDirectory;
};

// A child process. Standard input is the null device; standard output and standard error both go
// to this application's standard error, so the child's output lands in the application's log
// rather than on whoever reads our standard output; no other descriptor reaches it.
//
// The child is reaped from the main loop as soon as it exits. Letting the object go neither waits for nor
// terminates the child. Owners compare children by identity (the shared pointer), never by pid.
class ChildProcess {
 public:
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Throws ProcessError when the executable cannot be started.
  [[nodiscard]] static std::shared_ptr<ChildProcess> spawn(const ChildProcessOptions& options);

  // True until the child has exited (or been killed) and been reaped by the main loop.
  [[nodiscard]] bool isRunning() const;
  // The status the child exited with once it has been reaped; nullopt while it runs or when a
  // signal ended it.
  [[nodiscard]] std::optional<int> exitCode() const;
  // Asks the child to end with SIGTERM and returns at once; nothing happens once it has exited.
  void terminate();
  // The child's process id, kept after it has exited.
  [[nodiscard]] pid_t pid() const noexcept { return pid_; }

 private:
  struct Exit;
  ChildProcess(pid_t pid, std::shared_ptr<Exit> exit) : pid_(pid), exit_(std::move(exit)) {}
  pid_t pid_;
  std::shared_ptr<Exit> exit_;
};

}  // namespace tavix
