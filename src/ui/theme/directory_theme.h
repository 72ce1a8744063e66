#pragma once

// The stylesheet part of the company directory, the GPT job search, the tour, the contact form and
// the update screen with its upgrade button.

#include <string>

namespace tavix {

[[nodiscard]] std::string directoryCss();

}  // namespace tavix
