// Résumé tailoring in the cloud (one run per job, guarded by the job's normalised keys) or, without
// a cloud account, as a local "tailor-job" pipeline run; the tailoring an application waits for,
// the custom résumé and the résumé editor's calls.
#include <glib.h>

#include <algorithm>
#include <regex>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/random.h"
#include "platform/text/text.h"
#include "queue/auto_apply_driving.h"
#include "service/desktop_service.h"
#include "service/pipeline_availability_waiter.h"
#include "service/tailoring_waiter.h"

namespace tavix {

namespace {

// Tailors a job's résumé and returns the documents that result. With a configured cloud, a run
// claims the job's keys in cloudTailoringJobs, completes the job's description if it is too thin,
// posts the request, caches the reply and gives the keys back on success and failure alike.
// Without one, it starts a pipeline run; an application that waits for it polls until the run
// ends, and pendingTailoringRuns lets a retry find the same run again. Fresh documents enter
// documentRequests after its scope is activated, and announceDocuments then signals the change.
// Résumé editor updates take the same claim as tailoring.
constexpr const char* kAlreadyTailoring =
    "This résumé is already being tailored in Tavix Cloud. Wait for the current run to finish.";
// The career-site domain of Workday: its locale path segment does not change the job.
constexpr std::string_view kWorkdayCareerDomain = ".myworkdayjobs.com";

// Takes the name part of a query item. It is percent-decoded and lower-cased before the
// comparison, so "UTM%5FSource" becomes "utm_source" and is dropped. A name with a malformed
// escape cannot be decoded and is compared as written.
bool droppedQueryItem(std::string name) {
  if (char* decoded = g_uri_unescape_string(name.c_str(), nullptr)) {
    name = decoded;
    g_free(decoded);
  }
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.starts_with("utm_") || name == "jr_id" || name == "source" || name == "ref" || name == "referrer";
}

// The URL with its host lower-cased, without fragment, tracking query items, Workday's locale
// segment and a final slash; nothing when the text does not parse.
std::optional<std::string> normalisedURL(const std::string& text) {
  GError* error = nullptr;
  // G_URI_FLAGS_ENCODED keeps percent escapes as they are, here and in the join below, so an
  // escaped "&" or "/" cannot turn into a separator.
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  if (host.ends_with(kWorkdayCareerDomain)) {
    static const std::regex locale("^/[a-z]{2}-[A-Z]{2}/");
    path = std::regex_replace(path, locale, "/", std::regex_constants::format_first_only);
  }
  // The size test keeps a bare "/" as the path.
  if (path.size() >= 2 && path.back() == '/') path.pop_back();
  std::string query;
  if (const char* raw = g_uri_get_query(uri)) {
    std::string_view rest(raw);
    while (true) {
      const auto end = rest.find('&');
      const std::string item(rest.substr(0, end));
      // The name ends at the first "="; without one, find returns npos and substr takes the whole
      // item. Kept items retain their order and original spelling, so "b=2&a=1" and "a=1&b=2"
      // remain different URLs.
      if (!droppedQueryItem(item.substr(0, item.find('=')))) query += (query.empty() ? "" : "&") + item;
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  // An empty query is passed as null, so a URL whose items were all dropped ends without a stray
  // "?" and matches the same URL written without a query.
  char* joined = g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(uri), g_uri_get_userinfo(uri), host.c_str(),
                            g_uri_get_port(uri), path.c_str(), query.empty() ? nullptr : query.c_str(), nullptr);
  g_uri_unref(uri);
  if (!joined) return std::nullopt;
  std::string result(joined);
  g_free(joined);
  return result;
}

// The lambda holds a shared pointer, so the service stays alive as long as the loader does.
std::function<Task<Job>(Job)> detailLoader(std::shared_ptr<DesktopService> service) {
  return [service = std::move(service)](Job job) { return service->detail(std::move(job)); };
}


}  // namespace

// ---- one run per job ----

std::set<std::string> DesktopService::cloudTailoringKeys(const Job& job) const {
  // The account scope leads each key, so the same job under two accounts gives different keys. A
  // job usually has two keys, from its own URL and its target URL; the set merges them when both
  // normalise to the same text. A URL that does not parse is used verbatim.
  const std::string scope = documentAccountScope();
  std::set<std::string> keys;
  for (const std::string* url : {&job.url, &job.targetURL}) {
    keys.insert(scope + "|" + normalisedURL(*url).value_or(*url));
  }
  return keys;
}

// One shared key is enough: two job records with different URLs but the same target count as the
// same job.
bool DesktopService::isCloudTailoringResume(const Job& job) const {
  const auto& running = cloudTailoringJobs.get();
  const auto keys = cloudTailoringKeys(job);
  return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return running.contains(key); });
}

// Claims all keys of the job under one new run id, or throws if any is taken. There is no
// suspension point between the check and the assignment, so another coroutine on the same thread
// cannot claim in between. The caller must pass the returned id to releaseCloudTailoring.
std::string DesktopService::holdCloudTailoring(const Job& job) {
  if (isCloudTailoringResume(job)) throw DesktopServiceError::server(kAlreadyTailoring);
  const std::string run = crypto::randomUuid();
  // The map is changed as a copy and assigned back once, so the property takes on all keys of the
  // run in a single step.
  auto running = cloudTailoringJobs.get();
  for (const auto& key : cloudTailoringKeys(job)) running[key] = run;
  cloudTailoringJobs = std::move(running);
  return run;
}

// Removes entries by run id rather than by job, so claims of other runs stay. Calling it again
// with the same id removes nothing more.
void DesktopService::releaseCloudTailoring(const std::string& run) {
  auto running = cloudTailoringJobs.get();
  std::erase_if(running, [&](const auto& entry) { return entry.second == run; });
  cloudTailoringJobs = std::move(running);
}

void DesktopService::announceDocuments(const std::string& jobURL) {
  // The URL is set before the revision rises, so whoever reacts to the revision already reads the
  // right job. The counter also makes two updates in a row for the same job distinguishable.
  resumeDocumentsUpdatedJobURL = jobURL;
  resumeDocumentsRevision = resumeDocumentsRevision.get() + 1;
}

// Requires a title that is not blank and at least 100 graphemes of trimmed description. A
// fullDescription that is present is the one measured, even if it is shorter than description.
// Graphemes count visible characters, so 99 accented letters are still too few however many bytes
// they take.
bool DesktopService::completeForTailoring(const Job& job) {
  if (text::trimWhitespaceAndNewlines(job.title.value_or("")).empty()) return false;
  const std::string description = job.fullDescription ? *job.fullDescription : job.description.value_or("");
  return text::graphemeCount(text::trimWhitespaceAndNewlines(description)) >= 100;
}

// Returns the job untouched if it is complete, else loads it once and accepts the result if it is
// complete too and still has the same URL; otherwise the caller gets the error for an unavailable
// description.
Task<Job> DesktopService::completeTailoringSnapshot(Job job, std::function<Task<Job>(Job)> load) {
  if (completeForTailoring(job)) co_return job;
  // Copied now because the job is moved into the loader on the next line, while the comparison
  // comes after it.
  const std::string url = job.url;
  Job loaded = co_await load(std::move(job));
  co_await checkCancellation();
  if (loaded.url == url && completeForTailoring(loaded)) co_return loaded;
  throw DesktopServiceError::server(kDescriptionUnavailable);
}

// ---- cloud tailoring ----

Task<void> DesktopService::tailorResume(Job job, std::string conditions, std::vector<std::string> skills,
                                        bool respectEligibility) {
  // Keeps the service alive while this coroutine is suspended; the other coroutines here do the
  // same.
  auto self = shared_from_this();
  if (!cloud_->configured()) {
    // Returns once startPipeline does and does not follow the run to its end;
    // tailorResumeLocallyAndWait adds that waiting. The cloud path below, in contrast, returns
    // when the documents are there.
    co_await startPipeline("tailor-job", std::nullopt, job.displayTitle(), job.url, std::move(conditions),
                           std::move(skills), respectEligibility);
    co_return;
  }
  if (!cloud_->connected()) {
    throw DesktopServiceError::backendUnavailable("Sign in to Tavix Cloud before tailoring your résumé.");
  }
  (void)co_await tailorResumeInCloud(job, std::move(conditions), std::move(skills), respectEligibility, std::nullopt);
  pipelineMessage = "Tailored résumé ready for " + job.displayTitle() + ".";
  co_await refresh();
}

Task<DocumentsResponse> DesktopService::tailorResumeInCloud(Job job, std::string conditions,
                                                            std::vector<std::string> skills, bool respectEligibility,
                                                            std::optional<std::string> applicationID) {
  auto self = shared_from_this();
  // The guard of withCloudTailoring, written out: the request is a private member.
  const std::string run = holdCloudTailoring(job);
  // The hold above stands outside the try: a call refused because the job is taken leaves at once
  // and releases nothing. From here on a failure is parked, so that the release below runs on both
  // paths before it is rethrown.
  std::exception_ptr failure;
  std::optional<DocumentsResponse> documents;
  try {
    co_await checkCancellation();
    documents = co_await requestTailoredResumeInCloud(job, std::move(conditions), std::move(skills),
                                                      respectEligibility, std::move(applicationID));
  } catch (...) {
    failure = std::current_exception();
  }
  releaseCloudTailoring(run);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*documents);
}


// The request itself, without the claim; tailorResumeInCloud takes the claim around it.
Task<DocumentsResponse> DesktopService::requestTailoredResumeInCloud(Job given, std::string conditions,
                                                                     std::vector<std::string> skills,
                                                                     bool respectEligibility,
                                                                     std::optional<std::string> applicationID) {
  auto self = shared_from_this();
  const std::string scope = documentAccountScope();
  const Job job = co_await completeTailoringSnapshot(std::move(given), detailLoader(self));
  // Completing the job may suspend for a load, and the account can change meanwhile. A job
  // prepared under the former account is then not posted.
  if (documentAccountScope() != scope) throw CancellationError();
  json::Json body = json::Json::object();
  body["job_id"] = job.url;
  body["job"] = job.toJson();
  if (!body["job"].is_object()) throw DesktopServiceError::invalidResponse();
  body["conditions"] = conditions;
  body["skills"] = skills;
  body["respect_eligibility"] = respectEligibility;
  body["automatic_job_skills"] = false;
  // The automation object is present just for a run that belongs to an application; a tailoring
  // started through tailorResume passes no id.
  if (applicationID) {
    body["automation"] = {{"application_id", *applicationID}, {"engine", "embedded"}, {"turn", 0}, {"platform", "other"}};
  }
  const std::string key = documentCacheKey(job.url);
  std::optional<DocumentTransferEnvelope> envelope;
  try {
    envelope = json::decode<DocumentTransferEnvelope>(co_await cloud_->request("v1/jobs/tailor", "POST", std::move(body), {}));
  } catch (...) {
    // On failure the key's remembered documents and any load in flight are dropped, and observers
    // are told, so the next read loads afresh. The original error then goes on to the caller.
    documentRequests.activate(documentCacheScope());
    documentRequests.invalidate(key);
    announceDocuments(job.url);
    throw;
  }
  // Written and flushed to disk on a pool thread, as the named copy below.
  std::function<DocumentsResponse()> keep = [kept = std::move(*envelope)] { return cacheHostedDocuments(kept); };
  const DocumentsResponse documents = co_await runOnThreadPool(std::move(keep));
  // Activate must come before store: if the scope has changed, activate clears the cache, and a
  // value stored first would be lost. With an unchanged scope it does nothing.
  documentRequests.activate(documentCacheScope());
  documentRequests.store(documents, key);
  announceDocuments(job.url);
  // A tour event needs an actual tailored file: a reply without a reusable résumé URL is cached
  // and announced but not recorded.
  if (documents.reusableTailoredResumeURL() && options_.tourEvents) options_.tourEvents->recordTailored(job.url);
  // File naming applies to the returned copy; the entry stored above stays as cached.
  co_return co_await namedDocumentsOffMain(documents, resumeFilenameScope(), job);
}

// Returns when usable documents exist or throws. In the cloud an already reusable résumé is
// returned without a new run. Otherwise the run gets no extra conditions or skills and respects
// eligibility.
Task<DocumentsResponse> DesktopService::tailorResumeAndWait(Job job, std::optional<std::string> applicationID,
                                                            std::function<void(std::string)> status) {
  auto self = shared_from_this();
  co_await checkCancellation();
  if (!cloud_->configured()) co_return co_await tailorResumeLocallyAndWait(std::move(job), std::move(status));
  if (!cloud_->connected()) {
    throw DesktopServiceError::backendUnavailable("Sign in to Tavix Cloud before tailoring your résumé.");
  }
  if (auto reusable = co_await reusableTailoredDocuments(job)) co_return std::move(*reusable);
  status("Tailoring résumé securely in Tavix Cloud…");
  DocumentsResponse documents = co_await tailorResumeInCloud(job, "", {}, true, std::move(applicationID));
  co_await checkCancellation();
  co_await refresh();
  pipelineMessage = "Tailored résumé ready for " + job.displayTitle() + ".";
  co_return documents;
}

// ---- local tailoring an application waits for ----

std::function<Task<PipelineRun>()> DesktopService::pipelinePoll() {
  // The outer lambda is an ordinary function that calls a captureless coroutine lambda with the
  // service as its argument. Parameters are copied into the coroutine frame, whereas captures live
  // in the closure object, which may be gone when the coroutine resumes.
  return [self = shared_from_this()]() -> Task<PipelineRun> {
    return [](std::shared_ptr<DesktopService> service) -> Task<PipelineRun> {
      PipelineRun run = co_await service->request<PipelineRun>("/api/pipeline");
      // Each poll also publishes the run, so the displayed pipeline state keeps up while someone
      // waits.
      service->pipeline = run;
      co_return run;
    }(self);
  };
}

std::function<Task<void>()> DesktopService::pipelinePause() {
  return [self = shared_from_this()] { return self->pollPause(); };
}

// Chooses a run to follow, waits for its end, finalises it and then judges the outcome by the
// job's documents. Returns documents with a usable tailored résumé; all other outcomes leave by an
// exception.
Task<DocumentsResponse> DesktopService::tailorResumeLocallyAndWait(Job job, std::function<void(std::string)> status) {
  auto self = shared_from_this();
  const std::function<void(const std::string&)> report = [status](const std::string& text) { status(text); };
  const PipelineRun current = co_await request<PipelineRun>("/api/pipeline");
  co_await checkCancellation();
  // The run to follow: the one a retry reconnects to, else this job's run already under way, else
  // a new one once the pipeline is free.
  std::optional<PipelineRun> chosen;
  // An entry survives when the wait below throws, for instance after repeated failed polls or a
  // cancellation. The next call for the same job URL then reconnects to that run instead of
  // starting a second one.
  if (const auto pending = pendingTailoringRuns.find(job.url); pending != pendingTailoringRuns.end()) {
    if (!TailoringWaiter::sameRun(current, pending->second)) {
      // Dropping the entry before the throw lets the next retry take the other branch and choose a
      // run anew.
      pendingTailoringRuns.erase(pending);
      throw DesktopServiceError::server(
          "The previous tailoring run is no longer tracked. Review the current pipeline, then Retry to reconnect or "
          "start a fresh run.");
    }
    chosen = pending->second;
  } else {
    // The local service runs one background task at a time: a start it refuses because another run
    // took the pipeline in between (another worker's tailoring) waits for that run and starts again.
    PipelineRun seen = current;
    while (!chosen) {
      // A run for this very job is adopted, whoever started it. This also covers a refused start,
      // since the loop comes back here with the run that got in the way.
      if (seen.isRunning() && seen.action == "tailor-job" && seen.jobURL == job.url) {
        pendingTailoringRuns.insert_or_assign(job.url, seen);
        chosen = seen;
        break;
      }
      if (seen.isRunning()) {
        (void)co_await PipelineAvailabilityWaiter::wait(seen, pipelinePoll(), report, pipelinePause());
      }
      co_await checkCancellation();
      std::exception_ptr refused;
      try {
        co_await tailorResume(job, "", {}, true);
      } catch (const DesktopServiceError& error) {
        // Errors of kind server may mean that the pipeline is taken and are examined below; other
        // kinds go straight to the caller.
        if (error.kind() != DesktopServiceError::Kind::server) throw;
        // The error is carried out of the handler because C++ does not allow co_await inside a
        // catch block.
        refused = std::current_exception();
      }
      if (refused) {
        seen = co_await request<PipelineRun>("/api/pipeline");
        co_await checkCancellation();
        // If nothing is running after the refusal, a busy pipeline does not explain it, so the
        // error is passed on; looping again could repeat it without end.
        if (!seen.isRunning()) std::rethrow_exception(refused);
        continue;
      }
      const auto& started = pipeline.get();
      // sameRun compares start times, so a run without one could not be told reliably from a later
      // run for the same job.
      if (!started || !started->startedAt) throw DesktopServiceError::invalidResponse();
      pendingTailoringRuns.insert_or_assign(job.url, *started);
      chosen = *started;
    }
  }
  const PipelineRun final = co_await TailoringWaiter::wait(*chosen, pipelinePoll(), report, pipelinePause());
  co_await checkCancellation();
  co_await finalizePipeline(final);
  // A run that ended unseen has the job's documents for its outcome: a tailored copy made by it, or
  // the attempt's failure below.
  const bool endedUnseen = final.state == TailoringWaiter::kEndedUnseen;
  // Both conditions are needed: a "completed" state with a missing or non-zero exit code counts as
  // a failure.
  const bool completed = final.state == "completed" && final.exitCode == std::optional<std::int64_t>(0);
  if (endedUnseen || completed) {
    // Read afresh: the documents remembered from before the run name no tailored copy, and the
    // run's finalisation that forgets them may still be on its way in another task.
    DocumentsResponse documents = co_await this->documents(job, false, true);
    co_await checkCancellation();
    const bool usable = documents.reusableTailoredResumeURL().has_value();
    // The entry is erased after the documents were read, so a failed read leaves it in place. A
    // completed run without a usable résumé throws here, while a run that ended unseen without one
    // goes on to the failure steps below.
    if (usable || completed) pendingTailoringRuns.erase(job.url);
    if (usable) co_return documents;
    if (completed) throw DesktopServiceError::server("Tailoring did not produce a usable résumé PDF. No fields were filled.");
  }
  pendingTailoringRuns.erase(job.url);
  std::optional<Job> reloaded;
  try {
    reloaded = co_await detail(job);
  } catch (...) {
    // The failure is reported from what is known without the reload.
  }
  if (reloaded) {
    // A reason to exclude the job takes precedence over the failed run and is raised as a skip,
    // not as an error of the service.
    if (auto reason = reloaded->autoApplyExclusionReason()) throw AutoApplyDriverError::skip(*reason);
  }
  std::optional<DocumentsResponse> documents;
  try {
    documents = co_await this->documents(job);
  } catch (...) {
    // As above: the run's own outcome is reported.
  }
  // The recorded attempt's own message is preferred; the general text below, with the log path if
  // known, is the fallback.
  if (documents && documents->latestTailoringAttempt && documents->latestTailoringAttempt->failed()) {
    throw DesktopServiceError::server(documents->latestTailoringAttempt->failureMessage() + " No fields were filled.");
  }
  std::string message = "Résumé generation failed. No fields were filled.";
  if (final.logPath) message += " Log: " + *final.logPath;
  throw DesktopServiceError::server(message);
}

// State and exit code are left out on purpose of identity: a run stays the same run after it ends.
// The start time and process id separate two runs for the same job.
bool TailoringWaiter::sameRun(const PipelineRun& a, const PipelineRun& b) {
  return a.action == b.action && a.jobURL == b.jobURL && a.startedAt == b.startedAt && a.pid == b.pid;
}

// Polls until the expected run stops and returns its last record, successful or not; judging it is
// left to the caller.
Task<PipelineRun> TailoringWaiter::wait(PipelineRun expected, std::function<Task<PipelineRun>()> poll,
                                        std::function<void(const std::string&)> status,
                                        std::function<Task<void>()> sleep) {
  int failures = 0;
  while (true) {
    co_await checkCancellation();
    std::optional<PipelineRun> polled;
    try {
      polled = co_await poll();
    } catch (const CancellationError&) {
      // Cancellation leaves at once and is not counted as a failed poll.
      throw CancellationError();
    } catch (...) {
      // Counts failures in a row, as a successful poll resets the counter. With the default pause
      // of two seconds, the sixth failure comes about ten seconds after the first, plus the time
      // the polls take.
      if (++failures == 6) {
        throw DesktopServiceError::server(
            "Cannot check tailoring status. The run may still be working; Retry will reconnect without starting "
            "another run.");
      }
    }
    if (polled) {
      failures = 0;
      if (!sameRun(*polled, expected)) {
        // The same action for a different job means that the pipeline has moved on, so the
        // expected run ended between two polls and its result was not seen. It is returned with
        // that state. A different action, or a new run for the same job, throws instead.
        if (polled->action == expected.action && polled->jobURL != expected.jobURL) {
          PipelineRun ended = std::move(expected);
          ended.state = kEndedUnseen;
          co_return ended;
        }
        throw DesktopServiceError::server(
            "The tailoring run changed. No fields were filled. Review the pipeline before retrying.");
      }
      if (!polled->isRunning()) co_return std::move(*polled);
      status("Tailoring résumé — still running. Waiting before filling…");
    } else {
      status("Reconnecting to the tailoring run…");
    }
    // A given sleep function replaces the fixed pause, so the caller decides the rhythm.
    if (sleep) {
      co_await sleep();
    } else {
      co_await sleepFor(std::chrono::seconds(2));
    }
  }
}

// ---- custom résumé, editor and renaming ----

Task<std::pair<Job, DocumentsResponse>> DesktopService::customResume(std::string title, std::string company,
                                                                     std::string description, std::string conditions,
                                                                     std::string requestID) {
  auto self = shared_from_this();
  const std::string scope = documentAccountScope();
  json::Json body = {{"title", title}, {"company", company}, {"description", description},
                     {"conditions", conditions}, {"request_id", requestID}};
  const json::Json reply = co_await cloud_->request("v1/jobs/custom-resume", "POST", std::move(body), {});
  Job job = json::required<Job>(reply, "job");
  const auto documents = json::required<DocumentsResponse>(reply, "documents");
  const auto transfer = json::required<DocumentTransferResponse>(reply, "transfer");
  // Checked before anything is cached, so a reply that arrives after an account change is
  // discarded.
  if (documentAccountScope() != scope) throw CancellationError();
  DocumentsResponse cachedDocuments = cacheHostedDocuments(DocumentTransferEnvelope{documents, transfer});
  documentRequests.activate(documentCacheScope());
  documentRequests.store(cachedDocuments, documentCacheKey(job.url));
  // The job is used for naming and the cache key first and is moved into the result last.
  DocumentsResponse named = namedDocuments(std::move(cachedDocuments), resumeFilenameScope(), job);
  co_return std::make_pair(std::move(job), std::move(named));
}

// Reads the editor state without claiming the job, so it can run during a tailoring.
Task<ResumeEditorState> DesktopService::loadResumeEditor(Job job) {
  auto self = shared_from_this();
  json::Json body = {{"job_id", job.url}, {"action", "load"}};
  co_return json::decode<ResumeEditorEnvelope>(co_await cloud_->request("v1/jobs/resume-editor", "POST", std::move(body), {}))
      .editor;
}

// Posts the edited points with the revision they are based on. The two page options are left out
// of the body when unset, which differs from sending zero or false.
Task<std::pair<ResumeEditorState, DocumentsResponse>> DesktopService::updateResumeEditor(
    Job job, ResumeEditorState state, std::vector<ResumeEditorPoint> points, std::string action,
    std::string conditions, std::optional<std::int64_t> growthPercent, std::optional<bool> originalSpacing) {
  auto self = shared_from_this();
  const std::string scope = documentAccountScope();
  json::Json pointObjects = json::Json::array();
  for (const auto& point : points) pointObjects.push_back({{"id", point.id}, {"text", point.text}});
  json::Json body = {{"job_id", job.url}, {"revision", state.revision}, {"points", std::move(pointObjects)},
                     {"action", action}, {"conditions", conditions}};
  if (growthPercent) body["page_growth_percent"] = *growthPercent;
  if (originalSpacing) body["use_original_spacing"] = *originalSpacing;
  // The claim is shared with tailoring: an edit is refused while the job is being tailored, and
  // the other way round.
  const std::string run = holdCloudTailoring(job);
  std::exception_ptr failure;
  std::optional<ResumeEditorUpdate> update;
  try {
    update = json::decode<ResumeEditorUpdate>(co_await cloud_->request("v1/jobs/resume-editor", "POST", std::move(body), {}));
    // Thrown inside the try so that an account change also passes through the release below.
    if (documentAccountScope() != scope) throw CancellationError();
  } catch (...) {
    failure = std::current_exception();
  }
  std::optional<DocumentsResponse> documents;
  // The claim is still held while the files are cached, so another run for this job cannot start
  // before they are written. A failure here takes the same way out as a failed request.
  if (!failure) {
    try {
      documents = namedDocuments(cacheHostedDocuments(DocumentTransferEnvelope{update->documents, update->transfer}),
                                 resumeFilenameScope(), job);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  releaseCloudTailoring(run);
  if (failure) std::rethrow_exception(failure);
  documentRequests.activate(documentCacheScope());
  documentRequests.store(*documents, documentCacheKey(job.url));
  announceDocuments(job.url);
  co_return std::make_pair(update->editor, std::move(*documents));
}

Task<DocumentsResponse> DesktopService::renameResume(Job job, std::string name) {
  auto self = shared_from_this();
  const std::string scope = resumeFilenameScope();
  DocumentsResponse documents = co_await this->documents(job);
  // Reading the documents may suspend; if the filename scope changed meanwhile, the name must not
  // be stored under it.
  if (resumeFilenameScope() != scope) throw CancellationError();
  DocumentsResponse renamed = resumeFilenameStore.rename(std::move(documents), name, scope, job.url);
  announceDocuments(job.url);
  co_return renamed;
}

}  // namespace tavix
