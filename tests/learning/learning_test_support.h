// Helpers of the learning suites: a job, an event, and reading a folder's files.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "learning/browser_learning_store.h"
#include "platform/files/files.h"
#include "platform/json/json.h"
#include "platform/settings/user_defaults.h"

namespace tavix::testing {

inline Job learningJob() {
  Job job;
  job.id = "job-7";
  job.url = "https://jobs.example.test/7";
  job.targetURL = job.url;
  job.title = "Data Engineer";
  job.company = "Northwind";
  return job;
}

inline BrowserLearningEvent sampleEvent(std::string id = "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8") {
  BrowserLearningEvent event;
  event.id = std::move(id);
  event.timestamp = Date(std::chrono::seconds(1772637607));  // 2026-03-04T15:20:07Z
  event.jobID = "job-7";
  event.jobTitle = "Data Engineer";
  event.company = "Northwind";
  event.step = 2;
  event.phase = "visual-proposal";
  event.state = "guard-approved";
  event.action = "Click Next";
  event.rationale = "The form is complete";
  event.context = "Step 2 of the application";
  return event;
}

inline mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The events file's list, read as a strict reader would.
inline std::vector<BrowserLearningEvent> storedEvents(const std::filesystem::path& file) {
  const json::Json array = json::parse(files::readFile(file));
  std::vector<BrowserLearningEvent> events;
  for (const auto& element : array) events.push_back(BrowserLearningEvent::fromJson(element));
  return events;
}

// Every line of a JSONL file, parsed; fails the test on a line that is no JSON object.
inline std::vector<json::Json> jsonLines(const std::filesystem::path& file) {
  const std::string text = files::readFile(file);
  std::vector<json::Json> lines;
  if (text.empty()) return lines;
  EXPECT_EQ(text.back(), '\n') << file;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    json::Json parsed;
    EXPECT_NO_THROW(parsed = json::parse(line)) << line;
    EXPECT_TRUE(parsed.is_object()) << line;
    lines.push_back(parsed);
    start = end + 1;
  }
  return lines;
}

}  // namespace tavix::testing
