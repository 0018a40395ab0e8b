// Writing and reading the replay file. The reader trusts nothing: every line
// is checked against the grammar and every value against the range the game
// gives it, so that whatever it accepts is a race the game can run.
#include "replay/replay_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/cp437.h"
#include "platform/input_file.h"
#include "platform/key_codes.h"
#include "platform/key_notation.h"
#include "platform/stroke_font.h"

namespace {

// ---- Writing

void appendHex(std::string& out, uint8_t code) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[code >> 4];
    out += digits[code & 15];
}

// One code in the key-script notation; `edgeSpace` says whether a space needs
// its escape (always in keys, at the ends of a name).
void appendCode(std::string& out, uint8_t code, bool edgeSpace) {
    switch (code) {
    case keyEscape: out += "\\e"; return;
    case keyEnter: out += "\\r"; return;
    case keyBackspace: out += "\\b"; return;
    case keyTab: out += "\\t"; return;
    case '\\': out += "\\\\"; return;
    case keySpace: out += edgeSpace ? "\\s" : " "; return;
    default: break;
    }
    // Control codes, the house and the non-breaking space would not show.
    if (code < 32 || code == 127 || code == 255) {
        appendHex(out, code);
    } else {
        appendGlyphUtf8(out, code);
    }
}

// The reader trims blanks around a value, so a space at either end of a name must be escaped to
// survive: " Al" is written as \sAl. Inner spaces stay plain.
std::string nameText(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) appendCode(out, uint8_t(name[i]), i == 0 || i + 1 == name.size());
    return out;
}

std::string numbers(const uint8_t* values) {
    std::string out;
    for (int i = 1; i <= wormCount; ++i) {
        if (i > 1) out += ' ';
        out += std::to_string(values[i]);
    }
    return out;
}

// The "@P" lines, one a run of keys read in passes that follow one another; a
// 0 followed by a key in the next pass is written as an extended key.
void appendKeyLines(std::string& out, const ReplayKeys& keys) {
    // Runs on through all the runs without a reset, so the counts of the runs must add up to the
    // size of codes, as addReplayKey keeps them.
    size_t next = 0;  // the next of the codes
    for (const ReplayKeyRun& run : keys.runs) {
        out += '@' + std::to_string(run.firstPass) + ' ';
        const size_t end = next + run.count;
        for (; next < end; ++next) {
            const uint8_t code = keys.codes[next];
            // The pair is written as \0 only when both codes lie in this run: 0 and 72 from pass 5
            // become "@5 \0H". A 0 that ends its run must not take the next run's first code,
            // which belongs to a later pass.
            if (code == keyExtended && next + 1 < end) {
                out += "\\0";
                appendCode(out, keys.codes[++next], true);  // a scan code of 0 comes as \x00
            } else if (code == keyExtended) {
                appendHex(out, 0);
            } else {
                appendCode(out, code, true);
            }
        }
        out += '\n';
    }
}

// The words of a line, split at spaces (below).
std::vector<std::string_view> words(std::string_view text);

// The roster line's words: "player1" or "computer2", worm 1 to 4.
std::string rosterText(const Roster& seats) {
    std::string out;
    for (WormIndex i = 1; i <= wormCount; ++i) {
        const Seat& seat = seats.seat[i];
        if (i > 1) out += ' ';
        // A network person is written as a player too and comes back as a keyboard one; sameRace
        // counts the two as equal, so the race replayed is the same.
        out += (seat.driver == Driver::computer ? "computer" : "player") + std::to_string(seat.player);
    }
    return out;
}

// Stores each seat as soon as its word passes, so seats may be half changed when this returns
// false.
bool readRoster(std::string_view value, Roster& seats) {
    const auto parts = words(value);
    if (parts.size() != wormCount) return false;
    bool playerSeated[3] = {};
    for (WormIndex i = 1; i <= wormCount; ++i) {
        const std::string_view word = parts[size_t(i - 1)];
        if (word.size() != std::string_view("player1").size() && word.size() != std::string_view("computer1").size())
            return false;
        const char number = word.back();
        if (number != '1' && number != '2') return false;
        const std::string_view what = word.substr(0, word.size() - 1);
        if (what == "player") {
            // Only persons are checked for duplicates, since two worms on one key set could not be
            // told apart by wormOfPlayer; a computer's number may repeat, as rosterPlayable
            // allows.
            if (playerSeated[number - '0']) return false;
            playerSeated[number - '0'] = true;
            seats.seat[i] = {Driver::keyboard, uint8_t(number - '0')};
        } else if (what == "computer") {
            seats.seat[i] = {Driver::computer, uint8_t(number - '0')};
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// The order matters to the reader: the format line first, the settings before the first key line,
// the end line last. Each comment must be a single line, as only its start gets the "#".
std::string replayText(const Replay& replay, const std::vector<std::string>& comments) {
    const GameSettings& s = replay.start.settings;
    std::string out = std::string(replayFormatName) + ' ' + std::to_string(replayFormatVersion) + '\n';
    for (const std::string& comment : comments) out += "# " + comment + '\n';
    out += "turnStep = " + std::to_string(s.turnStep) + '\n';
    out += "baseSpeed = " + std::to_string(s.baseSpeed) + '\n';
    out += "reserveRate = " + std::to_string(s.reserveRate) + '\n';
    out += "computerSkill = " + std::to_string(s.computerSkill) + '\n';
    out += "shieldBudget = " + std::to_string(s.shieldBudget) + '\n';
    out += "wormColour = " + numbers(s.wormColour) + '\n';
    out += "playerName1 = " + nameText(s.playerName[1]) + '\n';
    out += "playerName2 = " + nameText(s.playerName[2]) + '\n';
    out += "lastBoostMark = " + numbers(replay.start.lastBoostMark) + '\n';
    out += "lastBrakeMark = " + numbers(replay.start.lastBrakeMark) + '\n';
    out += "seed = " + std::to_string(replay.start.seed) + '\n';
    // Only a race in the built-in font says so: a replay in the stroked font
    // reads as before, also where the line is not known.
    if (replay.start.builtinFont) out += "font = builtin\n";
    // Only a race seated otherwise than the game always was says so.
    if (!sameRace(replay.start.roster, defaultRoster)) out += "roster = " + rosterText(replay.start.roster) + '\n';
    appendKeyLines(out, replay.keys);
    out += "end passes=" + std::to_string(replay.passes) + " by=" + raceEndName(replay.endedBy) +
           " winner=" + std::to_string(replay.winner);
    if (replay.pictureKnown) {
        char picture[16];
        // endLine accepts only eight digits, hence the padding: 0xbeef is written as 0000beef.
        std::snprintf(picture, sizeof picture, "%08x", replay.picture);
        out += std::string(" picture=") + picture;
    }
    out += '\n';
    return out;
}

namespace {

// ---- Reading

constexpr uint32_t maxPass = 0xFFFFFFFFu;
constexpr size_t nameLimit = 255;  // as long as the settings editor lets a name be

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// A whole decimal number from `low` to `high`, nothing else.
bool parseNumber(std::string_view text, uint64_t low, uint64_t high, uint64_t& value) {
    // UINT64_MAX has 20 digits, so a longer text is refused unread, leading zeros included. Twenty
    // digits can still overflow, which from_chars reports through ec.
    if (text.empty() || text.size() > 20) return false;
    for (char ch : text)
        if (ch < '0' || ch > '9') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // value already holds the parsed number when the range refuses it, so callers must look at the
    // result first.
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The words are views into text, which must outlive them. A run of blanks separates just as one
// does, so no word is empty and a blank text gives an empty list.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

bool readName(std::string_view text, std::string& name, std::string& why) {
    name.clear();
    for (size_t i = 0; i < text.size();) {
        // Only key.code is kept below, one byte a character, so an extended key would lose its
        // leading 0 and pass for an ordinary character.
        if (text.substr(i, 2) == "\\0") {
            why = "\\0 stands for an extended key and has no place in a name";
            return false;
        }
        KeyStroke key{};
        if (!readNotatedKey(text, i, key, why)) return false;
        name += char(key.code);
    }
    if (name.size() > nameLimit) {
        why = "a name of more than " + std::to_string(nameLimit) + " characters";
        return false;
    }
    return true;
}

// The settings lines, each of which must come exactly once before the keys,
// but the font and the roster, which may be left out (the stroked font, the
// players at worms 1 and 2 and the computers at 3 and 4 then).
enum Setting { turnStep, baseSpeed, reserveRate, computerSkill, shieldBudget, wormColour, playerName1, playerName2,
               lastBoostMark, lastBrakeMark, seed, font, rosterLine, settingCount };
// settingLine turns a position in this table into a Setting, so the names must stand in the order
// of the enum: "seed" is entry 10, as is seed.
constexpr std::array<const char*, settingCount> settingNames = {
    "turnStep", "baseSpeed", "reserveRate", "computerSkill", "shieldBudget", "wormColour",
    "playerName1", "playerName2", "lastBoostMark", "lastBrakeMark", "seed", "font", "roster"};

// Reads one text, once. read hands each line to the method for its kind; seenOn, the keys gathered
// so far and ended tell which kinds may still come. A method that fails records why through fail
// and returns false, which stops the reading at the first error. The replay and the error belong
// to the caller and must outlive the reader.
struct Reader {
    Replay& replay;
    ReplayError& error;
    int lineNumber = 0;
    std::array<int, settingCount> seenOn{};  // the line each setting came on, 0 while missing
    int lastKeyLine = 0;                     // the "@" line of the last key, 0 before any
    bool ended = false;

    // Always false, so that a check can end with return fail(...). The error takes the current
    // lineNumber, which must therefore be set before anything is checked.
    bool fail(std::string why) {
        error = {lineNumber, std::move(why)};
        return false;
    }

    bool fourNumbers(std::string_view value, const char* name, uint8_t* into) {
        const auto parts = words(value);
        uint64_t n = 0;
        if (parts.size() != wormCount) return fail(std::string(name) + " needs four whole numbers from 0 to 255, worm 1 to 4");
        for (int i = 0; i < wormCount; ++i) {
            if (!parseNumber(parts[size_t(i)], 0, 255, n))
                return fail(std::string(name) + " needs four whole numbers from 0 to 255, worm 1 to 4");
            // Worm i + 1 is stored at once, so the values before a bad one have already been
            // written when the line is refused.
            into[i + 1] = uint8_t(n);
        }
        return true;
    }

    bool number(std::string_view value, const char* name, uint64_t low, uint64_t high, uint64_t& n) {
        if (parseNumber(value, low, high, n)) return true;
        return fail(std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high));
    }

    bool settingLine(std::string_view line) {
        // Splits at the first equals sign, so a name may hold others: "playerName1 = a=b" gives
        // a=b.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return fail("expected a setting (\"name = value\"), a key line (\"@P KEYS\") or the end line");
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        int which = 0;
        while (which < settingCount && name != settingNames[size_t(which)]) ++which;
        if (which == settingCount) return fail("unknown setting \"" + shownInMessage(name) + "\"");
        if (seenOn[size_t(which)] != 0)
            return fail(std::string(name) + " is given twice (first on line " + std::to_string(seenOn[size_t(which)]) + ")");
        seenOn[size_t(which)] = lineNumber;
        GameSettings& s = replay.start.settings;
        uint64_t n = 0;
        std::string why;
        switch (Setting(which)) {
        case turnStep: if (!number(value, "turnStep", 1, 255, n)) return false; s.turnStep = uint8_t(n); return true;
        case baseSpeed: if (!number(value, "baseSpeed", 0, 255, n)) return false; s.baseSpeed = uint8_t(n); return true;
        case reserveRate:
            // At least 1, because the speed code divides by the rate in recoveryPerPass and
            // spendPerPass.
            if (!number(value, "reserveRate", 1, 65535, n)) return false;
            s.reserveRate = uint16_t(n);
            return true;
        case computerSkill:
            if (!number(value, "computerSkill", 1, 255, n)) return false;
            s.computerSkill = uint8_t(n);
            return true;
        case shieldBudget:
            if (!number(value, "shieldBudget", 0, 65535, n)) return false;
            s.shieldBudget = uint16_t(n);
            return true;
        case wormColour: return fourNumbers(value, "wormColour", s.wormColour);
        case playerName1: return readName(value, s.playerName[1], why) || fail("playerName1: " + why);
        case playerName2: return readName(value, s.playerName[2], why) || fail("playerName2: " + why);
        case lastBoostMark: return fourNumbers(value, "lastBoostMark", replay.start.lastBoostMark);
        case lastBrakeMark: return fourNumbers(value, "lastBrakeMark", replay.start.lastBrakeMark);
        case seed:
            if (!number(value, "seed", 0, UINT64_MAX, n)) return false;
            replay.start.seed = n;
            return true;
        case font:
            if (value != "stroked" && value != "builtin") return fail("font must be stroked or builtin");
            replay.start.builtinFont = value == "builtin";
            return true;
        case rosterLine:
            return readRoster(value, replay.start.roster) ||
                   fail("roster needs a seat for worm 1 to 4, each player1, player2, computer1 or computer2, "
                        "each player once");
        case settingCount: break;
        }
        return false;
    }

    // The keys and the end line need every setting before them.
    bool settingsComplete() {
        // Runs again for each key line and for the end line, and names the first missing setting
        // in the order of the enum, not of the file. The replay holds no key until this has
        // passed.
        for (int which = 0; which < settingCount; ++which)
            if (seenOn[size_t(which)] == 0 && which != font && which != rosterLine) return fail(std::string(settingNames[size_t(which)]) + " is missing before this line");
        return true;
    }

    bool keyLine(std::string_view line) {
        if (!settingsComplete()) return false;
        // For "@12 ab" the space is at 3 and the digits are substr(1, 2). The test for npos comes
        // first, as the number has no end without a space.
        size_t space = line.find(' ');
        uint64_t pass = 0;
        if (space == std::string_view::npos || space + 1 == line.size() ||
            !parseNumber(line.substr(1, space - 1), 1, maxPass, pass))
            return fail("expected \"@P KEYS\" with P a pass from 1 and at least one key");
        // A pass reads at most one key, so a line must begin after the pass of the last key. A
        // line that begins right after it is fine: "@5 ab" then "@7 c" join into one run of three.
        const uint32_t last = lastKeyPass(replay.keys);
        if (last != 0 && pass <= last)
            return fail("pass " + std::to_string(pass) + " is not after pass " + std::to_string(last) +
                        ", the last key of line " + std::to_string(lastKeyLine));
        const std::string_view keys = line.substr(space + 1);
        std::string why;
        const auto add = [&](uint8_t code) {
            // pass has 64 bits, so after a key in pass 4294967295 it reaches 4294967296 and is
            // refused here instead of wrapping to 0 in the cast below.
            if (pass > maxPass) return fail("the keys run past pass " + std::to_string(maxPass));
            addReplayKey(replay.keys, uint32_t(pass++), code);
            return true;
        };
        for (size_t i = 0; i < keys.size();) {
            KeyStroke key{};
            if (!readNotatedKey(keys, i, key, why)) return fail(why);
            // An extended key takes two passes, the 0 in one and its code in the next, which is
            // what appendKeyLines folded together: "@5 \0H" fills passes 5 and 6.
            if (key.extended && !add(keyExtended)) return false;
            if (!add(key.code)) return false;
        }
        lastKeyLine = lineNumber;
        return true;
    }

    bool endLine(std::string_view line) {
        if (!settingsComplete()) return false;
        const auto parts = words(line);
        const char* grammar =
            "expected \"end passes=N by=crashes|escape|signal|display winner=W\" and perhaps \"picture=HHHHHHHH\"";
        if ((parts.size() != 4 && parts.size() != 5) || parts[0] != "end" || parts[1].substr(0, 7) != "passes=" ||
            parts[2].substr(0, 3) != "by=" || parts[3].substr(0, 7) != "winner=" ||
            (parts.size() == 5 && parts[4].substr(0, 8) != "picture="))
            return fail(grammar);
        if (parts.size() == 5) {
            const std::string_view hex = parts[4].substr(8);
            uint32_t picture = 0;
            // A bad digit counts as 0 and surplus digits push the first ones out, but neither
            // result is kept: the next test refuses the line.
            for (char ch : hex) picture = picture << 4 | uint32_t(std::max(hexDigit(ch), 0));
            if (hex.size() != 8 || std::any_of(hex.begin(), hex.end(), [](char ch) { return hexDigit(ch) < 0; }))
                return fail("picture must be eight hexadecimal digits");
            replay.pictureKnown = true;
            replay.picture = picture;
        }
        uint64_t passes = 0;
        uint64_t winner = 0;
        if (!parseNumber(parts[1].substr(7), 1, maxPass, passes)) return fail("passes must be a whole number from 1");
        const std::string_view by = parts[2].substr(3);
        // The words are compared through raceEndName, the function the writer uses, so both sides
        // agree. A new RaceEnd must be added here too or its files would be refused.
        constexpr RaceEnd ends[] = {RaceEnd::crashes, RaceEnd::escape, RaceEnd::signal, RaceEnd::display,
                                    RaceEnd::connection};
        const auto end = std::find_if(std::begin(ends), std::end(ends), [&](RaceEnd e) { return by == raceEndName(e); });
        if (end == std::end(ends)) return fail("by must be crashes, escape, signal, display or connection");
        if (!parseNumber(parts[3].substr(7), 0, wormCount, winner)) return fail("winner must be 0 to 4");
        replay.passes = uint32_t(passes);
        replay.endedBy = *end;
        replay.winner = uint8_t(winner);
        // Winner 0 is allowed with each ending, also after crashes; a winning worm only goes with
        // crashes.
        if (replay.endedBy == RaceEnd::escape && winner != 0) return fail("a race ended by Escape has no winner (winner=0)");
        if (raceCutShort(replay.endedBy) && winner != 0) return fail("a race cut short has no winner (winner=0)");
        // A key in the very last pass is allowed: with passes=200 a key for pass 200 stands, one
        // for 201 is refused.
        if (lastKeyPass(replay.keys) > passes)
            return fail("the race ended after pass " + std::to_string(passes) + ", but line " +
                        std::to_string(lastKeyLine) + " has a key for pass " + std::to_string(lastKeyPass(replay.keys)));
        replay.endLineNumber = lineNumber;
        ended = true;
        return true;
    }

    bool firstLine(std::string_view line) {
        const std::string prefix = std::string(replayFormatName) + ' ';
        uint64_t version = 0;
        // The version is read with the full 64-bit range, so that a number other than the current
        // one gets the message about versions below and not the one for a foreign file. The ||
        // keeps substr from starting past the end of a short line.
        if (line.substr(0, prefix.size()) != prefix || !parseNumber(line.substr(prefix.size()), 0, UINT64_MAX, version))
            return fail("not a Quirlzug replay: the first line is not \"" + prefix + std::to_string(replayFormatVersion) + "\"");
        if (version != uint64_t(replayFormatVersion))
            return fail("a replay of format version " + std::to_string(version) + "; this program reads version " +
                        std::to_string(replayFormatVersion));
        return true;
    }

    bool read(std::string_view text) {
        if (text.size() > replayFileLimit) {
            lineNumber = 1;
            return fail("not a Quirlzug replay: larger than " + std::to_string(replayFileLimit >> 20) + " MB");
        }
        size_t start = 0;
        // A last line without a newline still counts, as end then falls on the end of the text. A
        // newline at the very end starts no further line.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view raw = text.substr(start, end - start);
            start = end + 1;
            ++lineNumber;
            if (raw.find('\0') != std::string_view::npos) return fail("a NUL byte: this is not a text file");
            // Cutting the \r lets files with Windows line ends through. It also cuts real spaces
            // at the end of a name, which is why the writer escapes them.
            std::string_view line = raw;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
            // Comes before the skipping of blanks and comments, so nothing may stand above the
            // format line.
            if (lineNumber == 1) {
                if (!firstLine(line)) return false;
                continue;
            }
            if (line.empty() || line[0] == '#') continue;
            if (ended) return fail("text after the end line");
            // The first character or word picks the method. "end" must stand alone or before a
            // space, so a setting whose name merely begins with it would go to settingLine.
            if (line[0] == '@') {
                if (!keyLine(line)) return false;
            } else if (line.substr(0, 3) == "end" && (line.size() == 3 || line[3] == ' ')) {
                if (!endLine(line)) return false;
            } else if (!replay.keys.runs.empty()) {
                return fail("expected a key line (\"@P KEYS\") or the end line");
            } else if (!settingLine(line)) {
                return false;
            }
        }
        if (lineNumber == 0) {
            lineNumber = 1;
            return fail("an empty file, not a Quirlzug replay");
        }
        if (!ended) {
            ++lineNumber;
            return fail("the file ends before the end line: it was cut short");
        }
        return true;
    }
};

}  // namespace

bool readReplay(std::string_view text, Replay& replay, ReplayError& error) {
    // Clears what the caller passed in, because the reader adds keys to the replay and leaves
    // fields without a line untouched. After a failure the replay may be half filled and only
    // error counts.
    replay = Replay{};
    error = {};
    Reader reader{replay, error};
    return reader.read(text);
}

bool readReplayFile(const std::string& path, Replay& replay, std::string& message) {
    std::string text;
    if (!readInputFile(path, "replay", text, message)) return false;
    ReplayError error;
    if (!readReplay(text, replay, error)) {
        message = path + " line " + std::to_string(error.line) + ": " + error.why;
        return false;
    }
    // Can be asked only now, since the file itself says which font its race used; a race in the
    // built-in font never needs the stroke font.
    if (!replay.start.builtinFont && !loadStrokeFont()) {
        message = path + ": its race drew its text in the stroked font, and this machine has none (" +
                  strokeFontPath() + " cannot be read; Debian's hershey-fonts-data has it)";
        return false;
    }
    return true;
}
