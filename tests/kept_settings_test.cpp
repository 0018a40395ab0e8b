// The settings kept between runs: the file's text read back gives the same
// settings, names with every awkward character included; each kind of
// mistake is named by its line and leaves the settings as they were (the
// defaults); the game reads the file from its state folder and writes it
// whole only when the settings changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/kept_settings.h"
#include "platform/texts.h"
#include "test_files.h"

namespace {

const char* const goodFile =
    "quirlzug-settings 1\n"
    "turnStep = 15\n"
    "baseSpeed = 0\n"
    "reserveRate = 65535\n"
    "computerSkill = 255\n"
    "shieldBudget = 0\n"
    "wormColour = 1 2 3 4\n"
    "playerName1 = Anna\n"
    "playerName2 = \\sJ\xC3\xB6rg \\\\ \\x0a=\\s\n";

GameSettings defaults() {
    setDefaultSettings();
    return gameSettings;
}

// The messages in English while a test runs, German again after it.
struct InEnglish {
    InEnglish() { useLanguage(Language::english); }
    ~InEnglish() { useLanguage(Language::german); }
};

TEST(KeptSettings, TheTextReadsBackAsTheSettings) {
    GameSettings settings = defaults();
    std::string why;
    ASSERT_TRUE(readKeptSettings(goodFile, settings, why)) << why;
    EXPECT_EQ(settings.turnStep, 15);
    EXPECT_EQ(settings.baseSpeed, 0);
    EXPECT_EQ(settings.reserveRate, 65535);
    EXPECT_EQ(settings.computerSkill, 255);
    EXPECT_EQ(settings.shieldBudget, 0);
    EXPECT_EQ(settings.wormColour[4], 4);
    EXPECT_EQ(settings.playerName[1], "Anna");
    EXPECT_EQ(settings.playerName[2], " J\x94rg \\ \n= ");  // code page 437
    EXPECT_EQ(keptSettingsText(settings), goodFile);
    // Every code a name can hold comes back, and the file keeps one line a setting.
    std::string every;
    for (int code = 1; code < 256; ++code) every += char(code);
    settings.playerName[1] = every.substr(0, 255);
    const std::string text = keptSettingsText(settings);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
    GameSettings again = defaults();
    ASSERT_TRUE(readKeptSettings(text, again, why)) << why;
    EXPECT_EQ(again.playerName[1], settings.playerName[1]);
    // CR LF, blanks, comments and another order are read as well.
    const std::string loose =
        "quirlzug-settings 1\r\n# kept by the game\r\n\r\n  playerName2 =  Bo \r\nplayerName1=Al\r\nturnStep=30\r\n"
        "baseSpeed=6\r\nreserveRate=7\r\ncomputerSkill=5\r\nshieldBudget=100\r\nwormColour =  11 14   10 12\r\n";
    ASSERT_TRUE(readKeptSettings(loose, again, why)) << why;
    EXPECT_EQ(again.playerName[2], "Bo");
}

TEST(KeptSettings, AMistakeIsNamedAndChangesNothing) {
    const InEnglish english;  // the messages as an English player reads them
    const struct Case {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "line 1: an empty file"},
        {"quirlzug-replay 1\n", "line 1: not a settings file of this game"},
        {"quirlzug-settings 2\n", "line 1: a settings file of version 2, this game reads version 1"},
        {"quirlzug-settings 1\nturnStep 30\n", "line 2: a line without \"=\""},
        {"quirlzug-settings 1\nspeed = 3\n", "line 2: an unknown setting \"speed\""},
        {"quirlzug-settings 1\nturnStep = 0\n", "line 2: turnStep takes a number from 1 to 255"},
        {"quirlzug-settings 1\nturnStep = 256\n", "line 2: turnStep takes a number from 1 to 255"},
        {"quirlzug-settings 1\nreserveRate = -1\n", "line 2: reserveRate takes a number from 1 to 65535"},
        {"quirlzug-settings 1\nshieldBudget = 1e3\n", "line 2: shieldBudget takes a number from 0 to 65535"},
        {"quirlzug-settings 1\nbaseSpeed =\n", "line 2: baseSpeed takes a number from 0 to 255"},
        {"quirlzug-settings 1\nwormColour = 1 2 3\n", "line 2: wormColour takes four colour codes from 0 to 255"},
        {"quirlzug-settings 1\nwormColour = 1 2 3 4 5\n", "line 2: wormColour takes four colour codes from 0 to 255"},
        {"quirlzug-settings 1\nwormColour = 1 2 3 999\n", "line 2: wormColour takes four colour codes from 0 to 255"},
        {"quirlzug-settings 1\nplayerName1 = \\q\n", "line 2: unknown escape \\q"},
        {"quirlzug-settings 1\nplayerName1 = \\0H\n", "line 2: \\0 has no place in a value"},
        {"quirlzug-settings 1\nplayerName1 = " + std::string(256, 'x') + "\n", "line 2: more than 255 characters"},
        {"quirlzug-settings 1\nturnStep = 3\nturnStep = 4\n", "line 3: turnStep again (first on line 2)"},
        {"quirlzug-settings 1\nturnStep = 3\n", "line 3: baseSpeed is missing"},
        {"quirlzug-settings 1\nguestName = " + std::string(127, 'x') + "\n",
         "line 2: guestName takes a name of 1 to 126 characters without control characters"},
        {"quirlzug-settings 1\nguestName = An\\x07na\n", "line 2: guestName takes a name of 1 to 126 characters without control characters"},
        {"quirlzug-settings 1\nguestName =\n", "line 2: guestName takes a name of 1 to 126 characters without control characters"},
        {"quirlzug-settings 1\nguestName = A\nguestName = B\n", "line 3: guestName again (first on line 2)"},
    };
    for (const Case& c : cases) {
        GameSettings settings = defaults();
        std::string why;
        EXPECT_FALSE(readKeptSettings(c.text, settings, why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
        EXPECT_EQ(keptSettingsText(settings), keptSettingsText(defaults())) << c.text;
    }
}

TEST(KeptSettings, TheGuestsNameIsALineOfItsOwnThatMayBeLeftOut) {
    GameSettings settings = defaults();
    std::string why;
    std::string guest = "before";
    ASSERT_TRUE(readKeptSettings(goodFile, settings, why, &guest)) << why;
    EXPECT_EQ(guest, "") << "a file without the line keeps no guest's name";
    const std::string withGuest = std::string(goodFile) + "guestName = \\sM\xC3\xBCller\n";
    ASSERT_TRUE(readKeptSettings(withGuest, settings, why, &guest)) << why;
    EXPECT_EQ(guest, " M\x81ller");
    EXPECT_EQ(keptSettingsText(settings, guest), withGuest);
    EXPECT_EQ(keptSettingsText(settings), goodFile);
}

// The game's side: the file in $XDG_STATE_HOME/quirlzug, taken over the
// defaults, written whole once changed, a bad one named and left alone.
TEST(KeptSettings, TheGameReadsAndKeepsTheFile) {
    const InEnglish english;
    const std::string state = scratchFolder("kept");
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string path = state + "/quirlzug/settings";
    EXPECT_EQ(keptSettingsPath(), path);
    std::string error;
    // No file: the defaults, and nothing written while they stay.
    EXPECT_EQ(loadKeptSettings(), "");
    setDefaultSettings();
    applyKeptSettings();
    ASSERT_TRUE(saveKeptSettings(error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
    gameSettings.baseSpeed = 40;
    gameSettings.playerName[1] = "Anna";
    ASSERT_TRUE(saveKeptSettings(error)) << error;
    EXPECT_EQ(fileContents(path).substr(0, 20), "quirlzug-settings 1\n");
    // The next run starts with them.
    EXPECT_EQ(loadKeptSettings(), "");
    setDefaultSettings();
    applyKeptSettings();
    EXPECT_EQ(gameSettings.baseSpeed, 40);
    EXPECT_EQ(gameSettings.playerName[1], "Anna");
    // A mistake: named, the defaults, and the file left for the user to mend.
    std::ofstream(path) << "quirlzug-settings 1\nturnStep = 0\n";
    EXPECT_EQ(loadKeptSettings(), path + "\nline 2: turnStep takes a number from 1 to 255; the default settings are used");
    setDefaultSettings();
    applyKeptSettings();
    EXPECT_EQ(gameSettings.baseSpeed, 6);
    gameSettings.baseSpeed = 9;
    ASSERT_TRUE(saveKeptSettings(error)) << error;
    EXPECT_EQ(fileContents(path), "quirlzug-settings 1\nturnStep = 0\n");
    // One that is not a file (a folder, a FIFO: it must not hold the game at its start).
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(loadKeptSettings(), path + "\nnot a regular file; the default settings are used");
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(loadKeptSettings(), path + "\nnot a regular file; the default settings are used");
    unsetenv("XDG_STATE_HOME");
}

// A network guest keeps its own name beside the settings; as a host the same
// machine keeps its own settings and the guest's name as it found it.
TEST(KeptSettings, TheGuestsNameIsKeptBesideTheHostsSettings) {
    const std::string state = scratchFolder("kept-guest");
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string path = state + "/quirlzug/settings";
    std::string error;
    // A guest with --name and no file yet: the defaults and the name.
    EXPECT_EQ(loadKeptSettings(), "");
    EXPECT_EQ(keptGuestName(), "");
    ASSERT_TRUE(keepGuestName("Anna", error)) << error;
    EXPECT_EQ(fileContents(path), keptSettingsText(defaults(), "Anna"));
    EXPECT_EQ(loadKeptSettings(), "");
    EXPECT_EQ(keptGuestName(), "Anna");
    // The same machine as a host: its own settings kept, the guest's name with them.
    setDefaultSettings();
    applyKeptSettings();
    GameSettings own = gameSettings;
    own.playerName[2] = "Bert";
    own.turnStep = 45;
    ASSERT_TRUE(saveKeptSettings(own, error)) << error;
    EXPECT_EQ(fileContents(path), keptSettingsText(own, "Anna"));
    // A guest with another name changes the name alone.
    EXPECT_EQ(loadKeptSettings(), "");
    ASSERT_TRUE(keepGuestName("Cleo", error)) << error;
    EXPECT_EQ(fileContents(path), keptSettingsText(own, "Cleo"));
    // A file that is not good is left for the user to mend.
    std::ofstream(path) << "quirlzug-settings 1\nturnStep = 0\n";
    EXPECT_NE(loadKeptSettings(), "");
    EXPECT_EQ(keptGuestName(), "");
    ASSERT_TRUE(keepGuestName("Dora", error)) << error;
    EXPECT_EQ(fileContents(path), "quirlzug-settings 1\nturnStep = 0\n");
    unsetenv("XDG_STATE_HOME");
}

}  // namespace
