// The recorded walks the Corvane stand-in's decider is tested on: what the application's own scan
// and observation report on each step of a fixture application, step by step as a person walks it,
// kept in standins/corvane-runtime/tests/recorded/<family>.json. A walk compares what it observes
// now with the committed recording and fails when they differ, so the recording stays what the
// fixture pages produce; with TAVIX_RECORD_SNAPSHOTS=1 in the environment it writes the recording.
//
// Volatile parts are left out or made stable: the observation's id, the page position, the screen
// points and control generations, and the scan's field ids (time-stamped), which become "f1", "f2",
// … in the order the step's scan reports them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "scripts/embedded_observation.h"
#include "scripts/fixture_user.h"
#include "scripts/scan_fields.h"

namespace tavix::scripts::testing {

class SnapshotRecorder {
 public:
  SnapshotRecorder(FixtureUser& user, std::string family) : user_(user), family_(std::move(family)) {}

  // Scans and observes the step shown now, as the application does when it arrives on a step.
  void observe() {
    const json scanned = user_.run("return await " + scanFieldsScript(), {{"eagerOptionDiscovery", false}});
    json snapshot = user_.run(embeddedBrowserObservationScript());
    const json personOnly = user_.run(
        "return (window.fixtureSite?.personOnlyFields?.() ?? []).map((id) => document.getElementById(id))"
        ".filter(Boolean).map((element) => element.dataset.vornApplyField ?? null).filter(Boolean);");
    std::map<std::string, std::string> stable;
    const auto rename = [&](const json& id) -> json {
      if (!id.is_string()) return id;
      auto found = stable.find(id.get<std::string>());
      if (found == stable.end()) {
        found = stable.emplace(id.get<std::string>(), "f" + std::to_string(stable.size() + 1)).first;
      }
      return found->second;
    };
    json fields = json::array();
    for (const auto& field : scanned) {
      json kept = {{"id", rename(field.at("id"))}};
      for (const char* key : {"label", "name", "type", "required", "options"}) {
        if (field.contains(key)) kept[key] = field[key];
      }
      fields.push_back(kept);
    }
    for (const char* key : {"id", "position"}) snapshot.erase(key);
    for (auto& control : snapshot["controls"]) {
      for (const char* key : {"generation", "x", "y"}) control.erase(key);
      control["field_id"] = rename(control["field_id"]);
    }
    json labels = json::object();
    for (const auto& [id, label] : snapshot["fieldLabels"].items()) labels[rename(id).get<std::string>()] = label;
    snapshot["fieldLabels"] = labels;
    json stale = json::array();
    for (const auto& id : snapshot["staleFieldIDs"]) stale.push_back(rename(id));
    snapshot["staleFieldIDs"] = stale;
    json native = json::array();
    for (const auto& id : personOnly) native.push_back(rename(id));
    steps_.push_back({{"fields", fields}, {"snapshot", snapshot}, {"person_only", native}});
  }

  // Writes the recording (TAVIX_RECORD_SNAPSHOTS=1) or checks that the committed one is what the
  // walk observed.
  void finish() {
    const json walk = {{"family", family_}, {"steps", steps_}};
    const std::filesystem::path path = std::filesystem::path(TAVIX_SOURCE_DIR) / "standins" / "corvane-runtime" /
                                       "tests" / "recorded" / (family_ + ".json");
    const char* recording = std::getenv("TAVIX_RECORD_SNAPSHOTS");
    if (recording != nullptr && std::string(recording) == "1") {
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path) << walk.dump(1) << '\n';
      return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no recording " << path << "; record it with TAVIX_RECORD_SNAPSHOTS=1";
    std::stringstream text;
    text << in.rdbuf();
    const json committed = json::parse(text.str());
    ASSERT_EQ(committed.at("steps").size(), steps_.size()) << "the walk has other steps than " << path;
    for (std::size_t index = 0; index < steps_.size(); ++index) {
      EXPECT_EQ(committed["steps"][index], steps_[index])
          << "step " << index << " of " << path << " is not what the fixture pages produce now;"
          << " record it again with TAVIX_RECORD_SNAPSHOTS=1";
    }
  }

 private:
  FixtureUser& user_;
  std::string family_;
  json steps_ = json::array();
};

}  // namespace tavix::scripts::testing
