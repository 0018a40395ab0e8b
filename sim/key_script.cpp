#include "sim/key_script.h"

#include <sstream>

#include "platform/key_notation.h"

namespace {

// Typed characters and escapes to keys; "\0" and the character or escape
// after it are one extended key. False with `error` set if malformed.
bool parseKeys(const std::string& text, std::vector<KeyStroke>& keys, std::string& error) {
    for (size_t i = 0; i < text.size();) {
        KeyStroke key{};
        if (!readNotatedKey(text, i, key, error)) return false;
        keys.push_back(key);
    }
    return true;
}

}  // namespace

bool parseKeyScript(const std::string& text, KeyScript& script, std::string& error) {
    script = {};
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    std::istringstream in(text.starts_with(byteOrderMark) ? text.substr(byteOrderMark.size()) : text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.empty() || raw[0] == '#') continue;
        ScriptLine line{number, false, 0, {}};
        std::string keys = raw;
        std::string why;
        if (raw[0] == '@') {
            size_t i = 1;
            uint64_t pass = 0;
            while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9' && pass <= 0xFFFFFFFFu)
                pass = pass * 10 + uint64_t(raw[i++] - '0');
            if (i == 1 || i >= raw.size() || raw[i] != ' ' || pass == 0 || pass > 0xFFFFFFFFu) {
                error = "key script line " + std::to_string(number) + ": expected \"@P KEYS\" with P from 1";
                return false;
            }
            line.beforePass = true;
            line.pass = uint32_t(pass);
            keys = raw.substr(i + 1);
        }
        if (!parseKeys(keys, line.keys, why)) {
            error = "key script line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (line.beforePass && !script.lines.empty() && script.lines.back().beforePass &&
            line.pass < script.lines.back().pass) {
            error = "key script line " + std::to_string(number) + ": pass " + std::to_string(line.pass) +
                    " comes after pass " + std::to_string(script.lines.back().pass);
            return false;
        }
        script.lines.push_back(std::move(line));
    }
    return true;
}
