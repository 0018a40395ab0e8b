/*
 * Turns race records into lines of text, reads them back strictly and sums them up. On the way out
 * resultLineText builds the line that appendRaceResult writes and syncs. On the way back
 * readResults splits the text, readResultLine takes or refuses each line, and resultsTable or
 * winsOfDay counts what was taken. Writer and reader share one fixed order of fields, so a change
 * to one needs the other too. Names stay in code page 437 until a line or table is written.
 */
#include "game/results.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "game/replay_save.h"
#include "game/state_text.h"
#include "platform/texts.h"
#include "platform/cp437.h"
#include "platform/input_file.h"

namespace {

constexpr size_t nameColumns = 20;  // a name's width in the table; longer ones are cut
constexpr int lastShown = 10;       // races listed at the end

// A number in plain decimal digits up to `high`.
bool readWhole(std::string_view text, uint64_t high, uint64_t& value) {
    // Ten digits are enough for UINT32_MAX (4294967295) and come to 9999999999 at most, which 64
    // bits hold, so the sum cannot overflow before it is compared with `high`.
    if (text.empty() || text.size() > 10) return false;
    value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + uint64_t(ch - '0');
    }
    return value <= high;
}

// Compares each place with a pattern in which '9' stands for a digit. The shape is checked, not
// whether the month or hour exists. shownTime and the day comparisons rely on the length this
// makes sure of.
bool goodTime(std::string_view when) {
    if (when.size() != 19) return false;
    for (size_t i = 0; i < when.size(); ++i) {
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? '_' : i == 13 || i == 16 ? ':' : '9';
        if (want == '9' ? (when[i] < '0' || when[i] > '9') : when[i] != want) return false;
    }
    return true;
}

// A code page 437 name as the terminal shows it, cut to `columns` characters
// and padded to them (0: neither).
std::string shown(const std::string& name, size_t columns = 0) {
    std::string out;
    const size_t length = columns == 0 ? name.size() : std::min(name.size(), columns);
    for (size_t i = 0; i < length; ++i) appendGlyphUtf8(out, uint8_t(name[i]));
    // The padding counts codes, not the bytes of `out`, since one glyph can take several bytes in
    // UTF-8.
    if (columns != 0 && length < columns) out.append(columns - length, ' ');
    if (columns != 0 && name.size() > columns) out.back() = '~';
    return out;
}

std::string padLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string shownTime(const std::string& when) {
    std::string out = when;
    // Place 10 holds the underscore between date and time, so `when` must be longer than ten
    // characters.
    out[10] = ' ';
    return out;
}

const char* endedWords(const std::string& by) {
    if (by == "crashes") return tr("alle gecrasht");
    if (by == "escape") return tr("Escape");
    if (by == "connection") return tr("Verbindung verloren");
    // Left for signal and display, the other two endings readResultLine accepts.
    return tr("abgebrochen");
}

std::string raceLine(const RaceResultLine& race) {
    // Entry 0 of `names` belongs to no worm, so a race without a winner shows a dash there.
    std::string line = shownTime(race.when) + "  " +
                       (race.winner == 0 ? shown("-", nameColumns) : shown(race.names[race.winner], nameColumns)) + "  " +
                       padLeft(std::to_string(race.passes), 10) + "  " + endedWords(race.endedBy);
    if (race.matchWinner != 0)
        line += ", Match bis " + std::to_string(race.firstTo) + ": " + shown(race.names[race.matchWinner]);
    return line + "\n";
}

// Today in local time, YYYY-MM-DD, as the lines' times begin.
std::string todayDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    return today;
}

}  // namespace

// The fields must come in the order of `keys` in readResultLine, which refuses another order.
// Names get every space escaped because that reader splits the line at blanks.
std::string resultLineText(const RaceResultLine& race) {
    std::string line = std::string(resultLineFormat) + " " + std::to_string(resultLineVersion) + " when=" + race.when;
    for (int i = 1; i <= 4; ++i) line += " name" + std::to_string(i) + "=" + stateValueText(race.names[i], true);
    line += " winner=" + std::to_string(race.winner) + " passes=" + std::to_string(race.passes) +
            " steps=" + std::to_string(race.steps) + " by=" + race.endedBy + " firstTo=" + std::to_string(race.firstTo) +
            " matchWinner=" + std::to_string(race.matchWinner);
    return line + "\n";
}

// Splits at single blanks, checks the words in front, then each field against its expected key.
// `race` is changed only when the whole line is good.
bool readResultLine(std::string_view line, RaceResultLine& race) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words;
    // The test is <= so that a blank at the end yields one more, empty word and the line is
    // refused. An empty line is refused the same way.
    for (size_t at = 0; at <= line.size();) {
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        if (end == at) return false;  // two blanks, or one at an end
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    static constexpr const char* keys[] = {"when",   "name1", "name2", "name3", "name4",      "winner",
                                           "passes", "steps", "by",    "firstTo", "matchWinner"};
    constexpr size_t fields = sizeof keys / sizeof keys[0];
    // The count is tested first, so words[0] and words[1] exist when they are read. Eleven fields
    // and the two words before them make 13.
    if (words.size() != fields + 2 || words[0] != resultLineFormat || words[1] != std::to_string(resultLineVersion))
        return false;
    RaceResultLine read{};
    for (size_t k = 0; k < fields; ++k) {
        const std::string_view word = words[k + 2];
        // The first = ends the key, so a name may itself contain one: name1=a=b gives a=b.
        const size_t equals = word.find('=');
        if (equals == std::string_view::npos || word.substr(0, equals) != keys[k]) return false;
        const std::string_view value = word.substr(equals + 1);
        uint64_t number = 0;
        std::string why;
        switch (k) {
            case 0:
                if (!goodTime(value)) return false;
                read.when = value;
                break;
            // name1 to name4 stand at 1 to 4 in `keys`, so `k` is also the worm's number.
            case 1: case 2: case 3: case 4:
                if (!readStateValue(value, read.names[k], why)) return false;
                break;
            case 5:
                // The limit of 4 keeps the number a valid index into `names`, which resultsTable
                // and winsOfDay use without a further check.
                if (!readWhole(value, 4, number)) return false;
                read.winner = uint8_t(number);
                break;
            case 6:
                if (!readWhole(value, UINT32_MAX, number)) return false;
                read.passes = uint32_t(number);
                break;
            case 7:
                if (!readWhole(value, UINT32_MAX, number)) return false;
                read.steps = uint32_t(number);
                break;
            case 8:
                // An ending not listed here makes the whole line a bad one, so a new ending has to
                // be added here too.
                if (value != "crashes" && value != "escape" && value != "signal" && value != "display" &&
                    value != "connection")
                    return false;
                read.endedBy = value;
                break;
            case 9:
                if (!readWhole(value, 999, number)) return false;
                read.firstTo = uint16_t(number);
                break;
            default:
                if (!readWhole(value, 4, number)) return false;
                read.matchWinner = uint8_t(number);
                break;
        }
    }
    race = read;
    return true;
}

ResultsRead readResults(std::string_view text) {
    ResultsRead read{{}, 0};
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line == "\r") continue;
        RaceResultLine race{};
        if (readResultLine(line, race)) read.races.push_back(race);
        else ++read.skipped;
    }
    return read;
}

std::string resultsTable(const ResultsRead& read, const std::string& heading) {
    struct Standing {
        int wins, races, matches;
    };
    std::map<std::string, Standing> byName;
    const RaceResultLine* longest = nullptr;
    for (const RaceResultLine& race : read.races) {
        for (int i = 1; i <= 4; ++i) {
            bool again = false;  // one name on two worms counts one race
            for (int j = 1; j < i; ++j) again = again || race.names[j] == race.names[i];
            if (!again) ++byName[race.names[i]].races;
        }
        if (race.winner != 0) ++byName[race.names[race.winner]].wins;
        if (race.matchWinner != 0) ++byName[race.names[race.matchWinner]].matches;
        // Of equally long races the earliest in the file stays, since only a greater number
        // replaces it.
        if (longest == nullptr || race.passes > longest->passes) longest = &race;
    }
    std::vector<std::pair<std::string, Standing>> standings(byName.begin(), byName.end());
    // The map hands the names over in its sorted order, and the stable sort keeps that order among
    // names with equal wins and races.
    std::stable_sort(standings.begin(), standings.end(), [](const auto& a, const auto& b) {
        return a.second.wins != b.second.wins ? a.second.wins > b.second.wins : a.second.races > b.second.races;
    });
    std::string out = filled(trCount("%s: %s Rennen", "%s: %s Rennen", read.races.size()),
                             {heading, std::to_string(read.races.size())}) + "\n";
    // Without races `longest` is null, so this test also guards the lines that use it.
    if (!read.races.empty()) {
        out += "\n" + shown(tr("Name"), nameColumns) + "  " + padLeft(tr("Siege"), 6) + "  " +
               padLeft(trIn("Spalte", "Rennen"), 6) + "  " + padLeft(tr("Matches"), 7) + "\n";
        for (const auto& [name, standing] : standings)
            out += shown(name, nameColumns) + "  " + padLeft(std::to_string(standing.wins), 6) + "  " +
                   padLeft(std::to_string(standing.races), 6) + "  " + padLeft(std::to_string(standing.matches), 7) + "\n";
        char seconds[32];
        // 3000 passes count as one second, so 13500 give 4.5 s.
        std::snprintf(seconds, sizeof seconds, "%.1f s", longest->passes / 3000.0);
        out += "\n" + filled(tr("Längstes Rennen: %s, %s Durchläufe (%s)"),
                             {shownTime(longest->when), std::to_string(longest->passes), seconds}) +
               (longest->winner != 0 ? filled(tr(", gewonnen von %s"), {shown(longest->names[longest->winner])})
                                     : std::string()) +
               "\n";
        // Compared before subtracting, as the unsigned difference would wrap with fewer than ten
        // races. With 13 races `first` is 3 and entries 3 to 12 are listed.
        const size_t first = read.races.size() > size_t(lastShown) ? read.races.size() - lastShown : 0;
        out += "\n" + std::string(tr("Die letzten Rennen:")) + "\n" + shown(tr("Zeit"), 19) + "  " +
               shown(tr("Sieger"), nameColumns) + "  " + padLeft(tr("Durchläufe"), 11) + "  " + trIn("Spalte", "Ende") +
               "\n";
        for (size_t i = first; i < read.races.size(); ++i) out += raceLine(read.races[i]);
    }
    if (read.skipped > 0)
        out += "\n" +
               filled(trCount("%s Zeile der Datei ist keine Ergebniszeile und wurde übersprungen.",
                              "%s Zeilen der Datei sind keine Ergebniszeilen und wurden übersprungen.", read.skipped),
                      {std::to_string(read.skipped)}) +
               "\n";
    return out;
}

// The vector holds the names in the order of their first win, and the stable sort leaves equals
// so. Wins by Anna, Ben, Ben and Anna give Anna 2, then Ben 2.
std::vector<std::pair<std::string, int>> winsOfDay(const ResultsRead& read, std::string_view day) {
    std::vector<std::pair<std::string, int>> wins;
    for (const RaceResultLine& race : read.races) {
        if (race.winner == 0 || race.when.compare(0, 10, day) != 0) continue;
        const std::string& name = race.names[race.winner];
        auto it = std::find_if(wins.begin(), wins.end(), [&](const auto& w) { return w.first == name; });
        if (it == wins.end()) wins.emplace_back(name, 1);
        else ++it->second;
    }
    std::stable_sort(wins.begin(), wins.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return wins;
}

std::vector<std::pair<std::string, int>> todaysWins() {
    const std::string path = resultsPath();
    std::string text;
    std::string message;
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0 || !readInputFile(path, "results", text, message)) return {};
    return winsOfDay(readResults(text), todayDate());
}

// appendRaceResult puts the same path together itself, as it needs the whole `place` to make the
// folder; the two must stay alike.
std::string resultsPath() {
    std::string error;
    const ReplayPlace place = gameStatePlace(error);
    return place.folder.empty() ? "" : place.folder + "/results";
}

bool appendRaceResult(const RaceResultLine& race, std::string& error) {
    ReplayPlace place = gameStatePlace(error);
    if (place.folder.empty() || !makeReplayFolder(place, error)) return false;
    const std::string path = place.folder + "/results";
    // O_APPEND puts the write at the file's end, O_RDWR is needed for the pread of the last byte,
    // and O_NOFOLLOW refuses a symbolic link in place of the file.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    std::string text = resultLineText(race);
    // Checked on the open descriptor, so the answer holds for the very file that is written to.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        error = path + ": not a regular file";
        return false;
    }
    // A line an earlier game left cut short (a power cut) stays on its own.
    char last = '\n';
    // If the byte cannot be read, `last` stays a line end and nothing is put in front. An added
    // line end goes out in the same write as the race's line.
    if (status.st_size > 0 && pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n') text = "\n" + text;
    const ssize_t written = write(fd, text.data(), text.size());
    // A short write sets no errno, so it is reported as EIO, and fsync runs only after a full
    // write. The error is kept before close, which may change errno.
    const int failure = written < 0 ? errno : size_t(written) != text.size() ? EIO : fsync(fd) != 0 ? errno : 0;
    close(fd);
    if (failure != 0) {
        error = path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

void printResults(bool todayOnly) {
    const std::string path = resultsPath();
    std::string text;
    std::string message;
    struct stat status {};
    // Without a file `text` stays empty and the table's heading tells of 0 races, with status 0.
    // Only a file that is there but cannot be read ends in status 1.
    if (!path.empty() && stat(path.c_str(), &status) == 0 && !readInputFile(path, "results", text, message)) {
        std::fprintf(stderr, "quirlzug: %s\n", message.c_str());
        std::exit(1);
    }
    ResultsRead read = readResults(text);
    std::string heading = tr("Quirlzug 360°, Ergebnisse");
    if (todayOnly) {
        const std::string today = todayDate();
        // Only races are dropped; `skipped` still counts the bad lines of the whole file, as no
        // date is kept for them.
        std::erase_if(read.races, [&](const RaceResultLine& race) { return race.when.compare(0, 10, today) != 0; });
        heading = tr("Quirlzug 360°, Ergebnisse von heute");
    }
    std::fputs(resultsTable(read, heading).c_str(), stdout);
    std::exit(0);
}
