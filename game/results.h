// The evening's results: a line for every race the game played, appended to
// the file "results" in the game's state folder as the race's passes end,
// and `quirlzug --results [--today]`, which prints the standings from it as
// a table. A line:
//
//   quirlzug-race 1 when=2026-12-30_21:04:05 name1=Spieler\s1 name2=Anna
//       name3=Computer\s1 name4=Computer\s2 winner=2 passes=12750 steps=2125
//       by=crashes firstTo=3 matchWinner=0
//
// (one line in the file): the local time the passes ended, the four worms'
// names (code page 437 as UTF-8, every space and every code without a glyph
// escaped, so that no name breaks its line or its field), the winner (0 for
// none), the passes run, the winner's steps, how the race ended, the match's
// target (0 for none) and the worm that won the match with this race (0 for
// none). Lines that are not such a line (another version, a line cut short,
// anything else) are skipped and counted, never fatal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr const char* resultLineFormat = "quirlzug-race";
constexpr int resultLineVersion = 1;

struct RaceResultLine {
    std::string when;         // local time, YYYY-MM-DD_HH:MM:SS
    std::string names[5];     // worm 1 to 4's names, code page 437 (entry 0 unused)
    uint8_t winner;           // 1 to 4, 0 for none
    uint32_t passes;          // passes the race ran
    uint32_t steps;           // the winner's steps
    std::string endedBy;      // crashes, escape, signal or display
    uint16_t firstTo;         // the match's target, 0 for none
    uint8_t matchWinner;      // the worm this race won the match for, 0 for none
};

struct ResultsRead {
    std::vector<RaceResultLine> races;  // the good lines, in the file's order
    int skipped;                        // the other lines that were not empty
};

// The file's line for one race, with its line end.
std::string resultLineText(const RaceResultLine& race);
// Reads one line (without its line end); false for a line that is not a good one.
bool readResultLine(std::string_view line, RaceResultLine& race);
// Reads a whole file's text.
ResultsRead readResults(std::string_view text);
// The standings as a table for the terminal (UTF-8): wins, races and matches
// won per name, the longest race and the last ten; `heading` above it.
std::string resultsTable(const ResultsRead& read, const std::string& heading);

// The wins of the races of `day` (YYYY-MM-DD) per name, most first (of
// equals, the one that won first that day); empty if none of them was won.
std::vector<std::pair<std::string, int>> winsOfDay(const ResultsRead& read, std::string_view day);
// Called by the game's backend as a race's end pause begins: today's wins
// per name from the file (winsOfDay); empty without a file or one that
// cannot be read.
std::vector<std::pair<std::string, int>> todaysWins();

// Where the file is; "" without a home folder.
std::string resultsPath();
// Called by the game's backend as a race's passes end: appends its line
// (one write, synced; a line an earlier run left cut short stays on a line
// of its own). False with `error` set.
bool appendRaceResult(const RaceResultLine& race, std::string& error);
// `quirlzug --results [--today]`: prints the table and ends the program
// (status 0; 1 when the file cannot be read).
[[noreturn]] void printResults(bool todayOnly);
