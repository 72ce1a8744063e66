#pragma once

// What tailoring changed in a job's résumé, opened from the résumé card: a summary line, one card
// per experience bullet rewritten, added or removed, one card per skill section reordered, each with
// the text before and after. A résumé tailored before changes were recorded shows one note instead.
// Shows what it is given; holds no state and starts no work.

#include <gtkmm.h>

#include <optional>

#include "model/wire_tailoring.h"

namespace tavix {

class TailoringChangesView : public Gtk::Box {
 public:
  explicit TailoringChangesView(const std::optional<TailoringChanges>& changes);
};

}  // namespace tavix
