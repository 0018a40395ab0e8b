#include "platform/console.h"

#include <algorithm>

#include <cstdlib>

#include "platform/backend.h"
#include "platform/key_queue.h"
#include "platform/number_token.h"
#include "platform/text_screen.h"

namespace {

constexpr int typedLineLimit = 126;
int backendNoteRow = -1;  // the first line of the backend's note on the screen, -1 if none is shown
int backendNoteRows = 0;  // the lines it takes

// The note's lines, each cut to the screen's width, each on a line of its
// own from the cursor on, never past the screen's last line.
void writeNoteLines(std::string_view note) {
    backendNoteRows = 0;
    for (size_t at = 0; at <= note.size() && textScreen.row < textRows - 1;) {
        const size_t end = std::min(note.find('\n', at), note.size());
        writeText(note.substr(at, std::min(end - at, size_t(noteColumns))));
        endLine();
        ++backendNoteRows;
        at = end + 1;
    }
}

void putCode(uint8_t code) {
    if (code == 7) platform.ringBell();
    textPut(code);
}

}  // namespace

void clearScreen() {
    textClear();
    backendNoteRow = -1;
}

void setTextColour(uint8_t colour) { textScreen.colour = colour & 15; }

void writeText(std::string_view text) {
    for (char ch : text) putCode(uint8_t(ch));
}

void writeNumber(uint32_t value) { writeText(std::to_string(value)); }

void writeChar(uint8_t code) { putCode(code); }

void endLine() { textNewLine(); }

void writeBackendNote() {
    backendNoteRow = -1;
    backendNoteRows = 0;
    const std::string note = platform.menuNote();
    if (note.empty()) return;
    backendNoteRow = textScreen.row;
    writeNoteLines(note);
}

void renewBackendNote() {
    if (backendNoteRow < 0) return;
    const int row = textScreen.row;
    const int column = textScreen.column;
    for (int r = backendNoteRow; r < backendNoteRow + backendNoteRows && r < textRows; ++r)
        for (TextCell& cell : textScreen.cells[r]) cell = {' ', textScreen.colour};
    textScreen.row = backendNoteRow;
    textScreen.column = 0;
    writeNoteLines(platform.menuNote());
    textScreen.row = row;
    textScreen.column = column;
}

uint8_t readKey() {
    while (!keyQueued()) {
        platform.showText();
        platform.waitForKey();
    }
    const uint8_t key = takeKey();
    platform.keyRead(key);
    return key;
}

bool keyWaiting() { return keyQueued(); }

void dropWaitingKeys() { clearKeyQueue(); }

namespace {

// One typed line with echo; the text as typed, at most typedLineLimit characters.
std::string readTypedLine() {
    // The extended key whose lead code was read before the line (at the
    // "Nummer: " prompt, say) adds nothing to it either.
    dropPendingScanCode();
    std::string line;
    for (;;) {
        const uint8_t key = readKey();
        if (key == keyEnter) {
            endLine();
            return line;
        }
        if (key == keyExtended) {
            dropPendingScanCode();
        } else if (key == keyBackspace) {
            if (!line.empty()) {
                line.pop_back();
                textErase();
            }
        } else if (key == keyEscape) {
            for (; !line.empty(); line.pop_back()) textErase();
        } else if (key >= 32 && key != 127 && line.size() < typedLineLimit) {
            line += char(key);
            textPut(key);
        }
    }
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

std::string readLine(uint8_t maxLength) {
    std::string line = readTypedLine();
    if (line.size() > maxLength) line.resize(maxLength);
    return line;
}

bool readNumber(int32_t& value) {
    for (;;) {
        const std::string line = readTypedLine();
        size_t start = 0;
        while (start < line.size() && isBlank(line[start])) ++start;
        if (start == line.size()) continue;
        size_t end = start;
        while (end < line.size() && !isBlank(line[end])) ++end;
        const auto number = parseNumberToken(std::string_view(line).substr(start, end - start));
        if (!number) return false;
        value = *number;
        return true;
    }
}

void waitMillis(uint16_t millis) {
    platform.showText();
    capKeyQueue(true);
    platform.pause(millis);
    capKeyQueue(false);
}

void paceRacePass(uint32_t pass) { platform.beginRacePass(pass); }

void endProgram(int status) {
    platform.showText();
    platform.exitProgram(status);
    std::abort();  // a backend's exitProgram does not come back
}
