// Main of the unit suites: no display, a plain GoogleTest run, or a child role of one of the
// binary's own cases (support/test_support/child_role.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/test_support/child_role.h"

int main(int argc, char** argv) {
  if (const char* name = std::getenv(tavix::test::kChildRoleVariable)) {
    const auto& roles = tavix::test::childRoles();
    const auto role = roles.find(name);
    if (role == roles.end()) {
      std::fprintf(stderr, "%s: no child role named \"%s\"\n", argv[0], name);
      return 2;
    }
    return role->second();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
