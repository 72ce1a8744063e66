/*
 * Carries the résumé editor's state between JSON and typed values, with the editable points nested
 * inside it. The envelope and the update reply both decode their "editor" member into
 * ResumeEditorState, so a change to its keys affects loading and updating alike. Values are taken
 * as sent and are not checked against one another.
 */
#include "model/wire_resume_editor.h"

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;

ResumeEditorPoint ResumeEditorPoint::fromJson(const Json& object) {
  // Four strings filled by position: swapping two of them still compiles but puts the text in the
  // wrong field, so the order must match the struct.
  return {required<std::string>(object, "id"), required<std::string>(object, "section"),
          required<std::string>(object, "heading"), required<std::string>(object, "text")};
}

Json ResumeEditorPoint::toJson() const {
  Json object = Json::object();
  put(object, "id", id);
  put(object, "section", section);
  put(object, "heading", heading);
  put(object, "text", text);
  return object;
}

ResumeEditorState ResumeEditorState::fromJson(const Json& object) {
  ResumeEditorState state;
  state.jobID = required<std::string>(object, "job_id");
  state.revision = required<std::string>(object, "revision");
  state.sourceSHA256 = required<std::string>(object, "source_sha256");
  state.origin = required<std::string>(object, "origin");
  state.versionNumber = required<std::int64_t>(object, "version_number");
  state.totalVersions = required<std::int64_t>(object, "total_versions");
  // Both flags are read from the reply, not worked out from the version number and the total.
  state.canUndo = required<bool>(object, "can_undo");
  state.canRedo = required<bool>(object, "can_redo");
  state.points = required<std::vector<ResumeEditorPoint>>(object, "points");
  // These layout settings stay empty when absent, so an explicit 0 or false remains distinct from
  // no setting.
  state.basePages = optional<std::int64_t>(object, "base_pages");
  state.pageGrowthPercent = optional<std::int64_t>(object, "page_growth_percent");
  state.useOriginalSpacing = optional<bool>(object, "use_original_spacing");
  return state;
}

Json ResumeEditorState::toJson() const {
  Json object = Json::object();
  put(object, "job_id", jobID);
  put(object, "revision", revision);
  put(object, "source_sha256", sourceSHA256);
  put(object, "origin", origin);
  put(object, "version_number", versionNumber);
  put(object, "total_versions", totalVersions);
  put(object, "can_undo", canUndo);
  put(object, "can_redo", canRedo);
  put(object, "points", points);
  put(object, "base_pages", basePages);
  put(object, "page_growth_percent", pageGrowthPercent);
  put(object, "use_original_spacing", useOriginalSpacing);
  return object;
}

}  // namespace tavix
