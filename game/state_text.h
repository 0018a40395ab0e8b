// The values in the game's own state files (the kept settings, the results):
// code page 437 text written as UTF-8 with the escapes of the key notation
// (\s a space, \\ a backslash, \xHH a code without a visible glyph, so also a
// line end), read back strictly. A value written so never holds a line end,
// and with every space escaped no blank either, so that a name cannot break
// its line or its field.
#pragma once

#include <string>
#include <string_view>

constexpr size_t stateValueLimit = 255;  // as long as the settings editor lets a name be

// The written form of `value`; `everySpace`: each space as \s, else only those at either end.
// Called by the writers of the kept settings and of the results.
std::string stateValueText(const std::string& value, bool everySpace);
// Reads a written value back; false with `why` for an escape that is not
// one, an extended key's \0, a byte that is not UTF-8 or a character code page
// 437 lacks, or more than stateValueLimit characters.
bool readStateValue(std::string_view text, std::string& value, std::string& why);
