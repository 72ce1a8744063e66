// The small decisions of a preparation run that read only values: which Apply control opens an
// employer's application, the applicant's approved e-mail, the job boards that take only manual
// applications, the one employer's Oracle host, and the pages whose loading application frame may be
// worked on before the page finished loading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/plan.h"
#include "model/wire_agent.h"
#include "model/wire_context.h"

namespace tavix::PreparationRules {

// The one Apply control of a posting: the controls neither final nor forbidden whose whole label
// reads "Apply manually" or "Enter manually"; when there are none, those reading "Apply", "Apply now",
// "Apply for job" or "Apply for this job" (any case). Two or more of the first kind that matches
// choose none.
[[nodiscard]] std::optional<EmbeddedBrowserControl> applyControl(const EmbeddedBrowserSnapshot& snapshot);

// The value of the Context's first "personal.email" profile field (exact key), even when empty.
[[nodiscard]] std::optional<std::string> contextEmail(const std::optional<ApplicantContext>& context);
// The e-mail the Oracle entry may type: the Context's, else the value of the plan's first planned
// field whose label holds the word "email" (optionally "email address"), which may be absent.
[[nodiscard]] std::optional<std::string> approvedEmail(const std::optional<ApplicantContext>& context,
                                                       const std::optional<FieldPlan>& plan);

// A page of a job board whose postings are applied for by hand (the board's domain or a subdomain).
[[nodiscard]] bool isManualOnlyJobBoard(std::string_view url);

// The host of the one employer whose Oracle site verifies the applicant before the application opens.
[[nodiscard]] bool isEmployerOracleHost(std::optional<std::string_view> host);

// A job page of the applicant-tracking service whose application frame can be read while the page
// still loads: a host of the service (or a subdomain, "www." ignored) and a path "/jobs/<digits>"
// followed by "/" or nothing.
[[nodiscard]] bool mayInspectWhileLoading(std::string_view url);

}  // namespace tavix::PreparationRules
