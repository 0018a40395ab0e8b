// libFuzzer harness of the simulator's random stream reader. Any bytes either
// read or are refused with one printable message; a stream that reads holds
// one value per whitespace-separated token, and its values written again in
// decimal read back the same.
#include <cstdint>
#include <string>

#include "sim/random_stream.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Tokens as the C++ stream reader splits them (the classic locale's blanks).
size_t tokenCount(const std::string& text) {
    size_t count = 0;
    bool inToken = false;
    for (char ch : text) {
        const bool blank = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
        count += !blank && !inToken;
        inToken = !blank;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RandomStream stream{};
    std::string error;
    if (!parseRandomStream(text, stream, error)) {
        require(error.starts_with("random stream value "), "a refusal names the value");
        require(printableAscii(error), "a refusal is printable ASCII");
        return 0;
    }
    require(stream.values.size() == tokenCount(text), "one value per token");
    require(stream.next == 0, "a stream read starts at its first value");

    std::string written;
    for (uint32_t value : stream.values) written += std::to_string(value) + '\n';
    RandomStream again{};
    require(parseRandomStream(written, again, error), "values written in decimal read again");
    require(again.values == stream.values, "values written in decimal read back the same");
    return 0;
}
