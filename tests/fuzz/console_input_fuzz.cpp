// libFuzzer harness of the text shell's key, line and number reading, driven
// as the settings editor drives them. The input's last bytes choose the reads
// (readKey, readLine with a length, readNumber); its first bytes are the keys,
// posted by a small backend record in bursts when the console waits for a key
// (a 0 byte and the one after it post an extended key). Once the input is used
// up, the backend types "!" and Enter, which ends any line and any number
// ("!" is no number), so every read ends; a read that goes on waiting is a
// fault. After every read the cursor is on the screen; after a line no
// extended key's second code is left waiting, a line read ends at column 1 and holds only
// what may be typed, at most its length; its text is the echo on the screen;
// a malformed number leaves the value alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_queue.h"
#include "platform/text_screen.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

FuzzedDataProvider* input = nullptr;  // the current run's input
int endsTyped = 0;                    // "!" and Enter typed for the current read

void waitForKey() {
    if (input->remaining_bytes() == 0) {
        require(++endsTyped <= 3, "a read ends on \"!\" and Enter");
        postKey(plainKey('!'));
        postKey(plainKey(keyEnter));
        return;
    }
    const int burst = input->ConsumeIntegralInRange<int>(1, 16);
    for (int k = 0; k < burst && input->remaining_bytes() > 0; ++k) {
        const uint8_t code = input->ConsumeBytes<uint8_t>(1)[0];
        if (code == 0 && input->remaining_bytes() > 0) {
            postKey(extendedKey(input->ConsumeBytes<uint8_t>(1)[0]));
        } else {
            postKey(plainKey(code));
        }
    }
}

[[noreturn]] void exitProgram(int) { require(false, "the reads never end the program"); std::abort(); }

// The cell at a position counted from the screen's top left, row after row.
uint8_t cellAt(int position) { return textScreen.cells[position / textColumns][position % textColumns].code; }

void requireCursorOnScreen() {
    require(textScreen.row >= 0 && textScreen.row < textRows && textScreen.column >= 0 &&
                textScreen.column < textColumns && textScreen.highestRowUsed < textRows,
            "the cursor is on the screen");
}

// After a line, as the editor reads one after "Nummer: ".
void requireNoSecondCodeWaiting() {
    require(keyQueued() == (queuedKeyCount() > 0), "no extended key's second code is left waiting after a line");
}

// A line of at most 126 characters, started at row 20 or above, never scrolls
// the screen, so its echo stays where it was typed.
void makeRoomForLine() {
    if (textScreen.row > 20) textClear();
}

void fuzzReadLine(uint8_t maxLength) {
    makeRoomForLine();
    const int start = textScreen.row * textColumns + textScreen.column;
    const std::string line = readLine(maxLength);
    require(line.size() <= maxLength && line.size() <= 126, "a line is at most its length");
    for (char ch : line) require(uint8_t(ch) >= 32 && uint8_t(ch) != 127, "a line holds only what may be typed");
    for (size_t k = 0; k < line.size(); ++k) require(cellAt(start + int(k)) == uint8_t(line[k]), "a line is its echo");
    require(textScreen.column == 0, "a line read ends at column 1");
    if (line.size() < maxLength)
        require(textScreen.row == (start + int(line.size())) / textColumns + 1, "the whole line is echoed, then a line end");
    requireNoSecondCodeWaiting();
}

void fuzzReadNumber() {
    int32_t value = 0x5A5A5A5A;
    if (!readNumber(value)) require(value == 0x5A5A5A5A, "a malformed number leaves the value alone");
    require(textScreen.column == 0, "a number read ends at column 1");
    requireNoSecondCodeWaiting();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform = nullBackend;
    platform.waitForKey = waitForKey;
    platform.exitProgram = exitProgram;
    clearKeyQueue();
    textClear();
    FuzzedDataProvider provider(data, size);
    input = &provider;
    while (provider.remaining_bytes() > 0) {
        endsTyped = 0;
        switch (provider.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: writeChar(readKey()); break;
        case 1: fuzzReadLine(provider.ConsumeIntegral<uint8_t>()); break;
        default: fuzzReadNumber(); break;
        }
        requireCursorOnScreen();
    }
    input = nullptr;
    return 0;
}
