// Comparing passwords in tests without printing them: a failing check says that the secret differs
// and how long each is, never what either holds.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

namespace tavix::testing {

inline ::testing::AssertionResult sameSecret(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the secret differs: " << actual.size() << " characters, expected "
                                       << expected.size();
}

}  // namespace tavix::testing
