#pragma once
// The résumé editor's state as the cloud keeps it (v1/jobs/resume-editor): the editable points of
// a job's tailored résumé, its version counter and its page-layout settings.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/wire_documents.h"
#include "model/wire_transfer.h"
#include "platform/json/json.h"

namespace tavix {

struct ResumeEditorPoint {
  std::string id;
  std::string section;
  std::string heading;
  std::string text;

  static ResumeEditorPoint fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  bool operator==(const ResumeEditorPoint&) const = default;
};

struct ResumeEditorState {
  std::string jobID;
  std::string revision;
  std::string sourceSHA256;
  std::string origin;
  std::int64_t versionNumber = 0;
  std::int64_t totalVersions = 0;
  bool canUndo = false;
  bool canRedo = false;
  std::vector<ResumeEditorPoint> points;
  std::optional<std::int64_t> basePages;
  std::optional<std::int64_t> pageGrowthPercent;
  std::optional<bool> useOriginalSpacing;

  static ResumeEditorState fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  bool operator==(const ResumeEditorState&) const = default;
};

// Reply of the editor load.
struct ResumeEditorEnvelope {
  ResumeEditorState editor;
  static ResumeEditorEnvelope fromJson(const json::Json& object) {
    return {json::required<ResumeEditorState>(object, "editor")};
  }
};

// Reply of an editor update: the new state and the regenerated documents with their files.
struct ResumeEditorUpdate {
  ResumeEditorState editor;
  DocumentsResponse documents;
  DocumentTransferResponse transfer;
  static ResumeEditorUpdate fromJson(const json::Json& object) {
    return {json::required<ResumeEditorState>(object, "editor"), json::required<DocumentsResponse>(object, "documents"),
            json::required<DocumentTransferResponse>(object, "transfer")};
  }
};

}  // namespace tavix
