// The simulator's scripted random numbers: a stream of whitespace-separated
// unsigned decimal integers below 2^32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RandomStream {
    std::vector<uint32_t> values;
    size_t next;  // the next value to hand out
};

// Parses the stream; false with `error` set if a token is not such a number.
bool parseRandomStream(const std::string& text, RandomStream& stream, std::string& error);
