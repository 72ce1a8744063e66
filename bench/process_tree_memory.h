// Resident memory of this process and all its descendants (WebKit's web and network processes,
// also behind bwrap), from /proc.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace tavix::bench {

inline long rssKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

inline long treeRssKilobytes() {
  std::set<pid_t> tree{getpid()};
  bool grew = true;
  while (grew) {
    grew = false;
    auto closeDir = [](DIR* dir) { closedir(dir); };
    std::unique_ptr<DIR, decltype(closeDir)> proc(opendir("/proc"), closeDir);
    while (dirent* entry = readdir(proc.get())) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0 || tree.count(pid)) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), {});
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(text.substr(close + 2));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      if (tree.count(parent)) {
        tree.insert(pid);
        grew = true;
      }
    }
  }
  long total = 0;
  for (pid_t pid : tree) total += rssKilobytes(pid);
  return total;
}

}  // namespace tavix::bench
