// Reading a process's state from /proc, and stopping a process for as long as a test needs.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

namespace tavix::test {

// The state letter and parent of a process or thread, from its /proc "stat" file.
struct ProcStat {
  char state = 0;
  pid_t parent = 0;
};

inline std::optional<ProcStat> readProcStat(const std::filesystem::path& file) {
  std::ifstream stat(file);
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');  // the command name in parentheses may hold anything
  if (close == std::string::npos || close + 2 >= line.size()) return std::nullopt;
  std::istringstream rest(line.substr(close + 2));
  ProcStat result;
  if (!(rest >> result.state >> result.parent)) return std::nullopt;
  return result;
}

// Stops `pid` with SIGSTOP and waits until every one of its threads has stopped: kill() returns
// before a busy machine schedules the thread that takes the signal, and until then the process's
// other threads may still answer requests.
[[nodiscard]] inline bool stopProcess(pid_t pid) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (int attempt = 0; attempt < 500; ++attempt) {
    bool allStopped = true;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      const auto stat = readProcStat(task.path() / "stat");
      if (!stat || stat->state != 'T') allStopped = false;
    }
    if (!error && allStopped) return true;
    ::usleep(10'000);
  }
  return false;
}

}  // namespace tavix::test
