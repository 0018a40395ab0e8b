/*
 * Settings and a guest's name pass between the game and a small text file of "name = value" lines,
 * by way of one shared record, kept. Loading parses the whole file into that record, and the
 * values wait there until applyKeptSettings hands them to gameSettings; saving compares with the
 * record and writes only when something differs. Loading has to come before applyKeptSettings and
 * keepGuestName, because a record that was not loaded looks the same as a missing file. A file
 * refused on loading is not written over until a later load accepts it.
 */
#include "game/kept_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/replay_save.h"
#include "game/state_text.h"
#include "platform/texts.h"
#include "platform/key_notation.h"
#include "platform/whole_file.h"

namespace {

constexpr size_t longestFile = 16384;  // far more than a good file holds

// Two flags hold back writing: started delays the saving of settings until applyKeptSettings has
// run, while refused blocks settings and guest name alike. The settings member is also the
// baseline for sameSettings, so it has to follow the file after each write.
struct Kept {
    bool read;              // settings were read from the file
    GameSettings settings;  // what was read, or last written
    bool started;           // the shell took them over (or the defaults): the run's settings may be kept
    bool refused;           // the file was there but not good: it is left as it is, for the user to mend
    std::string guestName;  // the guest's own name as read, or last written ("" for none)
};

Kept kept{};

// Decides whether a save is needed, so a setting missing from this comparison would not be saved
// when it alone changes. Colours count from 1 to 4 and player names from 1 to 2, as in the file.
bool sameSettings(const GameSettings& a, const GameSettings& b) {
    for (int i = 1; i <= 4; ++i)
        if (a.wormColour[i] != b.wormColour[i]) return false;
    return a.turnStep == b.turnStep && a.baseSpeed == b.baseSpeed && a.reserveRate == b.reserveRate &&
           a.computerSkill == b.computerSkill && a.shieldBudget == b.shieldBudget &&
           a.playerName[1] == b.playerName[1] && a.playerName[2] == b.playerName[2];
}

// Returns a view into the caller's text, valid only as long as that text. The carriage return is
// dropped at the end so that a file with CRLF line ends reads the same.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A number in plain decimal digits from `low` to `high`.
bool readWhole(std::string_view text, unsigned long low, unsigned long high, unsigned long& value) {
    // Six digits at most keep the sum at 999999 or below, so it cannot overflow. Leading zeros
    // count as digits: "000255" is read as 255, "0000255" is refused for its length.
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + unsigned(ch - '0');
    }
    return value >= low && value <= high;
}

// The order is shared with the three tables below, which are indexed by these values; a new
// setting needs its place in each of them, and in readField, keptSettingsText and sameSettings.
enum Field { turnStep, baseSpeed, reserveRate, computerSkill, shieldBudget, wormColour, playerName1, playerName2, fieldCount };
constexpr const char* fieldNames[fieldCount] = {"turnStep",     "baseSpeed",  "reserveRate", "computerSkill",
                                                "shieldBudget", "wormColour", "playerName1", "playerName2"};
// The upper limits for numbers fit the types readField casts to, 255 for uint8_t and 65535 for
// uint16_t, so no accepted value is cut short. The name entries are only fillers, since names
// return before the range check.
constexpr unsigned long fieldLow[fieldCount] = {1, 0, 1, 1, 0, 0, 0, 0};
constexpr unsigned long fieldHigh[fieldCount] = {255, 255, 65535, 255, 65535, 255, 0, 0};

// One "name = value" line into `settings`; false with `why`.
bool readField(Field field, std::string_view value, GameSettings& settings, std::string& why) {
    unsigned long number = 0;
    switch (field) {
        case playerName1:
        case playerName2: {
            std::string name;
            if (!readStateValue(value, name, why)) return false;
            settings.playerName[field == playerName1 ? 1 : 2] = name;
            return true;
        }
        case wormColour: {
            int i = 0;
            // Runs of spaces give empty pieces, which are skipped: "7 12  3 200" yields four
            // colours. An empty value passes once without a piece and fails the count below.
            for (size_t at = 0; at <= value.size();) {
                size_t end = value.find(' ', at);
                if (end == std::string_view::npos) end = value.size();
                if (end > at) {
                    // The check for a fifth number comes first, so wormColour is not written past
                    // index 4.
                    if (i == 4 || !readWhole(value.substr(at, end - at), 0, 255, number)) {
                        why = tr("wormColour nimmt vier Farbcodes von 0 bis 255");
                        return false;
                    }
                    settings.wormColour[++i] = uint8_t(number);
                }
                at = end + 1;
            }
            if (i != 4) why = tr("wormColour nimmt vier Farbcodes von 0 bis 255");
            return i == 4;
        }
        default: break;
    }
    if (!readWhole(value, fieldLow[field], fieldHigh[field], number)) {
        why = filled(tr("%s nimmt eine Zahl von %s bis %s"),
                     {fieldNames[field], std::to_string(fieldLow[field]), std::to_string(fieldHigh[field])});
        return false;
    }
    switch (field) {
        case turnStep: settings.turnStep = uint8_t(number); break;
        case baseSpeed: settings.baseSpeed = uint8_t(number); break;
        case reserveRate: settings.reserveRate = uint16_t(number); break;
        case computerSkill: settings.computerSkill = uint8_t(number); break;
        case shieldBudget: settings.shieldBudget = uint16_t(number); break;
        default: break;
    }
    return true;
}

}  // namespace

std::string keptSettingsText(const GameSettings& settings, const std::string& guestName) {
    std::string text = std::string(keptSettingsFormat) + " " + std::to_string(keptSettingsVersion) + "\n";
    const auto line = [&](const char* name, const std::string& value) { text += std::string(name) + " = " + value + "\n"; };
    line("turnStep", std::to_string(settings.turnStep));
    line("baseSpeed", std::to_string(settings.baseSpeed));
    line("reserveRate", std::to_string(settings.reserveRate));
    line("computerSkill", std::to_string(settings.computerSkill));
    line("shieldBudget", std::to_string(settings.shieldBudget));
    std::string colours;
    for (int i = 1; i <= 4; ++i) {
        if (i > 1) colours += ' ';
        colours += std::to_string(settings.wormColour[i]);
    }
    line("wormColour", colours);
    line("playerName1", stateValueText(settings.playerName[1], false));
    line("playerName2", stateValueText(settings.playerName[2], false));
    // Left out when empty because readKeptSettings refuses an empty guestName; a missing line
    // reads back as "".
    if (!guestName.empty()) line("guestName", stateValueText(guestName, false));
    return text;
}

// Parses into copies and hands them over only at the end, so on false neither settings nor
// guestName has changed, even if the bad line was the last. Settings may come in any order after
// the first line, but each must appear exactly once.
bool readKeptSettings(std::string_view text, GameSettings& settings, std::string& why, std::string* guestName) {
    GameSettings read = settings;
    std::string guest;
    int guestOn = 0;
    // Holds the line each setting was found on; 0 can mean "not yet" because lines count from 1.
    int seenOn[fieldCount] = {};
    int number = 0;
    bool first = true;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(at, end - at));
        at = end + 1;
        ++number;
        const auto fail = [&](const std::string& what) {
            why = filled(tr("Zeile %s: %s"), {std::to_string(number), what});
            return false;
        };
        if (first) {
            first = false;
            const std::string head = std::string(keptSettingsFormat) + " ";
            if (line.substr(0, head.size()) != head) return fail(tr("keine Einstellungsdatei dieses Spiels"));
            // Compared as text, so the version must be written exactly as keptSettingsText writes
            // it; "01" does not pass for 1.
            if (line.substr(head.size()) != std::to_string(keptSettingsVersion))
                return fail(filled(tr("eine Einstellungsdatei der Version %s, dieses Spiel liest Version %s"),
                                   {shownInMessage(line.substr(head.size())), std::to_string(keptSettingsVersion)}));
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail(tr("eine Zeile ohne \"=\""));
        const std::string_view name = trimmed(line.substr(0, equals));
        // Handled apart from the field table because the check for missing settings demands every
        // entry of that table.
        if (name == "guestName") {
            // The one line that may be left out.
            if (guestOn != 0) return fail(filled(tr("%s noch einmal (zuerst in Zeile %s)"), {"guestName", std::to_string(guestOn)}));
            guestOn = number;
            std::string what;
            if (!readStateValue(trimmed(line.substr(equals + 1)), guest, what)) return fail(what);
            if (guest.empty() || !typableName(guest))
                return fail(filled(tr("guestName nimmt einen Namen von 1 bis %s Zeichen ohne Steuerzeichen"),
                                   {std::to_string(typedNameLimit)}));
            continue;
        }
        int field = 0;
        while (field < fieldCount && name != fieldNames[field]) ++field;
        if (field == fieldCount) return fail(filled(tr("unbekannte Einstellung \"%s\""), {shownInMessage(name)}));
        if (seenOn[field] != 0) return fail(filled(tr("%s noch einmal (zuerst in Zeile %s)"), {fieldNames[field], std::to_string(seenOn[field])}));
        seenOn[field] = number;
        std::string what;
        if (!readField(Field(field), trimmed(line.substr(equals + 1)), read, what)) return fail(what);
    }
    if (first) {
        why = filled(tr("Zeile %s: %s"), {"1", tr("eine leere Datei")});
        return false;
    }
    for (int field = 0; field < fieldCount; ++field) {
        if (seenOn[field] == 0) {
            why = filled(tr("Zeile %s: %s"), {std::to_string(number + 1), filled(tr("%s fehlt"), {fieldNames[field]})});
            return false;
        }
    }
    settings = read;
    if (guestName != nullptr) *guestName = guest;
    return true;
}

std::string keptSettingsPath() {
    std::string error;
    const ReplayPlace place = gameStatePlace(error);
    return place.folder.empty() ? "" : place.folder + "/settings";
}

// Returns "" when the settings were read or there is no file, else a notice of two lines, the path
// and the reason. The values read are not put into gameSettings here; that waits for
// applyKeptSettings.
std::string loadKeptSettings() {
    kept = {};
    const std::string path = keptSettingsPath();
    if (path.empty()) return "";
    // Opened without waiting for a writer, so that a FIFO in its place cannot
    // hold the game at its start; only a regular file is read.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A missing file is the normal first run and leaves refused unset, so a later save may create
    // it. Other failures to open refuse the file.
    if (descriptor < 0 && errno == ENOENT) return "";
    struct stat status {};
    const bool regular = descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    FILE* file = regular ? fdopen(descriptor, "rb") : nullptr;
    if (file == nullptr) {
        const std::string reason = descriptor < 0 ? std::strerror(errno) : regular ? tr("nicht lesbar") : tr("keine gewöhnliche Datei");
        // Needed only here: once fdopen succeeds, the stream owns the descriptor and fclose closes
        // it.
        if (descriptor >= 0) close(descriptor);
        kept.refused = true;
        return path + "\n" + filled(tr("%s; es gelten die Grundeinstellungen"), {reason});
    }
    // One byte of room beyond the limit tells a file of exactly 16384 bytes, which is accepted,
    // from a longer one.
    std::string text(longestFile + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    std::string why;
    setDefaultSettings();
    GameSettings settings = gameSettings;
    if (failed) {
        why = tr("nicht lesbar");
    } else if (text.size() > longestFile) {
        why = filled(tr("länger als %s Bytes"), {std::to_string(longestFile)});
    } else if (readKeptSettings(text, settings, why, &kept.guestName)) {
        kept.read = true;
        kept.settings = settings;
        return "";
    }
    kept.refused = true;
    return path + "\n" + filled(tr("%s; es gelten die Grundeinstellungen"), {why});
}

void applyKeptSettings() {
    if (kept.read) gameSettings = kept.settings;
    else kept.settings = gameSettings;
    kept.started = true;
}

namespace {

// The file written whole: `settings` and the guest's name as kept.
bool writeKept(const GameSettings& settings, std::string& error) {
    ReplayPlace place = gameStatePlace(error);
    if (place.folder.empty() || !makeReplayFolder(place, error)) return false;
    std::string why;
    if (!writeWholeFile(place.folder + "/settings", keptSettingsText(settings, kept.guestName), false, why)) {
        error = place.folder + "/settings: " + why;
        return false;
    }
    // Set only after the write succeeded, so that after a failure the settings still differ and
    // the next save tries again.
    kept.settings = settings;
    return true;
}

}  // namespace

bool saveKeptSettings(std::string& error) { return saveKeptSettings(gameSettings, error); }

bool saveKeptSettings(const GameSettings& settings, std::string& error) {
    // True here means that nothing went wrong, not that a file was written.
    if (!kept.started || kept.refused || sameSettings(kept.settings, settings)) return true;
    return writeKept(settings, error);
}

std::string keptGuestName() { return kept.guestName; }

bool keepGuestName(const std::string& name, std::string& error) {
    // With a refused file the name is not kept, yet this returns true, since the user already has
    // the notice from loading.
    if (kept.refused || name == kept.guestName) return true;
    GameSettings settings = kept.settings;
    if (!kept.read) {
        // No file yet: the defaults beside the name, as the shell would start from them.
        const GameSettings now = gameSettings;
        // setDefaultSettings works on the global gameSettings, so the current values are set aside
        // and put back around it.
        setDefaultSettings();
        settings = gameSettings;
        gameSettings = now;
    }
    const std::string before = kept.guestName;
    // Must precede writeKept, which takes the name from kept; the old name returns if the write
    // fails, so that the same name can be tried again.
    kept.guestName = name;
    if (!writeKept(settings, error)) {
        kept.guestName = before;
        return false;
    }
    // The file now exists with these settings, so applyKeptSettings and a second name change build
    // on them instead of on the defaults.
    kept.read = true;
    return true;
}
