// The terminal key decoder: what each key's bytes decode to, fed whole, byte
// by byte and cut at every point, and what a timeout makes of a pending rest.
#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests feed terminal bytes to a TerminalKeyDecoder, which appends finished keys to a list and
// keeps an unfinished rest in its pending bytes. flushTerminalKeys plays the timeout that settles
// such a rest. A table of cases runs through two parameterised tests that cut the same bytes
// differently and must get the same keys. The DecodePending tests look at the decoder between two
// reads instead. Keys are compared as text, so that a failure shows their codes.
KeyStroke key(uint8_t code) { return {false, code}; }
// The flag is part of the key's identity: code 72 is the letter H without it and the up arrow with
// it.
KeyStroke extKey(uint8_t scan) { return {true, scan}; }

struct DecodeCase {
    const char* name;
    // A std::string, because one case carries a NUL byte in its middle, where a C string would
    // end.
    std::string bytes;
    std::vector<KeyStroke> keys;  // after the bytes and a timeout
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

std::string describe(const std::vector<KeyStroke>& keys) {
    std::string out;
    for (const KeyStroke& k : keys) out += (k.extended ? "ext " : "") + std::to_string(k.code) + " ";
    return out;
}

// One decoder serves all the pieces, so a sequence cut between two of them must survive in its
// pending bytes. The last piece may be shorter, as substr stops at the end. pieceSize must not be
// 0, or the loop would never move on.
std::vector<KeyStroke> decodeInPieces(const std::string& bytes, size_t pieceSize) {
    TerminalKeyDecoder decoder;
    std::vector<KeyStroke> keys;
    for (size_t at = 0; at < bytes.size(); at += pieceSize) decodeTerminalBytes(decoder, bytes.substr(at, pieceSize), keys);
    flushTerminalKeys(decoder, keys);
    return keys;
}

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, WholeAndByteByByte) {
    const DecodeCase& c = GetParam();
    // One more than the length puts all bytes into a single read and keeps the piece size above 0.
    EXPECT_EQ(describe(decodeInPieces(c.bytes, c.bytes.size() + 1)), describe(c.keys)) << "whole";
    EXPECT_EQ(describe(decodeInPieces(c.bytes, 1)), describe(c.keys)) << "byte by byte";
}

// Every cut into two reads gives the same keys as one read.
TEST_P(DecodeTest, CutAnywhere) {
    const DecodeCase& c = GetParam();
    // Both parts hold at least one byte, so a case of a single byte has no cut to try.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
        TerminalKeyDecoder decoder;
        std::vector<KeyStroke> keys;
        decodeTerminalBytes(decoder, c.bytes.substr(0, cut), keys);
        decodeTerminalBytes(decoder, c.bytes.substr(cut), keys);
        flushTerminalKeys(decoder, keys);
        EXPECT_EQ(describe(keys), describe(c.keys)) << "cut at " << cut;
    }
}

const std::string Esc = "\x1b";  // Escape

// The names become test names, so they must be unique and made of letters, digits or underscores.
// Some literals are split, as in "\x80" "a", because a hex escape swallows every hex digit after
// it. Characters beyond ASCII arrive as UTF-8 and leave as code page 437: C3 A4 gives 0x84. An
// Escape inside an unfinished sequence drops that sequence and begins a new one, so Esc [1 Esc [A
// gives just the up arrow, 72.
INSTANTIATE_TEST_SUITE_P(Keys, DecodeTest, testing::Values(
    DecodeCase{"Printable", "aZ1 ~", {key('a'), key('Z'), key('1'), key(' '), key('~')}},
    DecodeCase{"EnterAsCrOrLf", "\r\n", {key(13), key(13)}},
    DecodeCase{"BackspaceAsDelOrBs", "\x7f\x08", {key(8), key(8)}},
    DecodeCase{"Tab", "\t", {key(9)}},
    DecodeCase{"ControlBytesAsCodes", "\x01\x03\x1a\x1c", {key(1), key(3), key(26), key(28)}},
    DecodeCase{"NulDropped", std::string("a\0b", 3), {key('a'), key('b')}},
    DecodeCase{"LoneEscape", Esc, {key(27)}},
    DecodeCase{"TwoEscapes", Esc + Esc, {key(27), key(27)}},
    DecodeCase{"EscapeThenArrow", Esc + Esc + "[A", {key(27), extKey(72)}},
    DecodeCase{"CsiArrows", Esc + "[A" + Esc + "[B" + Esc + "[C" + Esc + "[D", {extKey(72), extKey(80), extKey(77), extKey(75)}},
    DecodeCase{"CsiHomeEnd", Esc + "[H" + Esc + "[F", {extKey(71), extKey(79)}},
    DecodeCase{"CsiTilde", Esc + "[1~" + Esc + "[2~" + Esc + "[3~" + Esc + "[4~" + Esc + "[5~" + Esc + "[6~" + Esc + "[7~" + Esc + "[8~",
               {extKey(71), extKey(82), extKey(83), extKey(79), extKey(73), extKey(81), extKey(71), extKey(79)}},
    DecodeCase{"CsiF1ToF5", Esc + "[11~" + Esc + "[12~" + Esc + "[13~" + Esc + "[14~" + Esc + "[15~",
               {extKey(59), extKey(60), extKey(61), extKey(62), extKey(63)}},
    DecodeCase{"CsiF6ToF12", Esc + "[17~" + Esc + "[18~" + Esc + "[19~" + Esc + "[20~" + Esc + "[21~" + Esc + "[23~" + Esc + "[24~",
               {extKey(64), extKey(65), extKey(66), extKey(67), extKey(68), extKey(133), extKey(134)}},
    DecodeCase{"ModifiersIgnored", Esc + "[1;5A" + Esc + "[1;2H" + Esc + "[3;5~" + Esc + "[15;2~" + Esc + "[1;3P",
               {extKey(72), extKey(71), extKey(83), extKey(63), extKey(59)}},
    DecodeCase{"Ss3", Esc + "OA" + Esc + "OD" + Esc + "OH" + Esc + "OF" + Esc + "OP" + Esc + "OQ" + Esc + "OR" + Esc + "OS",
               {extKey(72), extKey(75), extKey(71), extKey(79), extKey(59), extKey(60), extKey(61), extKey(62)}},
    DecodeCase{"Ss3Keypad", Esc + "Ot" + Esc + "Ov" + Esc + "Ox" + Esc + "OM", {key('4'), key('6'), key('8'), key(13)}},
    DecodeCase{"LinuxConsoleF1ToF5", Esc + "[[A" + Esc + "[[B" + Esc + "[[C" + Esc + "[[D" + Esc + "[[E",
               {extKey(59), extKey(60), extKey(61), extKey(62), extKey(63)}},
    DecodeCase{"UnknownCsiDroppedWhole", "a" + Esc + "[99~" + Esc + "[Z" + Esc + "[2J" + Esc + "[?1;2c" + Esc + "[<0;3;4M" + Esc + "[[Zb",
               {key('a'), key('b')}},
    DecodeCase{"UnknownSs3Dropped", Esc + "OZ" + "x", {key('x')}},
    DecodeCase{"AltKeyDropped", Esc + "x" + "y", {key('y')}},
    DecodeCase{"BrokenSequenceResumes", Esc + "[1" + Esc + "[A", {extKey(72)}},
    DecodeCase{"Umlauts", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f\xc3\xa9",
               {key(0x84), key(0x94), key(0x81), key(0x8E), key(0x99), key(0x9A), key(0xE1), key(0x82)}},
    DecodeCase{"ThreeByteGlyphs", "\xe2\x96\x91\xe2\x82\xa7", {key(0xB0), key(0x9E)}},  // light shade, peseta
    DecodeCase{"NotInCodePageDropped", "\xe2\x82\xac" "a\xf0\x9f\x98\x80" "b", {key('a'), key('b')}},  // euro, emoji
    DecodeCase{"ControlGlyphsNotControls", "\xe2\x86\x90\xe2\x99\xa5\xe2\x99\xaa" "a", {key('a')}},  // left arrow, heart, note
    DecodeCase{"MalformedUtf8Dropped", "\x80" "a\xc3" "b\xc0\xa1" "c", {key('a'), key('b'), key('c')}},
    // Overlong forms, a surrogate and a value past U+10FFFF type nothing.
    DecodeCase{"StrictUtf8", "\xc1\x81" "a\xe0\x83\xbc" "\xed\xa0\x80" "b\xf4\x90\x80\x80" "c", {key('a'), key('b'), key('c')}}),
    [](const testing::TestParamInfo<DecodeCase>& param) { return std::string(param.param.name); });

TEST(DecodePending, UnfinishedSequenceWaitsForTheRest) {
    TerminalKeyDecoder decoder;
    std::vector<KeyStroke> keys;
    // The a is finished and comes out at once; the rest could still become several keys, so it
    // waits from its Escape on.
    decodeTerminalBytes(decoder, "a\x1b[1;5", keys);
    EXPECT_EQ(describe(keys), describe({key('a')}));
    EXPECT_EQ(decoder.pending, "\x1b[1;5");
    // The D ends the sequence. The 5 is a modifier and is ignored, which leaves the left arrow,
    // 75.
    decodeTerminalBytes(decoder, "D", keys);
    EXPECT_EQ(describe(keys), describe({key('a'), extKey(75)}));
    EXPECT_TRUE(decoder.pending.empty());
}

TEST(DecodePending, TimeoutDropsPartialSequenceButKeepsLoneEscape) {
    // Escape sequences and UTF-8 characters, each broken off before its last byte. Unlike an
    // Escape alone, none of them is a key by itself.
    for (const std::string rest : {"\x1b[", "\x1bO", "\x1b[1;", "\xc3", "\xe2\x82"}) {
        TerminalKeyDecoder decoder;
        std::vector<KeyStroke> keys;
        decodeTerminalBytes(decoder, rest, keys);
        EXPECT_TRUE(keys.empty()) << rest;
        flushTerminalKeys(decoder, keys);
        EXPECT_TRUE(keys.empty()) << rest;
        EXPECT_TRUE(decoder.pending.empty());
        // Had the flush left "\x1b[" pending, this A would complete it to an up arrow instead of
        // typing a letter.
        decodeTerminalBytes(decoder, "A", keys);  // the next byte starts afresh
        EXPECT_EQ(describe(keys), describe({key('A')})) << rest;
    }
}

TEST(DecodePending, EndlessSequenceIsDroppedNotHoarded) {
    TerminalKeyDecoder decoder;
    std::vector<KeyStroke> keys;
    // Digits are parameters and never end a sequence, so without a limit the decoder would hold
    // all 102 bytes and go on growing.
    decodeTerminalBytes(decoder, "\x1b[" + std::string(100, '1'), keys);
    EXPECT_TRUE(decoder.pending.size() < 40);
    decodeTerminalBytes(decoder, "~x", keys);
    flushTerminalKeys(decoder, keys);
    // Which plain keys come of the remains is left open; what must not happen is that the late ~
    // still makes a special key.
    for (const KeyStroke& k : keys) EXPECT_FALSE(k.extended);
}

}  // namespace
