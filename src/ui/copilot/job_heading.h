#pragma once

// The two read-only cards that open the copilot column for a selected job, in this order:
// `JobHeading` (the state pill, a spinner while the job's details load, the title, company and
// location, the experience-fit line and the fit signal) and `PolicyCard` (guided assistance or
// manual mode, with the reason the site's policy gives). Neither has actions or state: a caller
// that shows another job builds new ones.

#include <gtkmm.h>

#include "model/job.h"
#include "model/policy_mode.h"

namespace tavix {

class JobHeading : public Gtk::Box {
 public:
  JobHeading(const Job& job, bool loading);
};

class PolicyCard : public Gtk::Box {
 public:
  explicit PolicyCard(const PolicyMode& policy);
};

}  // namespace tavix
