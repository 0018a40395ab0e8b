// The simulator's key script: lines of keys typed when the program waits for
// a key, and "@P" lines typed before race pass P.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_codes.h"

struct ScriptLine {
    int lineNumber;     // in the file, from 1
    bool beforePass;    // an "@P" line
    uint32_t pass;      // P of an "@P" line
    uint32_t firstKey;  // its keys in the script's `keys`, in the order typed
    uint32_t keyCount;
};

struct KeyScript {
    std::vector<ScriptLine> lines;  // empty and comment lines left out
    std::vector<KeyStroke> keys;    // the keys of every line, one after the other
    size_t next;                    // the next line to type
};

// Parses the script text (UTF-8, a byte order mark at its start skipped);
// false with `error` naming the line if it is malformed.
bool parseKeyScript(const std::string& text, KeyScript& script, std::string& error);
