// The replay file: its exact text, the way back for every value and key, and
// a clear refusal, naming the line, of everything that is not a good replay.
#include "replay/replay_format.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One key as a test writes it: the pass that read it and its code.
struct Key {
    uint32_t pass;
    uint8_t code;
    // Lets EXPECT_EQ compare whole vectors of keys, pass and code both.
    bool operator==(const Key&) const = default;
};

// Without the cast to int the code would be streamed as a character, so code 0 or 27 would be
// unreadable in a failure message.
void PrintTo(const Key& k, std::ostream* os) { *os << "@" << k.pass << " " << int(k.code); }

// The list has to be in pass order, since a replay's passes run upwards and its end line may not
// lie before its last key.
ReplayKeys keysOf(const std::vector<Key>& list) {
    ReplayKeys keys;
    for (const Key& k : list) addReplayKey(keys, k.pass, k.code);
    return keys;
}

// Flattens the runs into one entry per key. All runs share one list of codes, read front to back:
// with a run of 3 from pass 1 and a run of 1 from pass 400, codes 0 to 2 belong to passes 1 to 3
// and code 3 to pass 400.
std::vector<Key> keyList(const ReplayKeys& keys) {
    std::vector<Key> list;
    size_t next = 0;
    for (const ReplayKeyRun& run : keys.runs)
        for (uint32_t k = 0; k < run.count; ++k) list.push_back({run.firstPass + k, keys.codes.at(next++)});
    // Too few codes make at() throw in the loop; this check catches the other case, codes that no
    // run accounts for.
    EXPECT_EQ(next, keys.codes.size());
    return list;
}

// A valid race without keys that the tests then alter. It keeps the default seats, the stroked
// font and no known picture, so none of these shows up in its text.
Replay sample() {
    Replay r{};
    r.start.settings.turnStep = 30;
    r.start.settings.baseSpeed = 6;
    r.start.settings.reserveRate = 7;
    r.start.settings.computerSkill = 5;
    r.start.settings.shieldBudget = 100;
    // Worms and players count from 1, here and in the file; the tests leave index 0 alone.
    r.start.settings.wormColour[1] = 11;
    r.start.settings.wormColour[2] = 14;
    r.start.settings.wormColour[3] = 10;
    r.start.settings.wormColour[4] = 12;
    r.start.settings.playerName[1] = "Spieler 1";
    r.start.settings.playerName[2] = "Spieler 2";
    for (int i = 1; i <= 4; ++i) {
        // The marks differ from worm to worm (10, 20, 30, 40 and 1, 2, 3, 4), so a mix-up of worms
        // or of the two lists would show.
        r.start.lastBoostMark[i] = uint8_t(10 * i);
        r.start.lastBrakeMark[i] = uint8_t(i);
    }
    r.start.seed = 1766520245123456;
    // Must not lie before the last key a test adds, or the reader refuses the text. A key on pass
    // 5000 itself is still good.
    r.passes = 5000;
    // A winner goes with an end by crashes, which is what the sample has. A test that sets another
    // end must also set the winner to 0, or its text is refused.
    r.winner = 3;
    return r;
}

// Compares field by field, so that a failure names the value that differs; `<< i` adds the worm.
// The seats are not part of it: the roster test compares them with sameRace. A new field of the
// replay needs a line here, or the round trips below won't notice its loss.
void expectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.start.settings.turnStep, b.start.settings.turnStep);
    EXPECT_EQ(a.start.settings.baseSpeed, b.start.settings.baseSpeed);
    EXPECT_EQ(a.start.settings.reserveRate, b.start.settings.reserveRate);
    EXPECT_EQ(a.start.settings.computerSkill, b.start.settings.computerSkill);
    EXPECT_EQ(a.start.settings.shieldBudget, b.start.settings.shieldBudget);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(a.start.settings.wormColour[i], b.start.settings.wormColour[i]) << i;
        EXPECT_EQ(a.start.lastBoostMark[i], b.start.lastBoostMark[i]) << i;
        EXPECT_EQ(a.start.lastBrakeMark[i], b.start.lastBrakeMark[i]) << i;
    }
    EXPECT_EQ(a.start.settings.playerName[1], b.start.settings.playerName[1]);
    EXPECT_EQ(a.start.settings.playerName[2], b.start.settings.playerName[2]);
    EXPECT_EQ(a.start.seed, b.start.seed);
    EXPECT_EQ(a.start.builtinFont, b.start.builtinFont);
    // Compares flattened keys, so two replays count as the same even if their runs are split at
    // different passes.
    EXPECT_EQ(keyList(a.keys), keyList(b.keys));
    EXPECT_EQ(a.passes, b.passes);
    EXPECT_EQ(a.endedBy, b.endedBy);
    EXPECT_EQ(a.winner, b.winner);
    EXPECT_EQ(a.pictureKnown, b.pictureKnown);
    EXPECT_EQ(a.picture, b.picture);
}

// For texts that must be good. A refusal is reported with its line, reason and the whole text, but
// the test goes on, and the caller then compares whatever was filled in.
Replay readBack(const std::string& text) {
    Replay r;
    ReplayError error;
    EXPECT_TRUE(readReplay(text, r, error)) << "line " << error.line << ": " << error.why << "\n" << text;
    return r;
}

TEST(ReplayFormat, TheTextOfARace) {
    Replay r = sample();
    r.start.settings.playerName[1] = " J\x94rg\\";  // an edge space, an umlaut, a backslash
    // Keys on neighbouring passes share a line and a gap starts a new one: passes 1 to 3 give "@1
    // s5w". A 0 with a key right after it starts an extended key and is written \0, so 0 and 'H'
    // become \0H. A second 0 is then the scan code, written \x00. The 0 on pass 5000 has nothing
    // after it, and as \0 demands a second code it is written \x00 too.
    r.keys = keysOf({{1, 's'}, {2, '5'}, {3, 'w'}, {400, ' '}, {900, 0}, {901, 'H'}, {902, 'd'},
                     {1200, 27}, {1300, 0}, {1301, 0}, {4999, 0x84}, {5000, 0}});
    // Pins the text byte for byte, so a change to the order of the settings, the spacing or the
    // escapes fails here. The comment lands right below the format line, and the names and keys
    // turn from code page 437 into UTF-8: 0x94 becomes C3 B6.
    EXPECT_EQ(replayText(r, {"a comment"}),
              "quirlzug-replay 1\n"
              "# a comment\n"
              "turnStep = 30\n"
              "baseSpeed = 6\n"
              "reserveRate = 7\n"
              "computerSkill = 5\n"
              "shieldBudget = 100\n"
              "wormColour = 11 14 10 12\n"
              "playerName1 = \\sJ\xC3\xB6rg\\\\\n"
              "playerName2 = Spieler 2\n"
              "lastBoostMark = 10 20 30 40\n"
              "lastBrakeMark = 1 2 3 4\n"
              "seed = 1766520245123456\n"
              "@1 s5w\n"
              "@400 \\s\n"
              "@900 \\0Hd\n"
              "@1200 \\e\n"
              "@1300 \\0\\x00\n"
              "@4999 \xC3\xA4\\x00\n"
              "end passes=5000 by=crashes winner=3\n");
}

// Takes the values to the ends of their ranges, such as 65535 for reserveRate, 0 for baseSpeed and
// 1 for computerSkill, which may not be 0.
TEST(ReplayFormat, EveryValueComesBack) {
    Replay r = sample();
    r.start.settings.turnStep = 255;
    r.start.settings.baseSpeed = 0;
    r.start.settings.reserveRate = 65535;
    r.start.settings.computerSkill = 1;
    r.start.settings.shieldBudget = 0;
    // Gives 252, 253, 254 and 255, up to the largest value a byte holds.
    for (int i = 1; i <= 4; ++i) r.start.settings.wormColour[i] = uint8_t(251 + i);
    r.start.seed = UINT64_MAX;
    // Every code in the names, spaces at both ends.
    r.start.settings.playerName[1] = " ";
    // Starts at 1 because a NUL byte is refused. With the two spaces the name has 129 characters,
    // and the second name has 128, both within the limit of 255.
    for (int code = 1; code < 128; ++code) r.start.settings.playerName[1] += char(code);
    r.start.settings.playerName[1] += ' ';
    r.start.settings.playerName[2] = "";
    for (int code = 128; code < 256; ++code) r.start.settings.playerName[2] += char(code);
    // Every code as a key of its own, then every code as an extended key's scan code.
    uint32_t pass = 10;
    // Steps of 7 leave gaps, so each code stands alone, on passes 17, 24 and so on to 1802. Code 0
    // is thus tested as a key with no second code.
    for (int code = 0; code < 256; ++code) addReplayKey(r.keys, pass += 7, uint8_t(code));
    for (int code = 0; code < 256; ++code) {
        // Now the passes follow on without gaps, from 1803 to 2314, so each 0 is followed at once
        // by its scan code. The pairs include 0 after 0.
        addReplayKey(r.keys, ++pass, 0);
        addReplayKey(r.keys, ++pass, uint8_t(code));
    }
    // 4294967295, the largest pass number 32 bits hold.
    r.passes = 0xFFFFFFFFu;
    r.endedBy = RaceEnd::escape;
    r.winner = 0;
    expectSame(readBack(replayText(r)), r);
    r.start.builtinFont = true;
    // The font line is written for the builtin font and sits between the seed and the first key
    // line, which starts at pass 17.
    EXPECT_NE(replayText(r).find("\nseed = 18446744073709551615\nfont = builtin\n@17 "), std::string::npos);
    expectSame(readBack(replayText(r)), r);
    r.pictureKnown = true;
    r.picture = 0x0badf00d;
    // The picture is written as eight lower-case digits with its leading zero kept; without
    // pictureKnown the end line stops after the winner.
    EXPECT_NE(replayText(r).find("\nend passes=4294967295 by=escape winner=0 picture=0badf00d\n"), std::string::npos);
    expectSame(readBack(replayText(r)), r);
}

// The default seats write no line (today's replays read as ever); others
// come back seat by seat.
TEST(ReplayFormat, TheRosterComesBackAndIsLeftOutWhereItIsTheGamesOwn) {
    // expectSame doesn't look at the roster, so this test compares it with sameRace.
    Replay r = sample();
    EXPECT_EQ(replayText(r).find("roster"), std::string::npos);
    EXPECT_TRUE(sameRace(readBack(replayText(r)).start.roster, defaultRoster));
    r.start.roster.seat[2].driver = Driver::network;  // where a person sits is not the race's business
    EXPECT_EQ(replayText(r).find("roster"), std::string::npos);
    // The first, empty entry is index 0, which is no worm's seat; the other four are worms 1 to 4,
    // in the order the line lists them.
    r.start.roster = {{{}, {Driver::computer, 1}, {Driver::keyboard, 2}, {Driver::computer, 2}, {Driver::keyboard, 1}}};
    EXPECT_NE(replayText(r).find("\nroster = computer1 player2 computer2 player1\n"), std::string::npos);
    EXPECT_TRUE(sameRace(readBack(replayText(r)).start.roster, r.start.roster));
}

TEST(ReplayFormat, ReadsWhatPeopleWriteAndMailersDo) {
    // Comments anywhere, empty lines, CR LF, trailing blanks, settings in any
    // order, keys as plain text with literal spaces, several keys on a line.
    const std::string text =
        "quirlzug-replay 1\r\n"
        "# written by hand\r\n"
        "seed = 42  \r\n"
        "playerName2 =  Kim \r\n"
        "playerName1 = Al\r\n"
        "\r\n"
        "turnStep=7\r\n"
        "baseSpeed = 6\r\n"
        "reserveRate = 7\r\n"
        "computerSkill = 5\r\n"
        "shieldBudget = 100\r\n"
        "wormColour =  11   14 10 12\r\n"
        "lastBoostMark = 0 0 0 0\r\n"
        "lastBrakeMark = 0 0 0 0\r\n"
        "font  =  stroked \r\n"
        "@10 a d\r\n"
        "# the turn\r\n"
        "@20 \\0;\\xff\r\n"
        "end   passes=30 by=escape winner=0 picture=89ABcdef\r\n"
        "# done\r\n";
    const Replay r = readBack(text);
    EXPECT_EQ(r.start.seed, 42u);
    EXPECT_EQ(r.start.settings.turnStep, 7);
    EXPECT_EQ(r.start.settings.playerName[1], "Al");
    EXPECT_EQ(r.start.settings.playerName[2], "Kim");
    // After "@10 " each character takes one pass, the blank included: a on 10, the space on 11, d
    // on 12. In "\0;\xff" the ; is the scan code on pass 21, and 0xFF follows on 22.
    EXPECT_EQ(keyList(r.keys), (std::vector<Key>{{10, 'a'}, {11, ' '}, {12, 'd'}, {20, 0}, {21, ';'}, {22, 0xFF}}));
    EXPECT_EQ(r.endedBy, RaceEnd::escape);
    EXPECT_TRUE(r.pictureKnown);
    EXPECT_EQ(r.picture, 0x89abcdefu);
    // Comments and empty lines count, so the number matches what an editor shows.
    EXPECT_EQ(r.endLineNumber, 19);
    // "stroked" may be written out, though it is the default and replayText leaves it out.
    EXPECT_FALSE(r.start.builtinFont);
}

// Every way a race ends, written and read back as its end line says it.
TEST(ReplayFormat, EveryEndComesBack) {
    // Pairs an end with the one winner value that suits it: a worm for crashes, 0 for the others.
    struct EndCase {
        RaceEnd end;
        uint8_t winner;
        const char* line;
    };
    const EndCase cases[] = {
        {RaceEnd::crashes, 3, "end passes=5000 by=crashes winner=3\n"},
        {RaceEnd::escape, 0, "end passes=5000 by=escape winner=0\n"},
        {RaceEnd::signal, 0, "end passes=5000 by=signal winner=0\n"},
        {RaceEnd::display, 0, "end passes=5000 by=display winner=0\n"},
        {RaceEnd::connection, 0, "end passes=5000 by=connection winner=0\n"},
    };
    for (const EndCase& c : cases) {
        Replay r = sample();
        r.endedBy = c.end;
        r.winner = c.winner;
        const std::string text = replayText(r);
        // Takes everything from the last "end " on, so the check also proves that nothing follows
        // the end line.
        EXPECT_EQ(text.substr(text.rfind("end ")), c.line);
        expectSame(readBack(text), r);
    }
}

struct BadCase {
    const char* name;
    // A std::string rather than a char pointer, because one case holds a NUL byte in the middle.
    std::string text;
    // The line the refusal must name, counted from 1. For a text cut short it is the line after
    // the last whole one.
    int line;
    const char* why;  // a part of the message
};

// Prints the name alone; one case has a text of a million characters.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The sample's text with line `line` (from 1) replaced; "" drops it.
std::string edited(int line, const std::string& with) {
    Replay r = sample();
    // The gap between passes 100 and 200 gives the two keys a line each, 13 and 14, which the
    // cases below count on.
    r.keys = keysOf({{100, 'a'}, {200, 'd'}});
    const std::string text = replayText(r);
    std::string out;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        // Finds a line break each time round, since the text ends with one; without it the loop
        // would not move forward properly.
        const size_t end = text.find('\n', start);
        ++number;
        if (number != line) {
            out += text.substr(start, end - start + 1);
        } else if (!with.empty()) {
            out += with + "\n";
        }
        start = end + 1;
    }
    return out;
}

// Lines of the sample: 1 the format, 2-12 the settings (turnStep 2, wormColour 7,
// playerName1 8, lastBoostMark 10, seed 12), 13-14 the keys, 15 the end.
std::string cutAfter(int lines) {
    const std::string text = edited(0, "");
    size_t at = 0;
    for (int i = 0; i < lines; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

class BadReplay : public testing::TestWithParam<BadCase> {};

TEST_P(BadReplay, IsRefusedNamingTheLine) {
    Replay r;
    ReplayError error;
    // An ASSERT, since line and reason mean something only after a refusal.
    ASSERT_FALSE(readReplay(GetParam().text, r, error));
    EXPECT_EQ(error.line, GetParam().line) << error.why;
    EXPECT_NE(error.why.find(GetParam().why), std::string::npos) << error.why;
    // Holds for the setting name of a million characters too, which must be shortened before it is
    // quoted.
    EXPECT_LT(error.why.size(), 200u) << "a message quotes a short prefix at most";
}

INSTANTIATE_TEST_SUITE_P(Files, BadReplay, testing::Values(
    BadCase{"Empty", "", 1, "empty file"},
    BadCase{"NotAReplay", "\x89PNG\r\n\x1a\n", 1, "not a Quirlzug replay"},
    BadCase{"KeyScript", "1\n@100 d\n3\n", 1, "not a Quirlzug replay"},
    BadCase{"NewerVersion", edited(1, "quirlzug-replay 2"), 1, "version 2; this program reads version 1"},
    BadCase{"CutInTheSettings", cutAfter(5), 6, "cut short"},
    BadCase{"CutInTheKeys", cutAfter(13), 14, "cut short"},
    BadCase{"CutInALine", cutAfter(14) + "end pas", 15, "expected \"end passes=N"},
    BadCase{"NulByte", edited(8, std::string("playerName1 = A\0B", 17)), 8, "NUL"},
    BadCase{"UnknownSetting", edited(3, "speed = 6"), 3, "unknown setting \"speed\""},
    BadCase{"LongUnknownSetting", edited(3, std::string(1000000, 'y') + " = 6"), 3,
            "unknown setting \"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...\""},
    BadCase{"TerminalCodesInTheMessage", edited(3, "\x1b[2J\xC3 = 6"), 3, "unknown setting \"\\x1b[2J\\xc3\""},
    BadCase{"ControlEscape", edited(14, "@200 \\\x07"), 14, "unknown escape \\\\x07"},
    BadCase{"SettingTwice", edited(3, "turnStep = 6"), 3, "turnStep is given twice (first on line 2)"},
    BadCase{"SettingMissing", edited(12, ""), 12, "seed is missing"},
    BadCase{"OtherFont", edited(12, "seed = 1\nfont = bold"), 13, "font must be stroked or builtin"},
    BadCase{"FontTwice", edited(12, "font = builtin\nseed = 1\nfont = stroked"), 14, "font is given twice (first on line 12)"},
    BadCase{"FontAmongKeys", edited(14, "font = builtin"), 14, "expected a key line"},
    BadCase{"RosterOfThree", edited(12, "seed = 1\nroster = player1 player2 computer1"), 13, "roster needs a seat for worm 1 to 4"},
    BadCase{"RosterPlayerTwice", edited(12, "seed = 1\nroster = player1 player1 computer1 computer2"), 13, "each player once"},
    BadCase{"RosterThirdPlayer", edited(12, "seed = 1\nroster = player1 player3 computer1 computer2"), 13, "roster needs"},
    BadCase{"RosterWatcher", edited(12, "seed = 1\nroster = player1 watcher2 computer1 computer2"), 13, "roster needs"},
    BadCase{"NoEquals", edited(3, "baseSpeed 6"), 3, "expected a setting"},
    BadCase{"TurnStepZero", edited(2, "turnStep = 0"), 2, "turnStep must be a whole number from 1 to 255"},
    BadCase{"SkillZero", edited(5, "computerSkill = 0"), 5, "from 1 to 255"},
    BadCase{"RateTooBig", edited(4, "reserveRate = 65536"), 4, "from 1 to 65535"},
    BadCase{"NegativeSpeed", edited(3, "baseSpeed = -1"), 3, "from 0 to 255"},
    BadCase{"ThreeColours", edited(7, "wormColour = 1 2 3"), 7, "four whole numbers"},
    BadCase{"MarkTooBig", edited(10, "lastBoostMark = 0 256 0 0"), 10, "four whole numbers from 0 to 255"},
    BadCase{"SeedTooBig", edited(12, "seed = 18446744073709551616"), 12, "seed must be"},
    BadCase{"NameEscape", edited(8, "playerName1 = A\\q"), 8, "unknown escape \\q"},
    BadCase{"NameExtended", edited(8, "playerName1 = A\\0x"), 8, "no place in a name"},
    BadCase{"NameNotUtf8", edited(8, "playerName1 = \xC3"), 8, "malformed UTF-8"},
    BadCase{"NameTooLong", edited(8, "playerName1 = " + std::string(256, 'x')), 8, "more than 255"},
    BadCase{"SettingAmongKeys", edited(14, "baseSpeed = 6"), 14, "expected a key line"},
    BadCase{"PassZero", edited(13, "@0 a"), 13, "P a pass from 1"},
    BadCase{"NoKeys", edited(13, "@100"), 13, "at least one key"},
    BadCase{"PassBackwards", edited(14, "@100 d"), 14, "pass 100 is not after pass 100, the last key of line 13"},
    BadCase{"LoneExtended", edited(14, "@200 \\0"), 14, "needs the second code"},
    BadCase{"ExtendedTwice", edited(14, "@200 \\0\\0"), 14, "cannot follow"},
    BadCase{"BadHex", edited(14, "@200 \\x4"), 14, "two hexadecimal digits"},
    BadCase{"LoneBackslash", edited(14, "@200 \\"), 14, "lone backslash"},
    BadCase{"NotInCodePage", edited(14, "@200 \xE2\x82\xAC"), 14, "code page 437"},
    BadCase{"PassOverflow", edited(14, "@4294967295 ab"), 14, "run past pass 4294967295"},
    BadCase{"KeyAfterTheEnd", edited(15, "end passes=150 by=crashes winner=3"), 15, "has a key for pass 200"},
    BadCase{"EndedHow", edited(15, "end passes=5000 by=timeout winner=3"), 15, "crashes, escape, signal, display or connection"},
    BadCase{"SignalWithWinner", edited(15, "end passes=5000 by=signal winner=3"), 15, "a race cut short has no winner"},
    BadCase{"DisplayWithWinner", edited(15, "end passes=5000 by=display winner=1"), 15, "a race cut short has no winner"},
    BadCase{"CutShortBeforeItsKeys", edited(15, "end passes=199 by=signal winner=0"), 15, "has a key for pass 200"},
    BadCase{"EscapeWithWinner", edited(15, "end passes=5000 by=escape winner=3"), 15, "no winner"},
    BadCase{"WinnerFive", edited(15, "end passes=5000 by=crashes winner=5"), 15, "winner must be 0 to 4"},
    BadCase{"NoPasses", edited(15, "end passes=0 by=crashes winner=3"), 15, "passes must be"},
    BadCase{"ShortPicture", edited(15, "end passes=5000 by=crashes winner=3 picture=123"), 15, "eight hexadecimal"},
    BadCase{"NotAPicture", edited(15, "end passes=5000 by=crashes winner=3 picture=1234567g"), 15, "eight hexadecimal"},
    BadCase{"MoreAtTheEnd", edited(15, "end passes=5000 by=crashes winner=3 picture=12345678 x"), 15, "expected \"end"},
    BadCase{"TextAfterTheEnd", edited(0, "") + "@6000 a\n", 16, "text after the end line"}));

// Random edits of a real replay: the reader accepts or refuses, never more;
// whatever it accepts it writes back into a text that reads the same.
TEST(ReplayFormat, RandomEditsAreReadOrRefusedCleanly) {
    Replay r = sample();
    r.start.settings.playerName[1] = "J\x94rg";
    // The string has ten characters, indexed by the last digit of the pass: pass 1 gives d, 8
    // gives 2, 15 gives 4. As 7 and 10 share no factor, all ten come up in the 29 keys.
    for (uint32_t pass = 1; pass < 200; pass += 7) addReplayKey(r.keys, pass, uint8_t("adwys4682\x1b"[pass % 10]));
    // An extended key, so that the edits can also tear a \0 from its scan code.
    addReplayKey(r.keys, 300, 0);
    addReplayKey(r.keys, 301, 'H');
    r.passes = 400;
    const std::string original = replayText(r);
    // A fixed seed makes the same edits on each run, so a failure can be repeated.
    std::mt19937 random(1);
    // Characters with a meaning in the format, and the two bytes of an umlaut. Edits made of these
    // get past the first checks more often than random bytes do.
    const std::string alphabet = "@\\0123456789 =\nx#e-sr\xC3\xA4";
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = original;
        const int edits = 1 + int(random() % 4);
        // Erasing can leave nothing, and the remainder by a size of 0 on the next line would be
        // undefined.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 4) {
            case 0: text[at] = char(random() % 256); break;
            case 1: text[at] = alphabet[random() % alphabet.size()]; break;
            // Takes out 1 to 8 bytes, fewer at the end of the text, where erase stops by itself.
            case 2: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
        }
        Replay read;
        ReplayError error;
        if (!readReplay(text, read, error)) {
            // A refusal owes the player a reason and a line, and lines count from 1.
            ASSERT_FALSE(error.why.empty());
            ASSERT_GE(error.line, 1);
            continue;
        }
        ++accepted;
        // Compares with what was read, not with the original: an edit may well give a different
        // but good replay.
        expectSame(readBack(replayText(read)), read);
        // The checks in expectSame don't stop the test, so this does, and shows the edited text
        // that caused the failure.
        if (testing::Test::HasFailure()) FAIL() << text;
    }
    // Guards the test itself: if nearly all edits were refused, the way back would hardly be
    // tried.
    EXPECT_GT(accepted, 100);
}

}  // namespace
