#pragma once
// The records of the pipeline, catalog, directory, discovery, Gmail and documents replies that the
// local service client holds, in one include.

#include <optional>
#include <string>

#include "model/wire_context.h"
#include "model/wire_discovery.h"
#include "model/wire_documents.h"
#include "model/wire_job_search.h"
#include "model/wire_pipeline.h"
#include "model/wire_gmail.h"
#include "model/wire_transfer.h"

