// A page control as the agent's observation lists it, made in one line for the rule tables.
#pragma once

#include <optional>
#include <string>

#include "model/wire_agent.h"

namespace tavix {

inline EmbeddedBrowserControl control(std::string id, std::string label, bool final = false,
                                      std::optional<bool> forbidden = std::nullopt) {
  EmbeddedBrowserControl made;
  made.id = std::move(id);
  made.label = std::move(label);
  made.final = final;
  made.forbidden = forbidden;
  return made;
}

}  // namespace tavix
