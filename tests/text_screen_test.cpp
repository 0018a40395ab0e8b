// The 80 x 25 text screen model: wrapping, scrolling, control codes, erasing
// across a wrapped line and the rows as UTF-8.
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Types characters into the one global textScreen and checks the cursor, the cells and the rows
// read back as text. Because that state outlives a test, SetUp resets the colour and clears the
// screen before each one. Rows and columns count from 0, so the last cell is row 24, column 79. An
// empty string from textRowUtf8 means a row of blanks, as it drops those at the end.
class TextScreenTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before the clear, which fills the cells with the current colour; otherwise the 14
        // left by another test would stay in them.
        textScreen.colour = 7;
        textClear();
    }
    static void put(const std::string& text) {
        for (char ch : text) textPut(uint8_t(ch));
    }
    static void expectCursor(int row, int column) {
        EXPECT_EQ(textScreen.row, row);
        EXPECT_EQ(textScreen.column, column);
    }
};

TEST_F(TextScreenTest, EightiethCharacterWrapsToTheNextLine) {
    // 79 characters fill columns 0 to 78; the 80th wraps at once, not when the next one arrives.
    put(std::string(79, 'a'));
    expectCursor(0, 79);
    put("b");
    expectCursor(1, 0);
    put("c");
    EXPECT_EQ(textRowUtf8(0), std::string(79, 'a') + "b");
    EXPECT_EQ(textRowUtf8(1), "c");
    expectCursor(1, 1);
}

TEST_F(TextScreenTest, NewLineOnTheLastLineScrollsUp) {
    for (int n = 0; n < textRows; ++n) {
        if (n > 0) textNewLine();
        put("line " + std::to_string(n));
    }
    expectCursor(24, 7);
    EXPECT_EQ(textRowUtf8(24), "line 24");
    textScreen.colour = 14;
    textNewLine();
    expectCursor(24, 0);
    EXPECT_EQ(textRowUtf8(0), "line 1");
    EXPECT_EQ(textRowUtf8(23), "line 24");
    EXPECT_EQ(textRowUtf8(24), "");
    EXPECT_EQ(textScreen.cells[24][0].colour, 14);  // the new line takes the current colour
    EXPECT_EQ(textScreen.cells[23][0].colour, 7);
    EXPECT_EQ(textScreen.highestRowUsed, 24);
}

TEST_F(TextScreenTest, FillingTheLastLineScrollsUp) {
    for (int n = 0; n < textRows - 1; ++n) textNewLine();
    put("x" + std::string(79, 'y'));
    expectCursor(24, 0);
    EXPECT_EQ(textRowUtf8(23), "x" + std::string(79, 'y'));
    EXPECT_EQ(textRowUtf8(24), "");
}

TEST_F(TextScreenTest, ControlCodesMoveTheCursor) {
    put("abcd");
    textPut(7);  // the bell: the console rings it, the screen is untouched
    expectCursor(0, 4);
    textPut(8);
    expectCursor(0, 3);
    EXPECT_EQ(textRowUtf8(0), "abcd");  // stepping back erases nothing
    textPut(10);
    expectCursor(1, 3);  // down, same column
    put("e");
    textPut(13);
    expectCursor(1, 0);
    textPut(8);
    expectCursor(1, 0);  // no step back from column 1
    EXPECT_EQ(textRowUtf8(1), "   e");
}

TEST_F(TextScreenTest, OtherControlCodesShowTheirGlyphs) {
    put(std::string("\x01\x03\x09\x0C\x1B\x1F", 6));
    textPut(0);
    put("z");
    // Code 0 shows as a blank and survives here since the z follows it; the cells below keep the
    // raw codes.
    EXPECT_EQ(textRowUtf8(0), "\u263A\u2665\u25CB\u2640\u2190\u25BC z");
    EXPECT_EQ(textScreen.cells[0][4].code, 27);
    EXPECT_EQ(textScreen.cells[0][6].code, 0);
}

TEST_F(TextScreenTest, RowsAsUtf8WithoutTrailingBlanks) {
    put("da\xE1 360\xF8   ");
    textPut(0);
    textPut(255);
    EXPECT_EQ(textRowUtf8(0), "da\u00DF 360\u00B0");
    EXPECT_EQ(textRowUtf8(1), "");
}

TEST_F(TextScreenTest, EraseStepsBackAcrossAWrappedLine) {
    put(std::string(80, 'a') + "bc");
    expectCursor(1, 2);
    textErase();
    textErase();
    expectCursor(1, 0);
    // From column 0 the step goes to row 0, column 79, and blanks the 80th a, leaving 79.
    textErase();
    expectCursor(0, 79);
    EXPECT_EQ(textRowUtf8(0), std::string(79, 'a'));
    EXPECT_EQ(textRowUtf8(1), "");
    put("Z");  // typing again wraps as before
    expectCursor(1, 0);
    EXPECT_EQ(textRowUtf8(0), std::string(79, 'a') + "Z");
}

TEST_F(TextScreenTest, EraseAfterTheLastLineScrolled) {
    for (int n = 0; n < textRows - 1; ++n) textNewLine();
    put(std::string(80, 'q'));  // scrolls: the text is now on line 24
    expectCursor(24, 0);
    // The step back must follow the wrapped line to row 23, where the scroll moved it.
    textErase();
    expectCursor(23, 79);
    EXPECT_EQ(textRowUtf8(23), std::string(79, 'q'));
}

TEST_F(TextScreenTest, EraseAtTheTopLeftDoesNothing) {
    textErase();
    expectCursor(0, 0);
    EXPECT_EQ(textRowUtf8(0), "");
}

TEST_F(TextScreenTest, ClearTakesTheCurrentColourAndHomes) {
    put("hello");
    textNewLine();
    textNewLine();
    // Moving the cursor down is enough to count as use: no text was put in row 2.
    EXPECT_EQ(textScreen.highestRowUsed, 2);
    textScreen.colour = 14;
    textClear();
    expectCursor(0, 0);
    EXPECT_EQ(textScreen.highestRowUsed, 0);
    EXPECT_EQ(textRowUtf8(0), "");
    // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
    for (const auto& row : textScreen.cells)
        for (const TextCell& cell : row) ASSERT_EQ(cell.colour, 14);
    put("x");
    EXPECT_EQ(textScreen.cells[0][0].colour, 14);
}

}  // namespace
