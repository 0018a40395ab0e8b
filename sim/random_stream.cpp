#include "sim/random_stream.h"

#include <sstream>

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
            error = "random stream value " + std::to_string(stream.values.size() + 1) + " (\"" + token +
                    "\") is not an unsigned decimal number below 2^32";
            return false;
        }
        stream.values.push_back(uint32_t(value));
    }
    return true;
}
