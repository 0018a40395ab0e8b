/*
 * Walks the text once, skipping blanks and turning each run of other characters into one value.
 * The first bad token ends the parse, and the error gives its place counted from 1. A text of
 * blanks alone is accepted as an empty stream.
 */
#include "sim/random_stream.h"

#include <string_view>

#include "platform/key_notation.h"

namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }

}  // namespace

bool parseRandomStream(const std::string& text, RandomStream& stream, std::string& error) {
    stream = {};
    const std::string_view all = text;
    for (size_t i = 0; i < all.size();) {
        if (isBlank(all[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < all.size() && !isBlank(all[end])) ++end;
        const std::string_view token = all.substr(i, end - i);
        i = end;
        // By value: leading zeros are no matter; past 2^32 the value stops growing.
        uint64_t value = 0;
        bool valid = true;
        for (char ch : token) {
            if (ch < '0' || ch > '9') valid = false;
            // The limit is tested before each digit, so the 64-bit value cannot overflow:
            // 4294967296 is reached, just past the limit, and further digits leave it there to be
            // refused below.
            if (valid && value <= 0xFFFFFFFFu) value = value * 10 + uint64_t(ch - '0');
        }
        if (!valid || value > 0xFFFFFFFFu) {
            error = "random stream value " + std::to_string(stream.values.size() + 1) + " (\"" + shownInMessage(token) +
                    "\") is not an unsigned decimal number below 2^32";
            return false;
        }
        stream.values.push_back(uint32_t(value));
    }
    return true;
}
