#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/folders/folders.h"

namespace tavix::folders {
namespace {

// Saves HOME and the XDG variables and puts them back after each test.
class FoldersTest : public ::testing::Test {
 protected:
  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      set(name.c_str(), value);
    }
  }
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

// Tests the XDG folders with the variables set, unset, empty and relative.
TEST_F(FoldersTest, FollowsTheXdgVariables) {
  struct Case {
    const char* label;
    std::optional<std::string> xdg;
    std::string config;
    std::string data;
    std::string cache;
  };
  const Case cases[] = {
      {"unset", std::nullopt, "/home/u/.config", "/home/u/.local/share", "/home/u/.cache"},
      {"empty", "", "/home/u/.config", "/home/u/.local/share", "/home/u/.cache"},
      {"relative", "rel", "/home/u/.config", "/home/u/.local/share", "/home/u/.cache"},
      {"absolute", "/x", "/x/config", "/x/data", "/x/cache"},
  };
  set("HOME", "/home/u");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // An absolute value gets a per-variable suffix; other values are used as they are.
    auto value = [&](const char* suffix) -> std::optional<std::string> {
      if (!c.xdg) {
        return std::nullopt;
      }
      return c.xdg->starts_with("/") ? *c.xdg + suffix : *c.xdg;
    };
    set("XDG_CONFIG_HOME", value("/config"));
    set("XDG_DATA_HOME", value("/data"));
    set("XDG_CACHE_HOME", value("/cache"));
    EXPECT_EQ(configHome(), c.config);
    EXPECT_EQ(dataHome(), c.data);
    EXPECT_EQ(cacheHome(), c.cache);
    EXPECT_EQ(applicationSupport(), c.data);
    EXPECT_EQ(caches(), c.cache);
    EXPECT_EQ(applicationConfig(), std::filesystem::path(c.config) / "Tavix");
    EXPECT_EQ(applicationData(), std::filesystem::path(c.data) / "Tavix");
    EXPECT_EQ(applicationCaches(), std::filesystem::path(c.cache) / "Tavix");
  }
}

// Tests that a change of the environment is seen at the next call (nothing is cached).
TEST_F(FoldersTest, ReadsTheEnvironmentAtEachCall) {
  set("HOME", "/first");
  set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(home(), "/first");
  EXPECT_EQ(dataHome(), "/first/.local/share");
  set("HOME", "/second");
  set("XDG_CACHE_HOME", "/caches-now");
  EXPECT_EQ(home(), "/second");
  EXPECT_EQ(dataHome(), "/second/.local/share");
  EXPECT_EQ(cacheHome(), "/caches-now");
}

// Tests that without HOME the password database still gives an absolute home.
TEST_F(FoldersTest, FallsBackToThePasswordDatabase) {
  set("HOME", std::nullopt);
  EXPECT_TRUE(home().is_absolute());
  set("HOME", "not/absolute");
  EXPECT_TRUE(home().is_absolute());
}

// Tests the mapping of macOS home-relative paths onto the XDG folders.
TEST_F(FoldersTest, MapsLibraryPaths) {
  set("HOME", "/h");
  set("XDG_CONFIG_HOME", "/cfg");
  set("XDG_DATA_HOME", "/data");
  set("XDG_CACHE_HOME", "/cache");
  struct Case {
    const char* relative;
    const char* mapped;
  };
  const Case cases[] = {
      {"Library/Caches/Tavix/SessionLocks", "/cache/Tavix/SessionLocks"},
      {"Library/Caches", "/cache"},
      {"Library/Application Support/Tavix/WorkdaySignIns", "/data/Tavix/WorkdaySignIns"},
      {"Library/Preferences/x.json", "/cfg/x.json"},
      {"Library/Other/thing", "/data/Other/thing"},
      {"Library", "/data"},
      {".corvane/diagnostics", "/h/.corvane/diagnostics"},
      {"Desktop/Tavix/Agent", "/h/Desktop/Tavix/Agent"},
      {"LibraryX/a", "/h/LibraryX/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(homeRelative(c.relative), c.mapped);
  }
}

}  // namespace
}  // namespace tavix::folders
