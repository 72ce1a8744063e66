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

constexpr json::FastKeyTable kPolicyKeys({"mode", "host", "reason"});

}  // namespace

bool PolicyMode::readMembers(const json::FastValue& value, PolicyMode& policy) {
  if (value.kind() != json::ValueKind::object) return false;
  bool mode = false;
  bool reason = false;
  try {
    for (json::FastValue::Children members(value); !members.done();) {
      const std::string_view name = members.take().string();
      const json::FastValue member = members.take();
      switch (kPolicyKeys.find(name)) {
        case 0: policy.mode = json::decode<std::string>(member), mode = true; break;
        case 1: policy.host = json::decode<std::optional<std::string>>(member); break;
        case 2: policy.reason = json::decode<std::string>(member), reason = true; break;
        default: break;  // a member the policy does not read
      }
    }
  } catch (const json::DecodingError&) {
    return false;  // the indexed reads name the error
  }
  return mode && reason;
}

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
