/*
 * Works out where the program's files lie, from paths compiled in and the path of the running
 * executable. prefixOf() strips the program folder from that path, and the folder functions append
 * the installed layout to the prefix. isInside() tells whether a path lies in the build tree by
 * comparing resolved paths.
 */
#include "platform/bundle/install_location.h"

#include <system_error>
#include <vector>

// The build passes these in (src/platform/CMakeLists.txt); the fallbacks keep the file compilable on
// its own. The install folders are relative to the install prefix.
#ifndef TAVIX_BUILD_TREE
#define TAVIX_BUILD_TREE ""
#endif
#ifndef TAVIX_INSTALL_BINDIR
#define TAVIX_INSTALL_BINDIR "bin"
#endif
#ifndef TAVIX_INSTALL_DATADIR
#define TAVIX_INSTALL_DATADIR "share"
#endif
#ifndef TAVIX_INSTALL_PREFIX
#define TAVIX_INSTALL_PREFIX "/usr/local"
#endif
#ifndef TAVIX_INSTALL_LIBDIR
#define TAVIX_INSTALL_LIBDIR "lib"
#endif

namespace tavix::install_location {

std::optional<std::filesystem::path> runningExecutable() {
  std::error_code error;
  // With the error code, an unreadable link gives nullopt where the other overload would throw.
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) return std::nullopt;
  return executable;
}

std::filesystem::path buildTree() { return TAVIX_BUILD_TREE; }

// Compares whole parts, so /a/bc is not inside /a/b, as a plain text comparison would have it. A
// folder counts as inside itself, and a path that cannot be resolved gives false.
bool isInside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  std::error_code error;
  const auto innerPath = std::filesystem::weakly_canonical(inner, error);
  if (error) return false;
  const auto outerPath = std::filesystem::weakly_canonical(outer, error);
  if (error) return false;
  auto innerPart = innerPath.begin();
  for (auto outerPart = outerPath.begin(); outerPart != outerPath.end(); ++outerPart, ++innerPart) {
    if (outerPart->empty()) continue;  // trailing separator
    if (innerPart == innerPath.end() || *innerPart != *outerPart) return false;
  }
  return true;
}

bool isInBuildTree(const std::filesystem::path& path) {
  const auto tree = buildTree();
  return !tree.empty() && isInside(path, tree);
}

std::optional<std::filesystem::path> prefixOf(const std::filesystem::path& executable) {
  if (!executable.is_absolute()) return std::nullopt;
  // Walk up one folder for each part of the program folder's relative path ("bin", or deeper).
  auto folder = executable.parent_path();
  const std::filesystem::path programFolder(TAVIX_INSTALL_BINDIR);
  std::vector<std::filesystem::path> parts(programFolder.begin(), programFolder.end());
  // The deepest part is compared first. With "bin", /opt/x/bin/tavix gives /opt/x, while
  // /opt/x/tools/tavix gives nullopt.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (folder.filename() != *part) return std::nullopt;
    folder = folder.parent_path();
  }
  return folder;
}

std::filesystem::path configuredPrefix() { return TAVIX_INSTALL_PREFIX; }

std::filesystem::path resourcesFolder(const std::filesystem::path& prefix) {
  // The install folders must be relative, because path's / drops its left side when the right side
  // is absolute.
  return prefix / TAVIX_INSTALL_DATADIR / "tavix";
}

std::filesystem::path webExtensionFolder(const std::filesystem::path& prefix) {
  return prefix / TAVIX_INSTALL_LIBDIR / "tavix" / "web-extensions";
}

std::filesystem::path buildResourcesFolder() { return buildTree() / "resources"; }

std::filesystem::path buildWebExtensionFolder() { return buildTree() / "webext"; }

}  // namespace tavix::install_location
