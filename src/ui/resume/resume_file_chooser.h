#pragma once

// Saving a copy of a résumé where the user chooses, through the desktop's file chooser. The chooser
// asks before it replaces an existing file; the copy is written whole, replacing the old file in
// one step.

#include <gtkmm.h>

#include <optional>
#include <string>

#include "platform/async/task.h"

namespace tavix {

// Asks where to save, proposing `proposedName`; with `extension` ("pdf") only files of that type
// are offered. The chosen path, or none when the user cancelled.
[[nodiscard]] Task<std::optional<std::string>> chooseSaveLocation(Gtk::Widget& anchor, std::string title,
                                                                  std::string proposedName,
                                                                  std::optional<std::string> extension);

// Copies the file at `source` to `destination` (read whole, written atomically, readable by the
// user's other programs). Throws FileError with the reason.
void copyResumeFile(const std::string& source, const std::string& destination);

}  // namespace tavix
