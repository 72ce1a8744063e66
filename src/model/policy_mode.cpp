#include "model/policy_mode.h"

#include "model/hashing.h"

namespace tavix {

namespace {

template <class Object>
PolicyMode decodePolicy(const Object& object) {
  PolicyMode policy;
  policy.mode = json::required<std::string>(object, "mode");
  policy.host = json::optional<std::string>(object, "host");
  policy.reason = json::required<std::string>(object, "reason");
  return policy;
}

}  // namespace

PolicyMode PolicyMode::fromJson(const json::Json& object) { return decodePolicy(object); }

PolicyMode PolicyMode::fromJson(const json::FastObject& object) { return decodePolicy(object); }

json::Json PolicyMode::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "mode", mode);
  json::put(object, "host", host);
  json::put(object, "reason", reason);
  return object;
}

std::size_t PolicyMode::hashValue() const { return hashing::of(mode, host, reason); }

}  // namespace tavix
