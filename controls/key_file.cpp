/*
 * Parses key bindings, keeps the ones in force in keyBindings and turns bindings back into names
 * for display. loadKeyFile resets that shared state, picks the path, reads the bytes and hands
 * them to readKeyFile, which takes each binding through findAction and findKey and hands over its
 * result only when no line has a fault. The naming functions go the other way, from stored
 * keycodes and scancodes to SDL's names and on through shortName.
 */
#include "controls/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL_keyboard.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user_folders.h"
#include "platform/cp437.h"
#include "platform/texts.h"
#include "race/player_keys.h"

KeyBindings keyBindings{};

namespace {

// Indexed by KeyAction: findAction turns the position of a match straight into the enum value, so
// this table and defaultNames must both keep the enum's order.
constexpr const char* actionNames[keyActionCount] = {
    "player1.left", "player1.right", "player1.faster", "player1.slower", "player1.shield",
    "player2.left", "player2.right", "player2.faster", "player2.slower", "player2.shield",
    "window.end",   "window.pause",  "window.go",      "window.next",    "window.mute",
    "window.fullscreen", "window.screenshot",
};
// What the key table shows for the default keys.
constexpr const char* defaultNames[keyActionCount] = {
    "a", "d", "w", "y", "s", "4", "6", "8", "2", "5", "Escape", "p", "Enter", "n", "m", "F11", "F12",
};
constexpr std::string_view positionPrefix = "pos:";
constexpr size_t longestFile = 1 << 16;

// A carriage return is cut only at the end, where a file with CRLF line ends leaves it once the
// text is split at the newline.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool findAction(std::string_view name, KeyAction& action) {
    for (int i = 0; i < keyActionCount; ++i) {
        if (name == actionNames[i]) {
            action = KeyAction(i);
            return true;
        }
    }
    return false;
}

// SDL's keycode for a key name; a letter with an accent as its lower case, as the keyboard gives it.
int32_t keycodeOf(const std::string& name) {
    int32_t key = SDL_GetKeyFromName(name.c_str());
    size_t at = 0;
    const long cp = readUtf8(name, at);
    // at == name.size() holds only when the name is one single character. The capitals A to Z and
    // U+00C0 to U+00DE lie 32 below their small letters, so Ä (196) becomes ä (228); U+00D7, the
    // multiplication sign, sits in that range but has no lower case.
    if (cp >= 0 && at == name.size() && ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 'A' && cp <= 'Z')))
        key = int32_t(cp + 32);
    return key;
}

// The key of a binding's right-hand side; false if SDL knows no such key.
bool findKey(std::string_view text, BoundKey& key) {
    key.byPosition = text.starts_with(positionPrefix);
    if (key.byPosition) text.remove_prefix(positionPrefix.size());
    const std::string name(trimmed(text));
    if (name.empty()) return false;
    key.key = key.byPosition ? int32_t(SDL_GetScancodeFromName(name.c_str())) : keycodeOf(name);
    // SDL_SCANCODE_UNKNOWN and SDLK_UNKNOWN are both 0, so one test covers both kinds of lookup.
    return key.key != 0;
}

std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out += text;
    out += '"';
    return out;
}

// A key name as the key table shows it: letters in lower case, the keypad
// short, the rest as keyboards print them, in the chosen language.
std::string shortName(std::string name) {
    struct Printed {
        const char* sdl;
        const char* german;
    };
    static constexpr Printed printed[] = {
        {"Left", textIdIn("Taste", "Links")},           {"Right", textIdIn("Taste", "Rechts")},
        {"Up", textIdIn("Taste", "Hoch")},              {"Down", textIdIn("Taste", "Runter")},
        {"Space", textIdIn("Taste", "Leertaste")},      {"Return", textIdIn("Taste", "Enter")},
        {"Backspace", textIdIn("Taste", "Rück")},       {"Delete", textIdIn("Taste", "Entf")},
        {"Insert", textIdIn("Taste", "Einfg")},         {"Home", textIdIn("Taste", "Pos1")},
        {"End", textIdIn("Taste", "Ende")},       {"PageUp", textIdIn("Taste", "Bild auf")},
        {"PageDown", textIdIn("Taste", "Bild ab")},     {"Left Shift", textIdIn("Taste", "Shift links")},
        {"Right Shift", textIdIn("Taste", "Shift rechts")}, {"Left Ctrl", textIdIn("Taste", "Strg links")},
        {"Right Ctrl", textIdIn("Taste", "Strg rechts")},   {"Left Alt", textIdIn("Taste", "Alt")},
        {"Right Alt", textIdIn("Taste", "Alt Gr")},     {"Escape", textIdIn("Taste", "Escape")},
    };
    // The keypad prefix comes off before the lookup and a short one goes on after it: Keypad 4
    // becomes Num 4, and Keypad Enter, whose rest is not in the table, becomes Num Enter.
    std::string prefix;
    if (name.starts_with("Keypad ")) {
        prefix = "Num ";
        name = name.substr(7);
    }
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name[0] = char(name[0] + 32);
    for (const Printed& p : printed)
        if (name == p.sdl) return prefix + screenTextIn("Taste", p.german);
    return prefix + cp437(name);
}

}  // namespace

uint8_t playerActionCode(KeyAction action) {
    const int i = int(action);
    if (i >= int(KeyAction::end)) return 0;
    // Counts on the enum's order, five actions a player in the order of codes below: slower2 is 8,
    // so 8 / 5 + 1 picks player 2 and 8 % 5 = 3 picks slower.
    const PlayerKeys& own = playerKeys[i / 5 + 1];
    const uint8_t codes[5] = {own.left, own.right, own.faster, own.slower, own.shield};
    return codes[i % 5];
}

bool readKeyFile(std::string_view text, KeyBindings& bindings, std::string& message) {
    KeyBindings read{};
    int lineNumber = 0;
    std::vector<int> lineOf;  // the line of each of read.keys
    // A UTF-8 byte order mark would otherwise stick to the first line, hiding a leading # or
    // making its action unknown.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto fault = [&](const std::string& why) {
            message = filled(tr("Zeile %s: %s"), {std::to_string(lineNumber), why});
            return false;
        };
        if (line.empty() || line.front() == '#') continue;
        // The first = splits the line, so the = key itself can be bound: window.go = = gives the
        // key name =.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fault(tr("kein \"=\" zwischen Aktion und Taste"));
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view keyName = trimmed(line.substr(equals + 1));
        BoundKey key{};
        if (!findAction(name, key.action)) return fault(filled(tr("unbekannte Aktion %s"), {quoted(name)}));
        if (keyName.empty()) return fault(filled(tr("keine Taste für %s"), {quoted(name)}));
        if (!findKey(keyName, key)) return fault(filled(tr("unbekannte Taste %s"), {quoted(keyName)}));
        // A key may appear once per kind. Keycodes and scancodes are separate numberings and are
        // not compared with each other, so Z and pos:Z can both be bound, even to different
        // actions; boundKeyOf in window_keys.h then prefers the place.
        for (size_t k = 0; k < read.keys.size(); ++k) {
            const BoundKey& other = read.keys[k];
            if (other.byPosition != key.byPosition || other.key != key.key) continue;
            if (other.action == key.action) return fault(filled(tr("%s ist ihr schon zugeordnet"), {quoted(keyName)}));
            return fault(filled(tr("%s ist schon %s zugeordnet (Zeile %s)"),
                                {quoted(keyName), actionNames[int(other.action)], std::to_string(lineOf[k])}));
        }
        read.keys.push_back(key);
        lineOf.push_back(lineNumber);
        read.rebound[int(key.action)] = true;
    }
    bindings = std::move(read);
    return true;
}

std::string keyFilePath(const std::string& chosen) {
    if (!chosen.empty()) return chosen;
    const std::string config = userConfigFolder();
    return config.empty() ? "" : config + "/quirlzug/keys.conf";
}

std::string loadKeyFile(const std::string& chosen) {
    // Cleared first, so each early return below leaves the default keys in force.
    keyBindings = {};
    const std::string path = keyFilePath(chosen);
    if (path.empty()) return "";
    // Opened without waiting for a writer, so that a FIFO in its place
    // cannot hold the game at its start; only a regular file is read.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT && chosen.empty()) return "";
        return path + "\n" + filled(tr("%s; es gelten die Standardtasten"), {std::strerror(errno)});
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return path + "\n" + filled(tr("%s; es gelten die Standardtasten"), {tr("keine gewöhnliche Datei")});
    }
    // Once this succeeds the stream owns the descriptor and fclose closes it; on failure it still
    // has to be closed by hand.
    FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        close(descriptor);
        return path + "\n" + filled(tr("%s; es gelten die Standardtasten"), {tr("nicht lesbar")});
    }
    // One byte of room beyond the limit tells a file of exactly 65536 bytes, which is accepted,
    // from a longer one; the resize then cuts the buffer to what was read.
    std::string text(longestFile + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    std::string message;
    if (failed) {
        message = tr("nicht lesbar");
    } else if (text.size() > longestFile) {
        message = filled(tr("länger als %s Bytes"), {std::to_string(longestFile)});
    } else if (readKeyFile(text, keyBindings, message)) {
        return "";
    }
    return path + "\n" + filled(tr("%s; es gelten die Standardtasten"), {message});
}

std::vector<std::string> keyNamesOf(const KeyBindings& bindings, KeyAction action) {
    if (!bindings.rebound[int(action)]) return {defaultNames[int(action)]};
    std::vector<std::string> names;
    for (const BoundKey& key : bindings.keys) {
        if (key.action != action) continue;
        // A key by its place is named as the keyboard's layout prints it, once SDL knows the layout.
        const int32_t keycode = key.byPosition ? SDL_GetKeyFromScancode(SDL_Scancode(key.key)) : key.key;
        // In bindings from readKeyFile only a key by its place can lack a keycode here, since
        // findKey refuses 0, so key.key is a scancode where the fallback uses it.
        names.push_back(shortName(keycode == SDLK_UNKNOWN ? SDL_GetScancodeName(SDL_Scancode(key.key)) : SDL_GetKeyName(keycode)));
    }
    return names;
}

std::string keyNameOf(const KeyBindings& bindings, KeyAction action) {
    const std::vector<std::string> names = keyNamesOf(bindings, action);
    // Empty only for an action marked rebound without a key, which readKeyFile does not produce,
    // as it sets both together.
    return names.empty() ? "" : names.front();
}
