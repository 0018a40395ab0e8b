// The 80 x 25 colour text screen, held in memory. The console writes into it;
// a backend shows it (the terminal) or writes it out (the simulator).
#pragma once

#include <cstdint>
#include <string>

constexpr int textColumns = 80;
// A note's line under the menu fills all but the last column (console.cpp).
constexpr int noteColumns = textColumns - 1;
constexpr int textRows = 25;

struct TextCell {
    uint8_t code;    // code page 437 character
    uint8_t colour;  // text colour 0 to 15
};

struct TextScreen {
    TextCell cells[textRows][textColumns];  // row 0 is line 1
    int row;                                 // cursor line, 0 to 24
    int column;                              // cursor column, 0 to 79
    uint8_t colour;                          // colour of text written next
    int highestRowUsed;                      // lowest line written to since the last clear (for leaving the screen)
};

extern TextScreen textScreen;

// Blanks every cell in the current colour and homes the cursor.
void textClear();
// Puts one character at the cursor, as the console does: 7 does nothing here
// (the console rings the bell), 8 steps left, 10 goes down, 13 goes to column 1;
// every other code shows its glyph. Wraps after column 80, scrolls at line 25.
void textPut(uint8_t code);
// Cursor to column 1 of the next line, scrolling at line 25.
void textNewLine();
// Takes back the character before the cursor, across a wrapped line end: the
// cursor steps back and the cell is blanked (line editing).
void textErase();
// Whether a cell shows a blank.
bool textCellBlank(const TextCell& cell);
// One row as UTF-8 with trailing blanks removed.
std::string textRowUtf8(int row);
