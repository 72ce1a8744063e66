#pragma once

// The stylesheet rules of the LinkedIn inspector's views (the column's badge, the session card, the
// Easy Apply queue card and the learning-mode card with its proposal panel and trace); part of the
// theme's one stylesheet.

#include <string>

namespace tavix {

[[nodiscard]] std::string linkedInCss();

}  // namespace tavix
