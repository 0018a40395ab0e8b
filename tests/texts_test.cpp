// The texts in German and English: the English catalogue holds every text the
// sources look up, each text of the text screen fits the columns its German
// one has, the English screens keep the German ones' layout, and the
// simulator writes the same whatever the locale says.
#include "platform/texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/key_queue.h"
#include "platform/text_screen.h"
#include "shell/main_menu.h"
#include "shell/settings_editor.h"
#include "sim_run.h"
#include "state/settings.h"

namespace {

// The tests read the English .po file themselves and hold each entry against what the program's
// lookups return, so a compiled catalogue that differs from its source is noticed. Entries used by
// the text screen are also measured in code page 437, where one byte is one column. Further tests
// draw whole screens in English, and run the simulator under two locales to compare its files. The
// language is state shared by the whole program, which the fixture sets back to German after each
// test.
struct Entry {
    std::string context, german, english;
    std::string germanMany, englishMany;  // a text that counts: its forms for other counts than 1
    std::vector<std::string> places;  // the "#:" references: file:line
};

// A .po string's lines joined, with its escapes.
std::string unquoted(const std::string& line) {
    std::string out;
    // The text runs from the first quote to the last, so an escaped quote inside does not end it.
    // A line without quotes must not be passed; readCatalogue checks for one first.
    const size_t from = line.find('"') + 1;
    const size_t to = line.rfind('"');
    for (size_t i = from; i < to; ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        // The character after the backslash is consumed here too. An n or t becomes a newline or
        // tab, and others, such as a quote or a second backslash, stand for themselves.
        const char next = line[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

std::vector<Entry> readCatalogue(const std::string& path) {
    std::ifstream in(path);
    std::vector<Entry> entries(1);
    // The string that quoted lines are added to. A long text goes on in lines without a keyword,
    // which join the field named last.
    std::string* field = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        Entry& entry = entries.back();
        if (line.empty()) {
            // A blank line ends an entry, and a second one in a row adds nothing. Growing the
            // vector can move its entries, so the pointer into the old one has to be cleared
            // before another line is read.
            if (!entry.german.empty() || field != nullptr) entries.emplace_back();
            field = nullptr;
        } else if (line.starts_with("#: ")) {
            std::istringstream places(line.substr(3));
            for (std::string place; places >> place;) entry.places.push_back(place);
        } else if (line.starts_with("msgctxt ")) {
            field = &entry.context;
        } else if (line.starts_with("msgid ")) {
            field = &entry.german;
        } else if (line.starts_with("msgid_plural ")) {
            // The space in "msgid " above keeps that branch from taking this keyword as well.
            field = &entry.germanMany;
        } else if (line.starts_with("msgstr ") || line.starts_with("msgstr[0] ")) {
            field = &entry.english;
        } else if (line.starts_with("msgstr[1] ")) {
            field = &entry.englishMany;
        }
        // A keyword's own line passes through here too, since unquoted skips all that stands
        // before the first quote. Comment lines are left out, as they may contain quotes of their
        // own.
        if (field != nullptr && line.find('"') != std::string::npos && !line.starts_with("#")) *field += unquoted(line);
    }
    // The header of a .po file has an empty msgid, and a blank line at the end leaves an empty
    // entry; both go here.
    std::erase_if(entries, [](const Entry& e) { return e.german.empty(); });
    return entries;
}

const std::vector<Entry>& catalogue() {
    // Read at the first call and kept, so the references handed out stay valid for the whole run.
    static const std::vector<Entry> entries = readCatalogue(QUIRLZUG_SOURCE_DIR "/po/en.po");
    return entries;
}

bool onTheTextScreen(const Entry& entry) {
    for (const std::string& place : entry.places)
        if (place.starts_with("shell/")) return true;
    return false;
}

class TextsTest : public testing::Test {
protected:
    void TearDown() override { useLanguage(Language::german); }
};

TEST_F(TextsTest, EveryEnglishTextIsInTheCompiledCatalogue) {
    // An unreadable file gives an empty catalogue, with which the loops below would pass without
    // checking anything.
    ASSERT_GT(catalogue().size(), 60u);
    useLanguage(Language::english);
    for (const Entry& entry : catalogue()) {
        EXPECT_FALSE(entry.english.empty()) << "no English for \"" << entry.german << "\"";
        // Three kinds of entry, three lookups: texts that count are asked for with 1 and 2 to get
        // both forms, plain ones go through tr, and those with a context come back in code page
        // 437, so the expected text is converted as well.
        if (!entry.germanMany.empty()) {
            EXPECT_EQ(trCount(entry.german.c_str(), entry.germanMany.c_str(), 1), entry.english);
            EXPECT_EQ(trCount(entry.german.c_str(), entry.germanMany.c_str(), 2), entry.englishMany);
        } else if (entry.context.empty())
            EXPECT_EQ(tr(entry.german.c_str()), entry.english) << "the compiled catalogue differs for \"" << entry.german << "\"";
        else
            EXPECT_EQ(screenTextIn(entry.context.c_str(), entry.german.c_str()), cp437(entry.english)) << entry.german;
    }
    useLanguage(Language::german);
    // The German text is itself the key, so in German tr must hand it back unchanged.
    for (const Entry& entry : catalogue()) EXPECT_STREQ(tr(entry.german.c_str()), entry.german.c_str());
}

// The menu, the settings editor and the farewell: an English text takes no
// more columns than its German one, so the screens keep their layout.
TEST_F(TextsTest, EachEnglishTextOfTheTextScreenFitsItsGermanColumns) {
    int checked = 0;
    for (const Entry& entry : catalogue()) {
        if (!onTheTextScreen(entry)) continue;
        ++checked;
        // Converted before measuring, because an umlaut takes two bytes in UTF-8 but one column on
        // the screen.
        const std::string german = cp437(entry.german);
        const std::string english = cp437(entry.english);
        EXPECT_LE(english.size(), german.size()) << "\"" << entry.english << "\" is wider than \"" << entry.german << "\"";
        // A question mark marks a character that could not be converted, so an English screen text
        // with a real one would fail here too.
        EXPECT_EQ(english.find('?'), std::string::npos) << "\"" << entry.english << "\" has a character code page 437 lacks";
    }
    // Keeps the test from passing on nothing should the source paths stop beginning with shell/.
    EXPECT_GE(checked, 20);
}

std::vector<std::string> shownScreen() {
    // Empty rows at the bottom are cut off, those between texts stay, so the expected lists end
    // with the last row written.
    std::vector<std::string> rows;
    for (int r = 0; r < textRows; ++r) rows.push_back(textRowUtf8(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

TEST_F(TextsTest, TheEnglishScreensKeepTheLayout) {
    setDefaultSettings();
    useLanguage(Language::english);
    showMainMenu();
    EXPECT_EQ(shownScreen(), (std::vector<std::string>{"", "           Q u i r l z u g   3 6 0 °",
                                                     "           ~~~~~~~~~~~~~~~~~~~~~~~~~", "", "", "",
                                                     "   1. Start game", "", "   2. Settings", "", "   3. Quit"}));
    clearKeyQueue();
    // Queued before the call, as the editor takes its answer from the key queue: 0 is "Back" and
    // ends it, leaving its screen to be read. Clearing the queue first makes sure that this is the
    // key it gets.
    postKey(plainKey('0'));
    editSettings();
    EXPECT_EQ(shownScreen(), (std::vector<std::string>{
                                 "Settings:",
                                 "",
                                 "",
                                 "1. Turn angle:                 30",
                                 "2. Base speed:                 6 (1 = fast)",
                                 "3. Boost/brake refill & use:   7 (1 = fast)",
                                 "4. Computer skill:             5 (1 = dumb)",
                                 "5. Shield length (steps):      100 (1 = short)",
                                 "6. Player 1 colour:            11",
                                 "7. Player 2 colour:            14",
                                 "8. Player 1 name:              Spieler 1",
                                 "9. Player 2 name:              Spieler 2",
                                 "",
                                 "0. Back",
                                 "",
                                 "Number: 0",
                             }))
        << "the default names are names, the same in every language";
}

// The simulator shows the German screens and runs the same races whatever
// the locale asks for.
TEST_F(TextsTest, TheSimulatorIsTheSameUnderEitherLocale) {
    // The script opens the settings, changes the turn angle to 45, goes back, starts a game and at
    // the end quits with 3. The doubled backslashes leave \r and \e for the simulator to read.
    const std::string keys = "2\n1\n45\\r\n0\n1\n@200 d\n@900 8\n@2000 \\e\n3\n";
    const SimRun german = runSim(keys, "", "--seed 7");
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LANGUAGE", "en", 1);
    // LC_ALL outranks LANG, so if it were set the English locale would not take effect in the
    // simulator, which inherits this environment.
    unsetenv("LC_ALL");
    const SimRun english = runSim(keys, "", "--seed 7");
    unsetenv("LANGUAGE");
    unsetenv("LANG");
    // Stops the test here if the run failed, since the last line takes the last screen and needs
    // one to exist.
    ASSERT_EQ(german.status, 0) << german.stderrText;
    EXPECT_EQ(english.status, 0);
    EXPECT_EQ(english.file("screens.txt"), german.file("screens.txt"));
    // A missing file reads as empty, and two missing files would compare equal.
    EXPECT_FALSE(german.file("race-1.pix").empty());
    EXPECT_EQ(english.file("race-1.pix"), german.file("race-1.pix"));
    EXPECT_EQ(english.file("race-1.json"), german.file("race-1.json"));
    EXPECT_EQ(german.screens.back()[1], "   Vielen Dank, daß sie QUIRLZUG 360°");
}

}  // namespace
