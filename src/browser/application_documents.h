// ApplicationDocuments: where a tab gets a job's documents and how the prepared résumé and the
// user's own files reach a page (documents and résumé attachment).
//
// Owner: the workspace makes one and hands it to the root browser, which hands it on to every tab
// it makes; a tab keeps it for its lifetime. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "platform/async/task.h"
#include "model/wire_documents.h"

namespace tavix {

class BrowserModel;

class ApplicationDocuments {
 public:
  virtual ~ApplicationDocuments() = default;

  // The job's documents for filling (with `baseResume`, the base résumé's). The model has checked
  // that its local service is connected.
  virtual Task<DocumentsResponse> loadApplicationDocuments(BrowserModel& model, const Job& job, bool baseResume) = 0;
  // On a LinkedIn page: a tailored résumé of the job that may be used again, or none.
  virtual Task<std::optional<DocumentsResponse>> reusableTailoredDocuments(BrowserModel& model, const Job& job) = 0;
  // Puts the tab's `attachment().preparedResume` into the page's résumé upload control; `bytes` are the
  // file's contents when the caller read them already. Throws with the user's message.
  virtual Task<void> attachResume(BrowserModel& model, std::optional<std::string> bytes) = 0;
  // The user's file dialog for a page's chooser; the chosen paths, none when cancelled.
  virtual Task<std::vector<std::string>> runOpenPanel(BrowserModel& model, bool multiple) = 0;
};

}  // namespace tavix
