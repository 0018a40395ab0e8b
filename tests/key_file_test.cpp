// The key file: bindings by key name and by place, comments and blanks, the
// line at fault for every kind of mistake (and the default keys then), the
// names the key table shows, and where the file is looked for.
#include "controls/key_file.h"
#include "platform/texts.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include "case_name.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "game/options.h"

namespace {

// One row of the table below. The text is a C string, so a row cannot hold a zero byte.
struct FileCase {
    const char* name;
    const char* text;
    const char* message;  // "" for a good file
};

// googletest finds this by argument-dependent lookup and prints the row's name in its reports in
// place of the struct's raw contents.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The messages in English here; in German they are the same words translated (below).
class KeyFileTest : public testing::TestWithParam<FileCase> {
protected:
    // The language is shared by the whole process. TearDown has to set German again, because
    // TheKeyTableNamesTheKeysInForce expects "Leertaste" without choosing a language first.
    void SetUp() override { useLanguage(Language::english); }
    void TearDown() override { useLanguage(Language::german); }
};

TEST_P(KeyFileTest, ReadsOrNamesTheLineAtFault) {
    const FileCase& c = GetParam();
    KeyBindings bindings{};
    bindings.rebound[int(KeyAction::mute)] = true;  // to see that a bad file leaves the bindings alone
    std::string message;
    const bool good = readKeyFile(c.text, bindings, message);
    // An empty expected message marks a good file, so the result must be true for exactly those
    // rows.
    EXPECT_EQ(good, c.message[0] == '\0');
    if (good) {
        // None of the good rows mentions mute, so the mark set above must be gone: a successful
        // read replaces the earlier bindings and does not add to them.
        EXPECT_FALSE(bindings.rebound[int(KeyAction::mute)] && std::string(c.text).find("mute") == std::string::npos);
    } else {
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(bindings.rebound[int(KeyAction::mute)]) << "a bad file changed the bindings";
        // Rows such as NoEquals have a valid line before the bad one. That line's key must not be
        // left behind either: a file counts whole or not at all.
        EXPECT_TRUE(bindings.keys.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, KeyFileTest, testing::Values(
    FileCase{"Empty", "", ""},
    FileCase{"CommentsAndBlanks", "# keys\n\n   \n\t# more\r\n", ""},
    FileCase{"UsKeyboard", "\xEF\xBB\xBFplayer1.slower = Z\r\nplayer2.left=Keypad 4  \nwindow.end = Escape\n", ""},
    FileCase{"ByPlace", "player1.left = pos:A\nplayer1.right = pos:D\n", ""},
    FileCase{"NamesInAnyCase", "player1.left = left\nplayer1.right = RIGHT\nwindow.go = return\n", ""},
    FileCase{"NoEquals", "player1.left = A\nplayer1.right D\n", "line 2: no \"=\" between an action and a key"},
    FileCase{"UnknownAction", "# a comment\nplayer3.left = A\n", "line 2: unknown action \"player3.left\""},
    FileCase{"ActionInCapitals", "Player1.left = A\n", "line 1: unknown action \"Player1.left\""},
    FileCase{"UnknownKey", "player1.left = Foo\n", "line 1: unknown key \"Foo\""},
    FileCase{"UnknownPlace", "player1.left = pos:Foo\n", "line 1: unknown key \"pos:Foo\""},
    FileCase{"NoKey", "\n\nwindow.pause =   \n", "line 3: no key for \"window.pause\""},
    FileCase{"NoPlace", "window.pause = pos:\n", "line 1: unknown key \"pos:\""},
    FileCase{"KeyTwice", "player1.left = A\n\nplayer2.left = a\n",
             "line 3: \"a\" is bound to player1.left already (line 1)"},
    FileCase{"SameKeyTwiceForOneAction", "player1.left = A\nplayer1.left = A\n",
             "line 2: \"A\" is bound to it already"},
    // A key by name and the same key by place are two bindings: the place wins as the key is typed.
    FileCase{"NameAndPlace", "player1.left = A\nplayer2.left = pos:A\n", ""},
    FileCase{"BinaryJunk", "player1.left = A\n\x01\x02\xFF\n", "line 2: no \"=\" between an action and a key"}),
    caseName);

// Two lines for one action are both kept, in the file's order. The key field holds an SDL key code
// for a key by name and a scan code for "pos:", so byPosition has to be looked at before the key
// is compared.
TEST(KeyFile, BindsTheActionsItNamesAndNoOthers) {
    KeyBindings bindings{};
    std::string message;
    ASSERT_TRUE(readKeyFile("player1.slower = Z\nplayer1.slower = pos:Y\nwindow.mute = F9\n", bindings, message));
    // Stops the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(bindings.keys.size(), 3u);
    EXPECT_EQ(bindings.keys[0].action, KeyAction::slower1);
    EXPECT_FALSE(bindings.keys[0].byPosition);
    EXPECT_EQ(bindings.keys[0].key, SDLK_z);
    EXPECT_TRUE(bindings.keys[1].byPosition);
    EXPECT_EQ(bindings.keys[1].key, SDL_SCANCODE_Y);
    EXPECT_EQ(bindings.keys[2].key, SDLK_F9);
    // Goes through every action, so a mark set by mistake on an action the file does not name
    // shows up as well.
    for (int a = 0; a < keyActionCount; ++a)
        EXPECT_EQ(bindings.rebound[a], KeyAction(a) == KeyAction::slower1 || KeyAction(a) == KeyAction::mute) << a;
}

// playerActionCode takes no bindings, so a rebound key cannot change the code an action sends:
// slower1 stays 'y' even where the file gives it Z. Window actions such as end have no such code
// and give 0.
TEST(KeyFile, TheRaceStillReadsItsOwnCodes) {
    const std::string codes = {char(playerActionCode(KeyAction::left1)), char(playerActionCode(KeyAction::right1)),
                               char(playerActionCode(KeyAction::faster1)), char(playerActionCode(KeyAction::slower1)),
                               char(playerActionCode(KeyAction::shield1)), char(playerActionCode(KeyAction::left2)),
                               char(playerActionCode(KeyAction::shield2))};
    EXPECT_EQ(codes, "adwys45");
    EXPECT_EQ(playerActionCode(KeyAction::end), 0);
}

// With empty bindings the default keys are named. After the file is read, an action it names shows
// its new keys, and right2, which it leaves out, still shows "6" although left2 of the same player
// was rebound.
TEST(KeyFile, TheKeyTableNamesTheKeysInForce) {
    KeyBindings bindings{};
    EXPECT_EQ(keyNameOf(bindings, KeyAction::slower1), "y");
    EXPECT_EQ(keyNameOf(bindings, KeyAction::left2), "4");
    EXPECT_EQ(keyNameOf(bindings, KeyAction::fullScreen), "F11");
    std::string message;
    ASSERT_TRUE(readKeyFile("player1.slower = Z\nplayer2.left = Keypad 4\nplayer2.left = J\nwindow.end = pos:Q\n"
                            "window.go = space\n",
                            bindings, message));
    EXPECT_EQ(keyNameOf(bindings, KeyAction::slower1), "z");
    EXPECT_EQ(keyNameOf(bindings, KeyAction::left2), "Num 4") << "the first key of the action";
    // The order is that of the file's lines, so Keypad 4 comes before J, and keyNameOf gives the
    // first of them.
    EXPECT_EQ(keyNamesOf(bindings, KeyAction::left2), (std::vector<std::string>{"Num 4", "j"})) << "every key of the action";
    // Without a window the keys' places are named as on a US keyboard.
    EXPECT_EQ(keyNameOf(bindings, KeyAction::end), "q");
    EXPECT_EQ(keyNameOf(bindings, KeyAction::go), "Leertaste") << "as a German keyboard prints it";
    EXPECT_EQ(keyNameOf(bindings, KeyAction::right2), "6");
    // In English, as an English keyboard prints it.
    useLanguage(Language::english);
    // The bindings have not changed since the German check; the name is chosen by language at the
    // moment of asking.
    EXPECT_EQ(keyNameOf(bindings, KeyAction::go), "Space");
    EXPECT_EQ(keyNameOf(bindings, KeyAction::left2), "Num 4");
    useLanguage(Language::german);
}

// Where the key file is looked for, and what a missing, unreadable or bad one gives.
class KeyFileLoadTest : public testing::Test {
protected:
    // Points the default place at a scratch folder, so the user's own key file is neither read nor
    // changed. The process id in the name keeps test programs running at the same time apart.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("quirlzug-keys-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "quirlzug");
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // getenv gives null for an unset variable, which a std::string cannot take; it is kept
            // as "", which TearDown turns into unsetenv. The value is copied because a later
            // setenv may make the pointer invalid.
            saved_[name] = value != nullptr ? value : "";
        }
        // gameOptions and keyBindings are globals: the options are put back from this copy and the
        // bindings are emptied in TearDown, so no test sees the keys of the one before.
        saved_options_ = gameOptions;
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        useLanguage(Language::english);
    }
    void TearDown() override {
        useLanguage(Language::german);
        for (const auto& [name, value] : saved_) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        gameOptions = saved_options_;
        keyBindings = {};
        std::filesystem::remove_all(folder_);
    }
    // Binary mode keeps the bytes as given. A failed ASSERT leaves this helper alone; the test
    // that called it goes on.
    void write(const std::filesystem::path& path, const std::string& text) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    std::filesystem::path folder_;
    std::map<std::string, std::string> saved_;
    GameOptions saved_options_{};
};

// XDG_CONFIG_HOME goes before HOME, where ".config" is added, and a file named in the options goes
// before both and is returned as it stands, relative or not.
TEST_F(KeyFileLoadTest, LooksInTheConfigFolderThenHome) {
    EXPECT_EQ(keyFilePath(gameOptions.keysFile), (folder_ / "quirlzug/keys.conf").string());
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(keyFilePath(gameOptions.keysFile), "/home/someone/.config/quirlzug/keys.conf");
    gameOptions.keysFile = "my.keys";
    EXPECT_EQ(keyFilePath(gameOptions.keysFile), "my.keys");
}

// SetUp makes the folder but no file. The empty result means there is nothing to report, unlike a
// missing file named on the command line.
TEST_F(KeyFileLoadTest, AMissingFileMeansTheDefaultKeys) {
    EXPECT_EQ(loadKeyFile(gameOptions.keysFile), "");
    EXPECT_TRUE(keyBindings.keys.empty());
}

TEST_F(KeyFileLoadTest, AGoodFileIsInForce) {
    write(folder_ / "quirlzug/keys.conf", "player1.slower = Z\n");
    EXPECT_EQ(loadKeyFile(gameOptions.keysFile), "");
    EXPECT_TRUE(keyBindings.rebound[int(KeyAction::slower1)]);
}

TEST_F(KeyFileLoadTest, ABadFileIsNamedAndTheDefaultKeysAreUsed) {
    const std::string path = (folder_ / "quirlzug/keys.conf").string();
    write(path, "player1.slower = Z\nplayer1.faster = Zett\n");
    EXPECT_EQ(loadKeyFile(gameOptions.keysFile), path + "\nline 2: unknown key \"Zett\"; the default keys are used");
    useLanguage(Language::german);
    EXPECT_EQ(loadKeyFile(gameOptions.keysFile), path + "\nZeile 2: unbekannte Taste \"Zett\"; es gelten die Standardtasten");
    EXPECT_TRUE(keyBindings.keys.empty());
    EXPECT_FALSE(keyBindings.rebound[int(KeyAction::slower1)]);
}

TEST_F(KeyFileLoadTest, AFileNamedOnTheCommandLineMustBeThere) {
    gameOptions.keysFile = (folder_ / "none.conf").string();
    // The middle of the message is the system's own text for ENOENT.
    EXPECT_EQ(loadKeyFile(gameOptions.keysFile), gameOptions.keysFile + "\nNo such file or directory; the default keys are used");
}

// A key file that is not a regular file is refused at once: a FIFO with no
// writer would otherwise hold the game at its start.
TEST_F(KeyFileLoadTest, OnlyARegularFileIsRead) {
    const std::string fifo = (folder_ / "keys.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A folder, a FIFO without a writer and a device that never ends: opening or reading the last
    // two as plain files could go on for ever, so the kind of file has to be settled first.
    for (const std::string& path : {folder_.string(), fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(loadKeyFile(path), path + "\nnot a regular file; the default keys are used");
        EXPECT_TRUE(keyBindings.keys.empty());
    }
    // The default place holding a folder is named too, not taken for a missing file.
    std::filesystem::create_directories(folder_ / "quirlzug/keys.conf");
    // An empty name selects the default place, which SetUp has put inside the scratch folder.
    EXPECT_EQ(loadKeyFile(""), (folder_ / "quirlzug/keys.conf").string() + "\nnot a regular file; the default keys are used");
}

TEST_F(KeyFileLoadTest, AHugeFileIsRefused) {
    const std::string path = (folder_ / "quirlzug/keys.conf").string();
    // One long comment line, which would be good content, so the size is the one thing to refuse:
    // 70000 bytes are over the limit of 65536.
    write(path, std::string(70000, '#'));
    EXPECT_EQ(loadKeyFile(gameOptions.keysFile), path + "\nlonger than 65536 bytes; the default keys are used");
}

}  // namespace
