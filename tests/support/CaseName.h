#pragma once

#include <gtest/gtest.h>

#include <string>

namespace console::test {

// Names each parameterised case after its `name` member, so that a test reads
// `Cases/FooTest.DoesBar/MissingFile`:
//   INSTANTIATE_TEST_SUITE_P(Cases, FooTest, ::testing::ValuesIn(kCases), test::caseName);
// Give the case type a PrintTo that writes the same name, so failure messages show it too.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};
inline constexpr CaseName caseName;

}  // namespace console::test
