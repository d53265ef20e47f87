// Test support: tests run under several terminal types (TERM values); gtest
// names their instances after them, with '-' turned into '_'.
#pragma once

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

inline std::string TermName(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}
