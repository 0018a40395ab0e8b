/*
 * Keeps the text screen in one global grid of cells with a cursor. Printing, new lines and erasing
 * work at the cursor; moving down from the last row scrolls the grid instead, so the cursor stays
 * inside it. Rows are read back as UTF-8 without changing the screen.
 */
#include "platform/text_screen.h"

#include "platform/cp437.h"

TextScreen textScreen = [] {
    TextScreen s{};
    s.colour = 7;
    for (auto& row : s.cells)
        for (auto& cell : row) cell = {' ', 7};
    return s;
}();

namespace {

void scrollUp() {
    // Top to bottom, so each row is copied up before it is overwritten itself.
    for (int r = 1; r < textRows; ++r)
        for (int c = 0; c < textColumns; ++c) textScreen.cells[r - 1][c] = textScreen.cells[r][c];
    for (auto& cell : textScreen.cells[textRows - 1]) cell = {' ', textScreen.colour};
}

void lineDown() {
    if (textScreen.row == textRows - 1)
        scrollUp();
    else
        ++textScreen.row;
    if (textScreen.row > textScreen.highestRowUsed) textScreen.highestRowUsed = textScreen.row;
}

}  // namespace

void textClear() {
    for (auto& row : textScreen.cells)
        for (auto& cell : row) cell = {' ', textScreen.colour};
    textScreen.row = 0;
    textScreen.column = 0;
    textScreen.highestRowUsed = 0;
}

void textPut(uint8_t code) {
    switch (code) {
    case 7:
        return;
    case 8:
        if (textScreen.column > 0) --textScreen.column;
        return;
    case 10:
        lineDown();
        return;
    case 13:
        textScreen.column = 0;
        return;
    default:
        break;
    }
    textScreen.cells[textScreen.row][textScreen.column] = {code, textScreen.colour};
    if (textScreen.row > textScreen.highestRowUsed) textScreen.highestRowUsed = textScreen.row;
    // Wraps at once, not at the next character: one put in column 79 of row 24 scrolls the screen
    // immediately.
    if (++textScreen.column == textColumns) {
        textScreen.column = 0;
        lineDown();
    }
}

void textNewLine() {
    textScreen.column = 0;
    lineDown();
}

// From row 5, column 0 it goes to row 4, column 79; in the top left corner nothing changes.
void textErase() {
    if (textScreen.column > 0) {
        --textScreen.column;
    } else if (textScreen.row > 0) {
        --textScreen.row;
        textScreen.column = textColumns - 1;
    } else {
        return;
    }
    textScreen.cells[textScreen.row][textScreen.column] = {' ', textScreen.colour};
}

bool textCellBlank(const TextCell& cell) { return cell.code == ' ' || cell.code == 0 || cell.code == 255; }

std::string textRowUtf8(int row) {
    int end = textColumns;
    while (end > 0 && textCellBlank(textScreen.cells[row][end - 1])) --end;
    std::string out;
    for (int c = 0; c < end; ++c) appendGlyphUtf8(out, textScreen.cells[row][c].code);
    return out;
}
