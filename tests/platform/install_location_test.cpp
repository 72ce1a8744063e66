// Where the program's own files are: the install prefix from the executable's path and the folders
// under it, and the build tree the tests run from.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/bundle/install_location.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;
namespace where = install_location;

// Tests that the prefix is the folder above the program folder, wherever that lies, and that a
// program outside a program folder has none.
TEST(InstallLocation, PrefixFollowsTheExecutable) {
  struct Case {
    const char* executable;
    std::optional<fs::path> prefix;
  };
  const Case cases[] = {
      {"/usr/bin/tavix", fs::path("/usr")},
      {"/opt/tavix/bin/tavix", fs::path("/opt/tavix")},
      {"/tmp/stage/usr/local/bin/tavix", fs::path("/tmp/stage/usr/local")},
      {"/opt/tavix/tavix", std::nullopt},
      {"bin/tavix", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(where::prefixOf(c.executable), c.prefix);
  }
}

// Tests the folders under a prefix: the resources in share/tavix and the extension in a folder of
// its own under the library folder, both below the prefix itself.
TEST(InstallLocation, FoldersLieUnderThePrefix) {
  const fs::path prefix = "/opt/somewhere";
  EXPECT_EQ(where::resourcesFolder(prefix), prefix / "share/tavix");
  const fs::path extensions = where::webExtensionFolder(prefix);
  EXPECT_EQ(extensions.filename(), "web-extensions");
  EXPECT_EQ(extensions.parent_path().filename(), "tavix");
  EXPECT_TRUE(where::isInside(extensions, prefix)) << extensions;
}

// Tests that the test program itself runs from the build tree, whose folders are the generated
// bundle and the built extension, and that a folder beside the tree is not in it.
TEST(InstallLocation, TestsRunFromTheBuildTree) {
  const auto executable = where::runningExecutable();
  ASSERT_TRUE(executable.has_value());
  EXPECT_TRUE(where::isInBuildTree(*executable));
  EXPECT_EQ(fs::weakly_canonical(where::buildTree()), fs::weakly_canonical(TAVIX_BINARY_DIR));
  EXPECT_EQ(where::buildResourcesFolder(), where::buildTree() / "resources");
  EXPECT_EQ(where::buildWebExtensionFolder(), where::buildTree() / "webext");
  EXPECT_FALSE(where::isInBuildTree(fs::path(TAVIX_BINARY_DIR).string() + "-elsewhere/x"));
}

}  // namespace
}  // namespace tavix
