// Reading an input file whole, within a bound: a replay, the simulator's key
// script and random stream. No such file comes near the bound; a larger one,
// or one that never ends (/dev/zero), is refused before it fills the memory.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t inputFileLimit = 64u << 20;  // bytes

// Reads the file at `path` into `text`; false with `message` saying what is
// wrong, naming the file as "the WHAT file PATH" (`what`: "replay", "key
// script", ...). Called by the replay reader and the simulator's options.
bool readInputFile(const std::string& path, const char* what, std::string& text, std::string& message);
