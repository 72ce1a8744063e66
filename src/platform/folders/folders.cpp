/*
 * Works out the user's configuration, data and cache folders from the XDG variables, falling back
 * to places under the home folder. The other functions append the application's name or map a
 * macOS-style path onto the same bases. Nothing is kept between calls.
 */
#include "platform/folders/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tavix::folders {
namespace {

constexpr const char* kApplicationFolder = "Tavix";

// Unset, empty and relative values all come back as an empty path, which callers take as the sign
// to fall back.
std::filesystem::path absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') {
    return {};
  }
  return std::filesystem::path(value);
}

std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
  std::filesystem::path folder = absoluteFromEnvironment(variable);
  return folder.empty() ? home() / fallbackUnderHome : folder;
}

}  // namespace

std::filesystem::path home() {
  std::filesystem::path folder = absoluteFromEnvironment("HOME");
  if (!folder.empty()) {
    return folder;
  }
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit, hence the fixed size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* result = nullptr;
  // A user without an entry gives return value 0 and a null result, so both are tested. pw_dir
  // points into buffer; the returned path is a copy.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] == '/') {
    return std::filesystem::path(result->pw_dir);
  }
  return std::filesystem::path("/");
}

std::filesystem::path configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path cacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path applicationSupport() { return dataHome(); }
std::filesystem::path caches() { return cacheHome(); }

std::filesystem::path applicationData() { return dataHome() / kApplicationFolder; }
std::filesystem::path applicationCaches() { return cacheHome() / kApplicationFolder; }
std::filesystem::path applicationConfig() { return configHome() / kApplicationFolder; }

std::filesystem::path homeRelative(std::string_view relativePath) {
  // Drops a leading slash; otherwise home() / "/x" would be "/x", outside the home folder.
  const std::filesystem::path relative = std::filesystem::path(relativePath).relative_path();
  auto part = relative.begin();
  if (part == relative.end() || *part != "Library") {
    return home() / relative;
  }
  ++part;
  if (part == relative.end()) {
    return dataHome();
  }
  std::filesystem::path base;
  std::filesystem::path rest;
  if (*part == "Caches") {
    base = cacheHome();
    ++part;
  } else if (*part == "Application Support") {
    base = dataHome();
    ++part;
  } else if (*part == "Preferences") {
    base = configHome();
    ++part;
  } else {
    // part stays where it is, so "Library/Fonts/a" keeps "Fonts", while "Library/Caches/a" becomes
    // cacheHome()/a.
    base = dataHome();
  }
  for (; part != relative.end(); ++part) {
    rest /= *part;
  }
  // Joining an empty rest would add a trailing slash to base.
  return rest.empty() ? base : base / rest;
}

}  // namespace tavix::folders
