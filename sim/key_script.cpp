/*
 * Cuts the text into lines and turns each into a ScriptLine whose keys are a run in the shared
 * `keys` list. Lines are numbered before blank and comment lines are dropped, so errors name the
 * line as an editor shows it. The first malformed line ends the parse, with the lines before it
 * still in `script`.
 */
#include "sim/key_script.h"

#include <string_view>

#include "platform/key_notation.h"

bool parseKeyScript(const std::string& text, KeyScript& script, std::string& error) {
    script = {};
    std::string_view rest = text;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);  // a byte order mark
    int number = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view raw = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.empty() || raw[0] == '#') continue;
        ScriptLine line{number, false, 0, uint32_t(script.keys.size()), 0};
        std::string_view keys = raw;
        if (raw[0] == '@') {
            size_t i = 1;
            uint64_t pass = 0;
            // Stops once the value passes 32 bits, so a long row of digits cannot overflow the
            // 64-bit sum; the test below then refuses it.
            while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9' && pass <= 0xFFFFFFFFu)
                pass = pass * 10 + uint64_t(raw[i++] - '0');
            // Exactly one space ends the number, and what follows it is keys. "@5" is refused,
            // while "@5 " is kept as a line without keys.
            if (i == 1 || i >= raw.size() || raw[i] != ' ' || pass == 0 || pass > 0xFFFFFFFFu) {
                error = "key script line " + std::to_string(number) + ": expected \"@P KEYS\" with P from 1";
                return false;
            }
            line.beforePass = true;
            line.pass = uint32_t(pass);
            keys = raw.substr(i + 1);
        }
        // Typed characters and escapes; "\0" and the character or escape
        // after it are one extended key.
        for (size_t i = 0; i < keys.size();) {
            KeyStroke key{};
            std::string why;
            if (!readNotatedKey(keys, i, key, why)) {
                error = "key script line " + std::to_string(number) + ": " + why;
                return false;
            }
            script.keys.push_back(key);
        }
        line.keyCount = uint32_t(script.keys.size() - line.firstKey);
        // Compares only with the line directly before: "@3" right after "@5" is refused, but a
        // plain line between them starts the order afresh. Equal passes may follow each other.
        if (line.beforePass && !script.lines.empty() && script.lines.back().beforePass &&
            line.pass < script.lines.back().pass) {
            error = "key script line " + std::to_string(number) + ": pass " + std::to_string(line.pass) +
                    " comes after pass " + std::to_string(script.lines.back().pass);
            return false;
        }
        script.lines.push_back(line);
    }
    return true;
}
