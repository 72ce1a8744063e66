// Memory (resident and proportional) and number of this process and all its descendants (WebKit's
// web and network processes, also behind bwrap), from /proc.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tavix::bench {

// The text of a /proc file, or empty when the process has gone meanwhile (reading a vanished
// process's file fails, and the library reports that by throwing).
inline std::string procText(pid_t pid, const char* file) {
  try {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  } catch (const std::exception&) {
    return {};
  }
}

inline long rssKilobytes(pid_t pid) {
  std::istringstream status(procText(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// This process and its descendants.
inline std::set<pid_t> processTree() {
  std::set<pid_t> tree{getpid()};
  bool grew = true;
  while (grew) {
    grew = false;
    auto closeDir = [](DIR* dir) { closedir(dir); };
    std::unique_ptr<DIR, decltype(closeDir)> proc(opendir("/proc"), closeDir);
    while (dirent* entry = readdir(proc.get())) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0 || tree.count(pid)) continue;
      const std::string text = procText(pid, "stat");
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
  return tree;
}

inline long treeRssKilobytes() {
  long total = 0;
  for (pid_t pid : processTree()) total += rssKilobytes(pid);
  return total;
}

// What one process of the tree holds, in kilobytes: its resident memory, the part of it that is its
// own (anonymous: heaps, JavaScript, images; shared memory: buffers shared with another process) and
// the part that is mapped files (the libraries, counted again in every process that maps them), and
// its proportional share (Pss: each shared page divided among the processes that map it).
struct ProcessMemory {
  pid_t pid = 0;
  std::string name;
  long rss = 0;
  long anonymous = 0;
  long files = 0;
  long shared = 0;
  long proportional = 0;
};

inline long statusKilobytes(const std::string& status, const char* key) {
  const auto at = status.find(std::string("\n") + key);
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 1 + std::string(key).size());
}

inline std::vector<ProcessMemory> treeMemory() {
  std::vector<ProcessMemory> processes;
  for (pid_t pid : processTree()) {
    const std::string status = "\n" + procText(pid, "status");
    ProcessMemory process{pid, procText(pid, "comm"), statusKilobytes(status, "VmRSS:"), statusKilobytes(status, "RssAnon:"),
                          statusKilobytes(status, "RssFile:"), statusKilobytes(status, "RssShmem:"),
                          statusKilobytes("\n" + procText(pid, "smaps_rollup"), "Pss:")};
    if (!process.name.empty() && process.name.back() == '\n') process.name.pop_back();
    if (process.rss > 0) processes.push_back(std::move(process));
  }
  return processes;
}

// The tree's proportional set size, in kilobytes: every process's Pss (smaps_rollup), in which a
// page shared by several processes counts a share in each, so the sum counts every page once.
// The resident sum counts WebKit's libraries (some 140 MB) again in every web process.
inline long treePssKilobytes() {
  long total = 0;
  for (pid_t pid : processTree()) total += statusKilobytes("\n" + procText(pid, "smaps_rollup"), "Pss:");
  return total;
}

// The memory the tree occupies, each page once within the tree, in kilobytes: every process's own resident memory
// (anonymous and shared) and every mapped file's resident pages once, as the most that any process
// of the tree has of that file resident. The sum of the processes' resident memory counts a library
// again in every process that maps it (WebKit's libraries, some 140 MB, in every web process); this
// counts it once, and at most what one process has of it (a file's pages that two processes touched
// apart are counted once too, so this is a floor where they differ). Unlike the proportional sum,
// it does not depend on what other processes of the machine map the same libraries: Pss divides a
// page among every process that maps it, those outside the tree too (other WebKit programs).
inline long treeDistinctKilobytes() {
  std::map<std::string, long> files;  // mapped file -> its largest resident size in one process
  long own = 0;
  for (pid_t pid : processTree()) {
    const std::string status = "\n" + procText(pid, "status");
    own += statusKilobytes(status, "RssAnon:") + statusKilobytes(status, "RssShmem:");
    std::map<std::string, long> mine;
    std::istringstream smaps(procText(pid, "smaps"));
    std::string mapped;
    for (std::string line; std::getline(smaps, line);) {
      if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
        // "start-end perms offset dev inode [path]": a file mapping has an inode other than 0 and a path.
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, mapped);
        if (inode == "0" || mapped.empty() || mapped.find("(deleted)") != std::string::npos) mapped.clear();
      } else if (!mapped.empty() && line.rfind("Rss:", 0) == 0) {
        mine[mapped] += std::atol(line.c_str() + 4);
      }
    }
    for (const auto& [file, kilobytes] : mine) files[file] = std::max(files[file], kilobytes);
  }
  for (const auto& [file, kilobytes] : files) own += kilobytes;
  return own;
}

// The processes of the tree, this one included.
inline long treeProcessCount() { return static_cast<long>(processTree().size()); }

}  // namespace tavix::bench
