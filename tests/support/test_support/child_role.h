#pragma once
// Roles a unit-test binary can play as a child process of one of its own cases. The case starts the
// binary again with TAVIX_TEST_CHILD_ROLE=<name> in its environment; the test main then runs that
// role instead of the tests and exits with the role's status.
//
//   const bool registered = test::registerChildRole("lease-hold", [] { ...; return 0; });

#include <functional>
#include <map>
#include <string>

namespace tavix::test {

inline constexpr const char* kChildRoleVariable = "TAVIX_TEST_CHILD_ROLE";

using ChildRole = std::function<int()>;

inline std::map<std::string, ChildRole>& childRoles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}

// Registers `role` under `name` (at static initialisation, through a namespace-scope constant).
inline bool registerChildRole(const std::string& name, ChildRole role) {
  childRoles()[name] = std::move(role);
  return true;
}

}  // namespace tavix::test
