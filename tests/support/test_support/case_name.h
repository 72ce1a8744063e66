// Readable CTest names for parameterised cases. Every INSTANTIATE_TEST_SUITE_P takes a name
// generator: without one GoogleTest numbers the cases and CTest's discovery names each by its
// printed parameter, which for a struct without PrintTo is its raw bytes (pointer values among them),
// so the names would change from build to build and a failure could not be run again by name.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tavix::testing {

// The case's label in UpperCamelCase, with every character that is not a letter or digit dropped.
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

// A name made of a text the case is about (an address, a typed value, a reply) and the case's
// position in its table: the text's ASCII letters and digits, each other run of characters one "_",
// cut at 40 characters, then "_" and the position, so that texts that differ only in spaces or marks
// still name different cases ("First_Name_0", "First_Name_1", "empty_4").
template <class Case>
std::string textCaseName(const ::testing::TestParamInfo<Case>& info, std::string_view text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
    if (name.size() >= 40) break;
  }
  if (name.empty()) name = text.empty() ? "empty" : "other";
  return name + "_" + std::to_string(info.index);
}

}  // namespace tavix::testing
