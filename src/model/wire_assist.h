#pragma once
// The reply of a visual proposal about a screenshot.

#include <string>

#include "platform/json/json.h"

namespace tavix {

struct VisualProposalResponse {
  std::string output;         // the model's answer text
  std::string model;          // the model that answered
  std::string thinkingLevel;  // JSON "thinking_level"

  static VisualProposalResponse fromJson(const json::Json& object) {
    return VisualProposalResponse{json::required<std::string>(object, "output"),
                                  json::required<std::string>(object, "model"),
                                  json::required<std::string>(object, "thinking_level")};
  }
  [[nodiscard]] json::Json toJson() const {
    json::Json o = json::Json::object();
    json::put(o, "output", output);
    json::put(o, "model", model);
    json::put(o, "thinking_level", thinkingLevel);
    return o;
  }
};

}  // namespace tavix
