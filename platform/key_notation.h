// The written form of keys, shared by the simulator's key scripts and the
// replay files: characters typed as UTF-8 (those code page 437 has), and
// escapes: \e Escape, \r Enter, \b Backspace, \t Tab, \s space, \xHH any
// code, \\ a backslash, and \0 followed by one character or escape: an
// extended key with that second code, as an arrow or function key arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/key_codes.h"

// Reads the key written at text[i] and moves `i` past it; false with `why`
// set if the text there is not a key. Called by the key script's and the
// replay file's readers for every key of a line.
bool readNotatedKey(std::string_view text, size_t& i, KeyStroke& key, std::string& why);

// Text for a message: its first 40 bytes (then "..."), what is not printable
// ASCII as \xHH, so that no byte of a strange file, and no more than a line
// of it, reaches the terminal. Every message that quotes an input uses it.
constexpr size_t shownInMessageLimit = 40;
std::string shownInMessage(std::string_view text);
