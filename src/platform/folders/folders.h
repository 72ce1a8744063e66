#pragma once

#include <filesystem>
#include <string_view>

namespace tavix::folders {

// Where the application keeps its files on Linux, in place of the macOS user-domain folders.
// Every call reads the environment afresh (GLib's g_get_user_*_dir cache theirs at first use), so
// tests that point HOME or XDG_* elsewhere see the change at once. Nothing here creates folders.

// $HOME, else the password database's home of the current user.
[[nodiscard]] std::filesystem::path home();

// The XDG base folders: the variable when it holds an absolute path, else the XDG default under
// home() (~/.config, ~/.local/share, ~/.cache). A relative value is ignored, as XDG requires.
[[nodiscard]] std::filesystem::path configHome();
[[nodiscard]] std::filesystem::path dataHome();
[[nodiscard]] std::filesystem::path cacheHome();

// The counterpart of the user's Application Support folder: dataHome(). Callers append their
// relative paths as on macOS ("Tavix/ResumeAttachments", "VornApply/Learning").
[[nodiscard]] std::filesystem::path applicationSupport();

// The counterpart of the user's Caches folder: cacheHome() ("Tavix/SessionLocks", "Tavix/Documents").
[[nodiscard]] std::filesystem::path caches();

// The application's own folders: dataHome()/Tavix, cacheHome()/Tavix, configHome()/Tavix.
[[nodiscard]] std::filesystem::path applicationData();
[[nodiscard]] std::filesystem::path applicationCaches();
[[nodiscard]] std::filesystem::path applicationConfig();

// Maps a path relative to the macOS home folder: "Library/Caches/…" to cacheHome()/…,
// "Library/Application Support/…" to dataHome()/…, "Library/Preferences/…" to configHome()/…,
// any other "Library/…" to dataHome()/…; paths outside Library (".corvane/diagnostics") stay under home().
[[nodiscard]] std::filesystem::path homeRelative(std::string_view relativePath);

}  // namespace tavix::folders
