#pragma once
// Records of the pipeline, catalog, directory, discovery, Gmail and documents replies that
// the local service client holds before their own clients exist. Each is declared here with no
// fields; its fields and JSON form come with the client that reads it.

#include <optional>
#include <string>

#include "model/wire_context.h"
#include "model/wire_discovery.h"
#include "model/wire_documents.h"
#include "model/wire_job_search.h"
#include "model/wire_pipeline.h"

namespace tavix {

struct GmailInbox {};

}  // namespace tavix
