// Names of parameterised cases, so that the runner lists each case by what
// it is: a test name takes only letters, digits and underscores.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// A number as part of a name: 12, Minus5.
inline std::string NumberName(long long value) {
  return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}

// For a table whose cases carry their own name in a `name` field.
struct NameField {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace testsupport
