// Readable CTest names for parameterised cases: the label in UpperCamelCase, with every character
// that is not a letter or digit dropped.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace tavix::testing {

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char c : std::string(info.param.label)) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

}  // namespace tavix::testing
