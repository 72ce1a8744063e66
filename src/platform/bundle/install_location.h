#pragma once

// Where the program's own files are: in the build tree it was built in, or, once installed, beside
// the program under its install prefix. The installed layout is relative to the prefix (taken from
// the executable's own path), so a package built for any prefix finds its files wherever it lands.

#include <filesystem>
#include <optional>

namespace tavix::install_location {

// The running executable's path, from /proc/self/exe; nullopt when it cannot be read.
[[nodiscard]] std::optional<std::filesystem::path> runningExecutable();

// The build tree this code was built in (empty when the build named none).
[[nodiscard]] std::filesystem::path buildTree();
// Whether `path` lies in that build tree, symbolic links resolved.
[[nodiscard]] bool isInBuildTree(const std::filesystem::path& path);

// The install prefix of a program installed as `executable`: the folder that holds its program
// folder (bin/ for <prefix>/bin/tavix). Nullopt when `executable` does not lie in such a folder.
[[nodiscard]] std::optional<std::filesystem::path> prefixOf(const std::filesystem::path& executable);

// The prefix the build was configured to install into: where to look when the executable's own
// path tells nothing.
[[nodiscard]] std::filesystem::path configuredPrefix();

// Under an install prefix: the resources folder (<prefix>/share/tavix) and the folder of the
// web-process extension (<prefix>/<libdir>/tavix/web-extensions).
[[nodiscard]] std::filesystem::path resourcesFolder(const std::filesystem::path& prefix);
[[nodiscard]] std::filesystem::path webExtensionFolder(const std::filesystem::path& prefix);

// The build tree's folders for the same two: <build>/resources and <build>/webext.
[[nodiscard]] std::filesystem::path buildResourcesFolder();
[[nodiscard]] std::filesystem::path buildWebExtensionFolder();

// Whether `inner` lies inside `outer`, both made canonical (symbolic links resolved).
[[nodiscard]] bool isInside(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace tavix::install_location
