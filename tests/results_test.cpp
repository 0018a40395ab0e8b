// The results file: a race's line reads back as the race, whatever its names
// hold; lines that are not such a line are skipped and counted; the table
// counts wins, races and matches per name and shows the longest and the
// last races; a day's wins per name, most first; appending keeps a line cut
// short by an earlier game apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "game/results.h"
#include "test_files.h"

namespace {

// Makes race results in memory and passes them through the text form, the reader, the table, the
// daily count and the file on disk. race() puts an empty name at index 0, so that a winner from 1
// to 4 indexes its own name and 0 means nobody; the ending is "crashes" unless a test changes it.
// resultLineText ends its line with a newline, while readResultLine expects the line without it,
// so the tests cut it off in between. Only the last test touches a file, in a state folder of its
// own.
RaceResultLine race(const std::string& when, const std::string& p1, const std::string& p2, uint8_t winner,
                    uint32_t passes, uint16_t firstTo = 0, uint8_t matchWinner = 0) {
    return {when, {"", p1, p2, "Computer 1", "Computer 2"}, winner, passes, passes / 6, "crashes", firstTo, matchWinner};
}

// Compares by the written line, so a field that the line leaves out would not count. The test
// below therefore also checks names directly.
bool same(const RaceResultLine& a, const RaceResultLine& b) { return resultLineText(a) == resultLineText(b); }

TEST(Results, ALineReadsBackWhateverTheNamesHold) {
    // The names hold the characters the line itself is built from: spaces and = between and inside
    // fields, a newline at its end, and a backslash for escapes.
    RaceResultLine awkward = race("2026-12-30_21:04:05", "A name=with spaces", "new\nline \\ x", 2, 12750, 3, 2);
    awkward.endedBy = "escape";
    const std::string text = resultLineText(awkward);
    // The one newline is the line's own end, so the one inside the second name must have been
    // written in another form.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.find("  "), std::string::npos);
    RaceResultLine read{};
    ASSERT_TRUE(readResultLine(text.substr(0, text.size() - 1), read));
    EXPECT_TRUE(same(read, awkward));
    EXPECT_EQ(read.names[2], "new\nline \\ x");
    std::string every;
    // Covers each byte value except 0. That makes 255 characters, so the cut to 255 below keeps
    // them all, including bytes that are not valid UTF-8 in this order.
    for (int code = 1; code < 256; ++code) every += char(code);
    awkward.names[1] = every.substr(0, 255);
    const std::string line = resultLineText(awkward);
    ASSERT_TRUE(readResultLine(line.substr(0, line.size() - 1), read));
    EXPECT_EQ(read.names[1], awkward.names[1]);
}

TEST(Results, BadAndForeignLinesAreSkippedAndCounted) {
    const std::string good = resultLineText(race("2026-12-30_21:04:05", "Anna", "Bo", 1, 3000));
    // Each variant of the good line breaks one rule. "quirlzug-race 1" is 15 characters long:
    // substr(15) keeps the rest from the space on, and substr(16) drops that space so that exactly
    // two can be put in its place. The binary entry's length of 12 takes in the literal's closing
    // zero byte.
    const std::string bad[] = {
        "hello",
        "quirlzug-race 2" + good.substr(15),  // another version
        good.substr(0, good.size() / 2),       // cut short
        good.substr(0, good.size() - 1) + " more=1",
        "quirlzug-race 1  " + good.substr(16),
        [&] { std::string s = good; s.replace(s.find("winner=1"), 8, "winner=5"); return s; }(),
        [&] { std::string s = good; s.replace(s.find("by=crashes"), 10, "by=magic"); return s; }(),
        [&] { std::string s = good; s.replace(s.find("when=2026"), 9, "when=26.1"); return s; }(),
        [&] { std::string s = good; s.replace(s.find("name1=Anna"), 10, "name1=\\q"); return s; }(),
        [&] { std::string s = good; s.replace(s.find("passes=3000"), 11, "passes=-1"); return s; }(),
        [&] { std::string s = good; s.replace(s.find("name2="), 6, "nameX="); return s; }(),
        std::string("\xff\xfe binary \x01", 12),
    };
    std::string text = good;
    // Variants that kept the tail of the good line already end in a newline; a second one would
    // add blank lines to the text.
    for (const std::string& line : bad) text += line + (line.back() == '\n' ? "" : "\n");
    // The blank lines, one of them with a carriage return, count neither as races nor as skipped.
    // The good line at the very end shows that reading goes on after bad ones.
    text += "\n\r\n" + good;
    const ResultsRead read = readResults(text);
    EXPECT_EQ(read.races.size(), 2u);
    EXPECT_EQ(read.skipped, int(std::size(bad)));
    // Each line is also tried alone, so the total above cannot come out right by two errors
    // cancelling.
    for (const std::string& line : bad) {
        RaceResultLine ignored{};
        EXPECT_FALSE(readResultLine(line.back() == '\n' ? line.substr(0, line.size() - 1) : line, ignored)) << line;
    }
}

TEST(Results, TheTableCountsEachName) {
    ResultsRead read{{}, 1};
    read.races.push_back(race("2026-12-30_20:00:00", "Anna", "Bo", 1, 6000));
    read.races.push_back(race("2026-12-30_20:01:00", "Anna", "Bo", 2, 9000));
    // The only race that decides a match, to 2 wins for Anna. It gives her the 1 in the last
    // column, beside 2 wins in 4 races.
    read.races.push_back(race("2026-12-30_20:02:00", "Anna", "Bo", 1, 3000, 2, 1));
    read.races.push_back(race("2026-12-30_20:03:00", "Anna", "Cleo", 0, 300));
    read.races.back().endedBy = "escape";
    const std::string table = resultsTable(read, "Ergebnisse");
    const auto row = [&](const std::string& start) {
        // The leading newline ties the search to the start of a row, so a name inside a race entry
        // is not found; a missing row gives an empty string.
        const size_t at = table.find("\n" + start);
        return at == std::string::npos ? std::string() : table.substr(at + 1, table.find('\n', at + 1) - at - 1);
    };
    EXPECT_EQ(table.substr(0, table.find('\n')), "Ergebnisse: 4 Rennen");
    EXPECT_EQ(row("Anna"), "Anna                       2       4        1");
    EXPECT_EQ(row("Bo"), "Bo                         1       3        0");
    EXPECT_EQ(row("Cleo"), "Cleo                       0       1        0");
    EXPECT_EQ(row("Computer 1"), "Computer 1                 0       4        0");
    EXPECT_NE(table.find("L\xC3\xA4ngstes Rennen: 2026-12-30 20:01:00, 9000 Durchl\xC3\xA4ufe (3.0 s), gewonnen von Bo"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("2026-12-30 20:02:00  Anna                        3000  alle gecrasht, Match bis 2: Anna"),
              std::string::npos)
        << table;
    // A race without a winner shows a dash in the name column, and the underscore of the stored
    // time becomes a space.
    EXPECT_NE(table.find("2026-12-30 20:03:00  -                            300  Escape"), std::string::npos) << table;
    EXPECT_NE(table.find("1 Zeile der Datei ist keine Ergebniszeile"), std::string::npos) << table;
    // Only the last ten races are listed.
    for (int i = 0; i < 20; ++i) read.races.push_back(race("2026-12-31_20:00:00", "Dan", "Eve", 2, 100));
    const std::string longer = resultsTable(read, "Ergebnisse");
    EXPECT_EQ(longer.find("2026-12-30 20:03:00  -"), std::string::npos);
}

TEST(Results, ADaysWinsArePerNameMostFirst) {
    ResultsRead read{{}, 0};
    read.races.push_back(race("2026-12-30_23:59:59", "Anna", "Bo", 1, 6000));  // the day before
    read.races.push_back(race("2026-12-31_20:00:00", "Cleo", "Bo", 1, 6000));
    read.races.push_back(race("2026-12-31_20:01:00", "Anna", "Bo", 2, 6000));
    read.races.push_back(race("2026-12-31_20:02:00", "Anna", "Bo", 0, 300));   // won by nobody
    read.races.push_back(race("2026-12-31_20:03:00", "Anna", "Bo", 2, 6000));
    read.races.push_back(race("2026-12-31_20:04:00", "Anna", "Bo", 1, 6000));
    // Winner 3 is the third name, "Computer 1": computer players are counted like the others.
    read.races.push_back(race("2026-12-31_20:05:00", "Anna", "Bo", 3, 6000));
    using Wins = std::vector<std::pair<std::string, int>>;
    // Bo leads with 2. The three names with 1 stand in the order of their first win that day, at
    // 20:00, 20:04 and 20:05; sorting by name would put Anna first. Names without a win do not
    // appear.
    EXPECT_EQ(winsOfDay(read, "2026-12-31"), (Wins{{"Bo", 2}, {"Cleo", 1}, {"Anna", 1}, {"Computer 1", 1}}));
    EXPECT_EQ(winsOfDay(read, "2026-12-30"), (Wins{{"Anna", 1}}));
    EXPECT_EQ(winsOfDay(read, "2027-01-01"), Wins{});
}

TEST(Results, AppendingKeepsALineCutShortApart) {
    const std::string state = scratchFolder("results");
    // Points the results file into the scratch folder, so the test leaves the user's own results
    // alone. It has to be set before the first call that asks for the path.
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string path = state + "/quirlzug/results";
    EXPECT_EQ(resultsPath(), path);
    std::string error;
    // Nothing in the test makes the quirlzug folder, so the first append has to create it.
    ASSERT_TRUE(appendRaceResult(race("2026-12-30_20:00:00", "Anna", "Bo", 1, 6000), error)) << error;
    // Leaves a line without its newline, as a game stopped in the middle of writing would.
    std::ofstream(path, std::ios::app) << "quirlzug-race 1 when=2026-12";
    ASSERT_TRUE(appendRaceResult(race("2026-12-30_20:01:00", "Anna", "Bo", 2, 6000), error)) << error;
    const ResultsRead read = readResults(fileContents(path));
    // If the second append had simply continued the broken line, both would form one unreadable
    // line and only one race would be left. Two races and one skipped line show that it began a
    // new one.
    EXPECT_EQ(read.races.size(), 2u);
    EXPECT_EQ(read.skipped, 1);
    unsetenv("XDG_STATE_HOME");
}

}  // namespace
