// Code page 437: the glyph of every code, the way back from Unicode, and UTF-8 text in and out.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string glyph(uint8_t code) {
    std::string out;
    appendGlyphUtf8(out, code);
    return out;
}

struct GlyphCase {
    uint8_t code;
    const char* utf8;
};

void PrintTo(const GlyphCase& c, std::ostream* os) { *os << "code" << int(c.code); }

class GlyphTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphTest, ShowsAsItsGlyph) {
    EXPECT_EQ(glyph(GetParam().code), GetParam().utf8) << int(GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Codes, GlyphTest, testing::Values(
    GlyphCase{0, " "}, GlyphCase{1, "\u263A"}, GlyphCase{3, "\u2665"}, GlyphCase{7, "\u2022"},
    GlyphCase{8, "\u25D8"}, GlyphCase{9, "\u25CB"}, GlyphCase{10, "\u25D9"}, GlyphCase{13, "\u266A"},
    GlyphCase{27, "\u2190"}, GlyphCase{31, "\u25BC"}, GlyphCase{' ', " "}, GlyphCase{'A', "A"},
    GlyphCase{'~', "~"}, GlyphCase{127, "\u2302"}, GlyphCase{0x80, "\u00C7"}, GlyphCase{0x81, "\u00FC"},
    GlyphCase{0x84, "\u00E4"}, GlyphCase{0x8E, "\u00C4"}, GlyphCase{0x94, "\u00F6"}, GlyphCase{0x99, "\u00D6"},
    GlyphCase{0x9A, "\u00DC"}, GlyphCase{0x9E, "\u20A7"}, GlyphCase{0xB0, "\u2591"}, GlyphCase{0xC5, "\u253C"},
    GlyphCase{0xDB, "\u2588"}, GlyphCase{0xE1, "\u00DF"}, GlyphCase{0xE6, "\u00B5"}, GlyphCase{0xF8, "\u00B0"},
    GlyphCase{0xFD, "\u00B2"}, GlyphCase{0xFE, "\u25A0"}, GlyphCase{0xFF, "\u00A0"}));

// No code comes out as a control byte, and every glyph but code 0's blank is its own.
TEST(Cp437, EveryCodeHasAPrintableGlyphOfItsOwn) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) {
        const char32_t cp = cp437ToUnicode(uint8_t(code));
        EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << code;
        EXPECT_TRUE(seen.insert(cp).second) << "glyph of " << code << " taken twice";
        EXPECT_EQ(unicodeToCp437(cp), code) << code;
    }
    EXPECT_EQ(cp437ToUnicode(0), U' ');
}

TEST(Cp437, CharactersOutsideTheCodePage) {
    for (char32_t cp : {char32_t(0x20AC), char32_t(0), char32_t(3), char32_t(27), char32_t(0x7F), char32_t(0x85), char32_t(0x1F600)})
        EXPECT_EQ(unicodeToCp437(cp), -1) << uint32_t(cp);
    EXPECT_EQ(unicodeToCp437(U'\u03B2'), 0xE1);  // Greek beta looks like the sharp s
    EXPECT_EQ(unicodeToCp437(U'\u03BC'), 0xE6);  // Greek mu like the micro sign
}

struct Utf8Case {
    const char* name;
    std::string utf8;
    bool ok;
    std::string cp437;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

// UTF-8 to code page 437 as the key notation and the window's text input read
// it: false if a character is malformed or not in the code page.
bool utf8ToCp437(std::string_view utf8, std::string& out) {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const long cp = readUtf8(utf8, i);
        if (cp < 0) return false;
        const int code = unicodeToCp437(char32_t(cp));
        if (code < 0) return false;
        out += char(code);
    }
    return true;
}

TEST_P(Utf8Test, ToCodePage) {
    std::string out;
    EXPECT_EQ(utf8ToCp437(GetParam().utf8, out), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(out, GetParam().cp437);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8Test, testing::Values(
    Utf8Case{"Ascii", "Spieler 1", true, "Spieler 1"},
    Utf8Case{"Empty", "", true, ""},
    Utf8Case{"Farewell", "Vielen Dank, da\u00DF sie QUIRLZUG 360\u00B0", true, "Vielen Dank, da\xE1 sie QUIRLZUG 360\xF8"},
    Utf8Case{"Umlauts", "\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC", true, "\x8E\x99\x9A\x84\x94\x81"},
    Utf8Case{"ControlGlyphs", "\u263A\u2190\u2302", true, "\x01\x1B\x7F"},
    Utf8Case{"NotInCodePage", "5 \u20AC", false, ""},
    Utf8Case{"FourByteNotInCodePage", "\U0001F600", false, ""},
    Utf8Case{"StrayContinuation", "a\x80", false, ""},
    Utf8Case{"CutOff", "da\xC3", false, ""},
    Utf8Case{"BadContinuation", "\xC3" "a", false, ""},
    Utf8Case{"InvalidLead", "\xFF", false, ""},
    Utf8Case{"OverlongA", "\xC1\x81", false, ""},
    Utf8Case{"OverlongUmlaut", "\xE0\x83\xBC", false, ""},
    Utf8Case{"Surrogate", "\xED\xA0\x80", false, ""},
    Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", false, ""}),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

// Every glyph written out as UTF-8 reads back as its code.
TEST(Cp437, GlyphsReadBack) {
    std::string utf8;
    std::string codes;
    for (int code = 1; code < 256; ++code) {
        appendGlyphUtf8(utf8, uint8_t(code));
        codes += char(code);
    }
    std::string back;
    ASSERT_TRUE(utf8ToCp437(utf8, back));
    EXPECT_EQ(back, codes);
}

}  // namespace
