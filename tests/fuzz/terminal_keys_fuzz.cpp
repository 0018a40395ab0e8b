// libFuzzer harness of the terminal's byte decoder. The input is cut into
// reads of any length, some of them followed by a timeout (flush), as a
// terminal delivers them; after every read the pending bytes stay bounded,
// every key is a code the console can take (no 0, which would start an
// extended key; no line feed, which is Enter) or an extended key with a scan
// code the decoder knows, and no Escape comes from anything but an Escape
// byte. A timeout leaves nothing pending. As long as no sequence runs past the
// decoder's limit, the keys do not depend on where the reads were cut.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/terminal_keys.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr size_t pendingLimit = 32;  // the longest unfinished sequence the decoder waits on

bool knownScanCode(uint8_t scan) {
    using namespace scanCode;
    if (scan >= f1 && scan < f1 + 10) return true;
    switch (scan) {
    case f11: case f12: case home: case up: case pageUp: case left: case right: case end: case down: case pageDown:
    case insert: case del: return true;
    default: return false;
    }
}

void requireValidKeys(const std::vector<KeyStroke>& keys) {
    for (const KeyStroke& key : keys) {
        if (key.extended) {
            require(knownScanCode(key.code), "an extended key has a known scan code");
        } else {
            require(key.code != 0 && key.code != 10, "a plain key is neither 0 nor a line feed");
        }
    }
}

size_t escapes(const std::string& text) {
    size_t count = 0;
    for (char ch : text) count += ch == 27;
    return count;
}

size_t escapes(const std::vector<KeyStroke>& keys) {
    size_t count = 0;
    for (const KeyStroke& key : keys) count += !key.extended && key.code == 27;
    return count;
}

// Whether some run of CSI parameter bytes is long enough for the decoder to
// give up on its sequence, which makes the keys depend on the cuts.
bool longParameterRun(const std::string& bytes) {
    size_t run = 0;
    for (char ch : bytes) {
        run = uint8_t(ch) >= 0x20 && uint8_t(ch) <= 0x3F ? run + 1 : 0;
        if (run + 2 >= pendingLimit) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    TerminalKeyDecoder decoder;
    std::vector<KeyStroke> keys;
    // The same bytes, each stretch between timeouts decoded in one read.
    TerminalKeyDecoder wholeDecoder;
    std::vector<KeyStroke> wholeKeys;
    std::string stretch;
    std::string all;
    while (input.remaining_bytes() > 0) {
        const size_t length = input.ConsumeIntegralInRange<size_t>(0, 48);
        const bool timeout = input.ConsumeBool();
        const std::string bytes = input.ConsumeBytesAsString(length);
        decodeTerminalBytes(decoder, bytes, keys);
        require(decoder.pending.size() <= pendingLimit, "pending bytes stay bounded");
        stretch += bytes;
        all += bytes;
        if (timeout) {
            flushTerminalKeys(decoder, keys);
            require(decoder.pending.empty(), "a timeout leaves nothing pending");
            decodeTerminalBytes(wholeDecoder, stretch, wholeKeys);
            flushTerminalKeys(wholeDecoder, wholeKeys);
            stretch.clear();
        }
        requireValidKeys(keys);
    }
    flushTerminalKeys(decoder, keys);
    require(decoder.pending.empty(), "a timeout leaves nothing pending");
    decodeTerminalBytes(wholeDecoder, stretch, wholeKeys);
    flushTerminalKeys(wholeDecoder, wholeKeys);
    requireValidKeys(keys);
    requireValidKeys(wholeKeys);
    require(escapes(keys) <= escapes(all), "no Escape key without an Escape byte");
    if (!longParameterRun(all)) require(keys == wholeKeys, "the keys do not depend on where the reads were cut");
    return 0;
}
