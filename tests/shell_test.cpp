// The text shell driven whole through the simulator: main menu, settings
// editor, farewell.
#include <gtest/gtest.h>

#include "sim_run.h"

namespace {

// The menu's rows from the top down to its last choice, as text without trailing blanks.
const std::vector<std::string> menuScreen = {
    "",
    "           Q u i r l z u g   3 6 0 °",
    "           ~~~~~~~~~~~~~~~~~~~~~~~~~",
    "",
    "",
    "",
    "   1. Starte Spiel",
    "",
    "   2. Grundeinstellungen",
    "",
    "   3. Ende",
};

// Fills up with empty rows to the 25 of a text screen, so that a comparison also proves the rest
// of the screen empty. It works on its own copy.
std::vector<std::string> padded(std::vector<std::string> lines) {
    lines.resize(25);
    return lines;
}

// The settings screen's value lines, 4 to 12, as they show right now.
std::vector<std::string> settingLines(const std::vector<std::string>& screen) {
    return {screen.begin() + 3, screen.begin() + 12};
}

TEST(MainMenu, ShowsTitleAndChoicesInTheirColours) {
    const SimRun run = runSim("3\n");
    ASSERT_EQ(run.status, 0);
    // One screen is kept for each wait for a key and one for the farewell.
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_EQ(run.screens[0], padded(menuScreen));
    // One character for each cell: its colour as a digit or letter, or a dot where nothing shows.
    // "1. Starte" thus becomes "ee.eeeeee", in line with the text above.
    EXPECT_EQ(run.colours[0], padded({"",
                                      "...........b.b.b.b.b.b.b.b...b.b.b.b",
                                      "...........3333333333333333333333333",
                                      "",
                                      "",
                                      "",
                                      "...ee.eeeeee.eeeee",
                                      "",
                                      "...ee.eeeeeeeeeeeeeeeeee",
                                      "",
                                      "...ee.eeee"}));
}

TEST(MainMenu, IgnoresOtherKeysAndEndsWithTheFarewell) {
    // Letters, Enter, space, an arrow key and a function key change nothing;
    // Escape ends the program as "3" does.
    const SimRun run = runSim("x\nA\n\\r\n\\s\n\\0H\n\\0;\n\\e\n");
    ASSERT_EQ(run.status, 0);
    // The two extended keys consist of two codes each but count as one wait, so seven keys and the
    // farewell make eight screens.
    ASSERT_EQ(run.screens.size(), 8u);  // one wait per key, and the farewell
    for (size_t i = 0; i + 1 < run.screens.size(); ++i) EXPECT_EQ(run.screens[i], padded(menuScreen)) << i;
    EXPECT_EQ(run.lastScreen(), padded({"", "   Vielen Dank, daß sie QUIRLZUG 360°", "                gespielt haben!", "",
                                        "   Neu geschrieben für heutige Rechner, 2026."}));
    EXPECT_EQ(run.colours.back()[1], "...eeeeee.eeeee.eee.eee.eeeeeeee.eeee");
}

TEST(MainMenu, ByteOrderMarkStartsAScript) {
    // The literal is split because a hex escape takes in all hex digits that follow; the 3 would
    // otherwise become part of it.
    const SimRun run = runSim("\xEF\xBB\xBF" "3\n");
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.lastScreen()[1], "   Vielen Dank, daß sie QUIRLZUG 360°");
}

TEST(MainMenu, ExtendedKeyIsTwoReads) {
    // The second code of an extended key is handled like any other key:
    // scan code 51 is the code of "3".
    const SimRun run = runSim("\\0\\x33\n");
    // The script gives the lead code and then hex 33, which is 51. The menu ignores the lead code
    // and takes the 51 as the choice to end.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lastScreen()[1], "   Vielen Dank, daß sie QUIRLZUG 360°");
}

TEST(SettingsEditor, ShowsTheDefaults) {
    // Opens the editor, leaves it with 0 and ends at the menu, so screen 1 is the untouched editor
    // and screen 2 the menu again.
    const SimRun run = runSim("2\n0\n3\n");
    ASSERT_EQ(run.status, 0);
    const auto& screen = run.screens[1];
    EXPECT_EQ(screen[0], "Grundeinstellungen:");
    EXPECT_EQ(settingLines(screen), (std::vector<std::string>{
                                        "1. Drehwinkel:                 30",
                                        "2. Grundgeschwindigkeit:       6 (1 = schnell)",
                                        "3. Geschw.-Erholung/Verbrauch: 7 (1 = schnell)",
                                        "4. Computerintelligenz:        5 (1 = dumm)",
                                        "5. Unverwundbarkeitsstrecke:   100 (1 = kurz))",
                                        "6. Farbecode Spieler 1:        11",
                                        "7. Farbecode Spieler 2:        14",
                                        "8. Name Spieler 1:             Spieler 1",
                                        "9. Name Spieler 2:             Spieler 2",
                                    }));
    EXPECT_EQ(screen[12], "");
    EXPECT_EQ(screen[13], "0. Ende");
    EXPECT_EQ(screen[14], "");
    EXPECT_EQ(screen[15], "Nummer:");
    // The editor shows in the colour the menu left.
    EXPECT_EQ(run.colours[1][0], "eeeeeeeeeeeeeeeeeee");
    // "0" leaves for the menu, which waits again.
    EXPECT_EQ(run.screens[2], padded(menuScreen));
}

// One edit in the settings editor and the line it must lead to. The keys are whole script lines,
// each with its own newline, because more lines are appended to them.
struct EditCase {
    const char* name;
    const char* keys;  // typed at the editor, one script line each
    int line;          // settings line (1 to 9) to check
    const char* shows;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class SettingsEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(SettingsEdit, StoresWhatTheEditorShows) {
    const EditCase& c = GetParam();
    // The test opens the editor and closes it with Escape itself, so a case's keys must leave the
    // editor waiting for a setting number, not in the middle of an input.
    const SimRun run = runSim(std::string("2\n") + c.keys + "\\e\n3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // The editor's last screen, before Escape left it.
    const auto& screen = run.screens[run.screens.size() - 3];
    // Setting 1 stands at index 3, below the title and two more rows, hence the offset of 2.
    EXPECT_EQ(screen[2 + c.line], c.shows);
}

// Numbers are cut to the width of the setting first and raised to the minimum after. For the 8-bit
// turn step, 256 becomes 0 and then 1, while -1 becomes 255. A colour of 300 leaves 300 - 256 =
// 44. The 16-bit shield distance keeps 65535 of 2147483647, and its 0 stays because it has no
// minimum.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsEdit,
    ::testing::Values(
        EditCase{"TurnStepMinusOneWrapsTo255", "1\n-1\\r\n", 1, "1. Drehwinkel:                 255"},
        EditCase{"RateMinusOneWrapsTo65535", "3\n-1\\r\n", 3, "3. Geschw.-Erholung/Verbrauch: 65535 (1 = schnell)"},
        EditCase{"TurnStep256IsRaisedTo1", "1\n256\\r\n", 1, "1. Drehwinkel:                 1"},
        EditCase{"BaseSpeed256StaysZero", "2\n256\\r\n", 2, "2. Grundgeschwindigkeit:       0 (1 = schnell)"},
        EditCase{"SkillZeroIsRaisedTo1", "4\n0\\r\n", 4, "4. Computerintelligenz:        1 (1 = dumm)"},
        EditCase{"Rate65536IsRaisedTo1", "3\n65536\\r\n", 3, "3. Geschw.-Erholung/Verbrauch: 1 (1 = schnell)"},
        EditCase{"ShieldZeroStays", "5\n0\\r\n", 5, "5. Unverwundbarkeitsstrecke:   0 (1 = kurz))"},
        EditCase{"DollarHexUpper", "6\n$1E\\r\n", 6, "6. Farbecode Spieler 1:        30"},
        EditCase{"DollarHexLower", "7\n$1e\\r\n", 7, "7. Farbecode Spieler 2:        30"},
        EditCase{"PlusSign", "5\n+5\\r\n", 5, "5. Unverwundbarkeitsstrecke:   5 (1 = kurz))"},
        EditCase{"RestOfLineDropped", "1\n12 abc\\r\n", 1, "1. Drehwinkel:                 12"},
        EditCase{"LeadingBlanksSkipped", "1\n   9\\r\n", 1, "1. Drehwinkel:                 9"},
        EditCase{"EmptyLineWaitsForTheNext", "1\n\\r\n7\\r\n", 1, "1. Drehwinkel:                 7"},
        EditCase{"ColourLow8Bits", "6\n300\\r\n", 6, "6. Farbecode Spieler 1:        44"},
        EditCase{"Int32LimitLow16Bits", "5\n2147483647\\r\n", 5, "5. Unverwundbarkeitsstrecke:   65535 (1 = kurz))"},
        EditCase{"HexFullWidth", "5\n$FFFFFFFF\\r\n", 5, "5. Unverwundbarkeitsstrecke:   65535 (1 = kurz))"},
        EditCase{"SpaceReadsANumberAndDropsIt", "\\s\n9\\r\n", 1, "1. Drehwinkel:                 30"},
        EditCase{"EnterReadsANumberAndDropsIt", "\\r\n9\\r\n", 5, "5. Unverwundbarkeitsstrecke:   100 (1 = kurz))"},
        EditCase{"LetterOnlyRedraws", "x\n:\n", 1, "1. Drehwinkel:                 30"},
        EditCase{"BackspaceErasesTyped", "1\n45\\b6\\r\n", 1, "1. Drehwinkel:                 46"},
        EditCase{"EscapeClearsTyped", "1\n99\\e12\\r\n", 1, "1. Drehwinkel:                 12"},
        EditCase{"NameWithSharpS", "8\nJürgen Groß\\r\n", 8, "8. Name Spieler 1:             Jürgen Groß"},
        EditCase{"EmptyName", "9\n\\r\n", 9, "9. Name Spieler 2:"},
        EditCase{"NameKeepsSpaces", "9\n  A  B\\r\n", 9, "9. Name Spieler 2:               A  B"},
        EditCase{"NameBackspaceAndEscape", "8\nxyz\\eAbc\\bd\\r\n", 8, "8. Name Spieler 1:             Abd"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SettingsEditor, ExtendedKeysAddNothingToALine) {
    // An Up arrow at "Nummer: ": its lead code asks for a number, its second
    // code is not typed into it; the 7 then is a well-formed number, thrown away.
    for (const char* arrow : {"\\0H", "\\0\\x48"}) {
        // Both spellings give the same key, as hex 48 is the letter H. The 7 is needed to get out
        // of the number prompt before Escape can leave the editor.
        const SimRun run = runSim(std::string("2\n") + arrow + "\n7\\r\n\\e\n3\n");
        ASSERT_EQ(run.status, 0) << arrow << run.stderrText;
        ASSERT_EQ(run.screens.size(), 6u) << arrow;  // menu, editor, "Neuer Wert: ", editor, menu, farewell
        EXPECT_EQ(run.screens[2][15], "Nummer:") << arrow;  // the lead code shows as a blank
        EXPECT_EQ(run.screens[2][16], "Neuer Wert:") << arrow;
        // The number was asked for without a valid setting chosen, so the values must be the same
        // before and after.
        EXPECT_EQ(settingLines(run.screens[3]), settingLines(run.screens[1])) << arrow;
    }
    // "\x00" is a plain code 0: the "H" typed after it goes into the number.
    const SimRun plain = runSim("2\n\\x00H\n");
    // Status 3 says the script ran out while the prompt was still waiting; the last screen shows
    // what had been typed until then.
    EXPECT_EQ(plain.status, 3);
    EXPECT_EQ(plain.lastScreen()[16], "Neuer Wert: H");

    // Arrow and function keys typed into a name or a number add nothing.
    const SimRun typed = runSim("2\n8\nA\\0KB\\0;\\r\n1\n4\\0M5\\r\n\\e\n3\n");
    // The left arrow between A and B and the function key after them must vanish whole. If their
    // second codes were typed, the name would be "AKB;" instead of "AB", and the number "4M5".
    ASSERT_EQ(typed.status, 0) << typed.stderrText;
    const auto& screen = typed.screens[typed.screens.size() - 3];
    EXPECT_EQ(screen[10], "8. Name Spieler 1:             AB");
    EXPECT_EQ(screen[3], "1. Drehwinkel:                 45");
}

TEST(SettingsEditor, MalformedNumberAsksAgainAndKeepsTheSetting) {
    // No further keys follow, so the run stops at the repeated prompt and the last screen shows
    // the refusal in full.
    const SimRun run = runSim("2\n1\n12abc\\r\n");
    EXPECT_EQ(run.status, 3);  // the script ran out while the editor waits for a valid number
    const auto& screen = run.lastScreen();
    EXPECT_EQ(screen[15], "Nummer: 1");
    EXPECT_EQ(screen[16], "Neuer Wert: 12abc");
    EXPECT_EQ(screen[17], "Ungültige Zahl!");
    EXPECT_EQ(screen[18], "Neuer Wert:");

    // The cases are text stuck to a number, a sign or dollar without digits, values just above the
    // range (2147483647 decimal, eight hex digits) and a fraction. The 45 goes straight into the
    // second prompt, without choosing the setting again.
    for (const char* typed : {"12abc x", "-", "+", "2147483648", "$100000000", "$", "1.5"}) {
        const SimRun again = runSim(std::string("2\n1\n") + typed + "\\r\n45\\r\n\\e\n3\n");
        ASSERT_EQ(again.status, 0) << typed;
        // Counted from the end: farewell, menu, editor, then the second prompt. The setting must
        // still be 30 there, because the refused input was not stored.
        const auto& before = again.screens[again.screens.size() - 4];
        EXPECT_EQ(before[17], "Ungültige Zahl!") << typed;
        EXPECT_EQ(before[3], "1. Drehwinkel:                 30") << typed;
        EXPECT_EQ(again.screens[again.screens.size() - 3][3], "1. Drehwinkel:                 45") << typed;
    }
}

TEST(SettingsEditor, LongNamesKeep126CharactersAndWrapAtColumn80) {
    // Four characters more than a name can hold; these must be dropped without an error.
    const std::string typed(130, 'x');
    const SimRun run = runSim("2\n8\n" + typed + "\\r\n\\e\n3\n");
    ASSERT_EQ(run.status, 0);
    const auto& screen = run.screens[run.screens.size() - 3];
    // 31 columns of label, then 49 + 77 characters of name.
    EXPECT_EQ(screen[10], "8. Name Spieler 1:             " + std::string(49, 'x'));
    // The name runs on in column 1 of the next row, so the lines below move down by one: setting 9
    // is at index 12 and the prompt at 16 instead of 15.
    EXPECT_EQ(screen[11], std::string(77, 'x'));
    EXPECT_EQ(screen[12], "9. Name Spieler 2:             Spieler 2");
    EXPECT_EQ(screen[16], "Nummer:");
}

TEST(SettingsEditor, SettingsSurviveLeavingAndComingBack) {
    // The second visit changes nothing; it only shows whether the 45 outlived the way through the
    // menu.
    const SimRun run = runSim("2\n1\n45\\r\n0\n2\n0\n3\n");
    ASSERT_EQ(run.status, 0);
    // Screens: menu, editor, prompt, editor, menu, editor, menu, farewell.
    EXPECT_EQ(run.screens[5][3], "1. Drehwinkel:                 45");
    // The menu has to clear the longer editor screen, or the editor's rows would remain below it.
    EXPECT_EQ(run.screens[4], padded(menuScreen));
}

// A script that stops the simulator early. Status 2 is a script with an error, 3 one that ran out;
// an empty message fits whatever is on standard error.
struct ScriptErrorCase {
    const char* name;
    const char* keys;
    int status;
    const char* message;  // part of the message on stderr
};

void PrintTo(const ScriptErrorCase& c, std::ostream* os) { *os << c.name; }

class SimScript : public ::testing::TestWithParam<ScriptErrorCase> {};

TEST_P(SimScript, StopsWithItsStatus) {
    const ScriptErrorCase& c = GetParam();
    // The whole script comes from the case; nothing is appended, so it can end while the program
    // still waits.
    const SimRun run = runSim(c.keys);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
}

// Lines count from 1, blank ones included. An @ line is refused at the menu; passes start at 1 and
// must not go back. The UTF-8 cases are a blank in two bytes, an "a" in three, a continuation byte
// without a lead, a lead byte without its continuation and the surrogate D800. A byte order mark
// is skipped only at the very start; later it is a character like others, and the code page lacks
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimScript,
    ::testing::Values(ScriptErrorCase{"UsedUp", "# nothing but a comment\n", 3, ""},
                      ScriptErrorCase{"AtLineAtTheMenu", "\n@5 a\n", 2, "line 2"},
                      ScriptErrorCase{"UnknownEscape", "2\n\\q\n", 2, "line 2"},
                      ScriptErrorCase{"ShortHexEscape", "\\x4\n", 2, "line 1"},
                      ScriptErrorCase{"NotInCodePage", "€\n", 2, "line 1"},
                      ScriptErrorCase{"PassZero", "1\n@0 a\n", 2, "line 2"},
                      ScriptErrorCase{"PassGoesBack", "1\n@5 a\n@4 d\n", 2, "line 3"},
                      ScriptErrorCase{"ExtendedKeyWithoutItsCode", "x\n2\\0\n", 2,
                                      "line 2: \\0 needs the second code of its extended key"},
                      ScriptErrorCase{"ExtendedKeyOfAnExtendedKey", "\\0\\0H\n", 2, "line 1: \\0 needs"},
                      ScriptErrorCase{"OverlongSpace", "x\n\xC0\xA0\n", 2, "line 2: malformed UTF-8"},
                      ScriptErrorCase{"OverlongThreeBytes", "\xE0\x81\xA1\n", 2, "line 1: malformed UTF-8"},
                      ScriptErrorCase{"StrayContinuation", "a\x9F" "b\n", 2, "line 1: malformed UTF-8"},
                      ScriptErrorCase{"CutShort", "\xC3\n", 2, "line 1: malformed UTF-8"},
                      ScriptErrorCase{"Surrogate", "\xED\xA0\x80\n", 2, "line 1: malformed UTF-8"},
                      ScriptErrorCase{"ByteOrderMarkSkippedAtTheStartOnly", "\xEF\xBB\xBFx\n\xEF\xBB\xBF\n", 2,
                                      "line 2: a character that code page 437 does not have"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
