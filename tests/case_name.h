// The name of a parameterised test's case: the name its case record gives.
#pragma once

#include <string>

// An object, not a function, so that every test file can pass it by this one
// name to INSTANTIATE_TEST_SUITE_P whatever its case record is.
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };
