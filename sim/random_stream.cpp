#include "sim/random_stream.h"

#include <sstream>

#include "platform/key_notation.h"

namespace {

constexpr size_t shownTokenLimit = 40;  // a longer token is cut short in the message

}  // namespace

bool parseRandomStream(const std::string& text, RandomStream& stream, std::string& error) {
    stream = {};
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        // By value: leading zeros are no matter; past 2^32 the value stops growing.
        uint64_t value = 0;
        bool valid = true;
        for (char ch : token) {
            if (ch < '0' || ch > '9') valid = false;
            if (valid && value <= 0xFFFFFFFFu) value = value * 10 + uint64_t(ch - '0');
        }
        if (!valid || value > 0xFFFFFFFFu) {
            // No byte of a strange file reaches the terminal, nor all of a huge token.
            const std::string shown = token.size() > shownTokenLimit
                                          ? shownInMessage(token.substr(0, shownTokenLimit)) + "..."
                                          : shownInMessage(token);
            error = "random stream value " + std::to_string(stream.values.size() + 1) + " (\"" + shown +
                    "\") is not an unsigned decimal number below 2^32";
            return false;
        }
        stream.values.push_back(uint32_t(value));
    }
    return true;
}
