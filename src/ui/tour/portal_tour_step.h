#pragma once

namespace tavix {

// The guided tour's ten steps, in order. Views also use them to name the card a step talks about.
enum class PortalTourStep { search, filter, matches, prepare, context, employer, scan, fill, review, complete };

}  // namespace tavix
