// The number syntax of the console's number reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// An optional "+" or "-" and decimal digits worth at most 2147483647, or "$"
// and hexadecimal digits (either case) of a value that fits in 32 bits (taken
// as a signed 32-bit number). Anything else is malformed: nullopt.
std::optional<int32_t> parseNumberToken(std::string_view token);
