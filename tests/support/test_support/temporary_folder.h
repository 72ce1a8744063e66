// A test fixture with a fresh folder for each test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <gtest/gtest.h>

namespace tavix::testing {

// `root_` is a new folder under the system temporary folder, named after `prefix`, made before
// each test and removed with everything in it afterwards. Fixtures that add to SetUp or TearDown
// call these first and last respectively.
class TemporaryFolderTest : public ::testing::Test {
 protected:
  explicit TemporaryFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path root_;

 private:
  std::string prefix_;
};

}  // namespace tavix::testing
