// Applied history: the jobs marked applied wait in a pending list per cloud account (user defaults
// "jobs.pendingApplied.<subject>", job URL -> the record sent to the cloud) until the cloud accepts
// them. The list survives restarts and failed requests; one sync runs at a time.
#include "platform/settings/user_defaults.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

std::string pendingKey(const std::string& subject) { return "jobs.pendingApplied." + subject; }

DefaultsDictionary pendingList(UserDefaults& defaults, const std::string& subject) {
  return defaults.dictionary(pendingKey(subject)).valueOr({});
}

json::Json toJson(const DefaultsValue& value) {
  if (const auto* text = value.as<std::string>()) return *text;
  if (const auto* integer = value.as<std::int64_t>()) return *integer;
  if (const auto* flag = value.as<bool>()) return *flag;
  if (const auto* number = value.as<double>()) return *number;
  if (const auto* dictionary = value.as<DefaultsDictionary>()) {
    json::Json object = json::Json::object();
    for (const auto& [key, member] : *dictionary) object[key] = toJson(member);
    return object;
  }
  return nullptr;
}

}  // namespace

UserDefaults& DesktopService::appliedHistoryDefaults() const {
  return options_.defaults ? *options_.defaults : UserDefaults::standard();
}

void DesktopService::recordPendingApplied(const std::string& subject, const Job& job, const Job& returned) {
  UserDefaults& defaults = appliedHistoryDefaults();
  DefaultsDictionary list = pendingList(defaults, subject);
  DefaultsDictionary record;
  record["title"] = job.displayTitle();
  record["company"] = job.company;
  record["location"] = job.displayLocation();
  record["posted_at"] = job.postedAt.value_or("");
  record["application_url"] = job.targetURL;
  record["fit_score"] = job.effectiveFitScore().value_or(0);
  record["applied_at"] = returned.appliedAt.value_or("");
  list[job.url] = std::move(record);
  defaults.set(pendingKey(subject), std::move(list));
}

Task<void> DesktopService::syncAppliedHistory() {
  if (syncingAppliedHistory || !cloud_->connected()) co_return;
  const std::optional<std::string> subject = cloud_->accountSubject();
  if (!subject) co_return;
  auto self = shared_from_this();
  syncingAppliedHistory = true;
  struct Clear {
    DesktopService* service;
    ~Clear() { service->syncingAppliedHistory = false; }
  } clear{this};
  const DefaultsDictionary snapshot = pendingList(appliedHistoryDefaults(), *subject);
  for (const auto& [url, record] : snapshot) {
    if (cloud_->accountSubject() != subject) break;
    const json::Json job = toJson(record);
    json::Json body = json::Json::object();
    body["url"] = url;
    body["job"] = job;
    body["applied_at"] = job.is_object() && job.contains("applied_at") && job["applied_at"].is_string()
                             ? job["applied_at"]
                             : json::Json("");
    try {
      const json::Json reply = co_await cloud_->request("v1/jobs/mark-applied", "POST", std::move(body), {});
      (void)json::decode<JobResponse>(reply);
    } catch (const CancellationError&) {
      throw;
    } catch (const std::exception&) {
      continue;  // kept for a later sync
    }
    UserDefaults& defaults = appliedHistoryDefaults();
    DefaultsDictionary current = pendingList(defaults, *subject);
    current.erase(url);
    defaults.set(pendingKey(*subject), std::move(current));
  }
}

}  // namespace tavix
