// Which page a site's address names: the Workday requisition an application address belongs to,
// whether a Lever page left the selected posting, and the job a LinkedIn page has selected.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "model/job.h"

namespace tavix {

namespace WorkdayApplicationRoute {
// Both https addresses on the same Workday tenant host and port, naming the same requisition.
[[nodiscard]] bool sameRequisition(const std::string& first, const std::string& second);
}  // namespace WorkdayApplicationRoute

namespace LeverApplicationRoute {
// The page has left the selected Lever posting (company/<posting id>): same Lever job host, and
// another company, another posting or no posting in the path.
[[nodiscard]] bool leftSelectedJob(const std::string& expected, const std::string& current);
}  // namespace LeverApplicationRoute

namespace LinkedInSelectedJob {
// The job the LinkedIn page selected, from its posted strings; none when they do not name one.
[[nodiscard]] std::optional<Job> makeJob(const std::map<std::string, std::string>& posted,
                                         const std::optional<Job>& previous);
}  // namespace LinkedInSelectedJob

}  // namespace tavix
