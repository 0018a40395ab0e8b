#include "sim/key_script.h"

#include <sstream>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace {

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Typed characters and escapes to codes; false with `error` set if malformed.
bool parseKeys(const std::string& text, std::vector<uint8_t>& keys, std::string& error) {
    std::string plain;  // a run of typed characters, still UTF-8
    auto flushPlain = [&]() {
        std::string codes;
        if (!utf8ToCp437(plain, codes)) {
            error = "a character that code page 437 does not have";
            return false;
        }
        keys.insert(keys.end(), codes.begin(), codes.end());
        plain.clear();
        return true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain += text[i];
            continue;
        }
        if (!flushPlain()) return false;
        if (++i == text.size()) {
            error = "a lone backslash at the end";
            return false;
        }
        switch (text[i]) {
        case 'e': keys.push_back(keyEscape); break;
        case 'r': keys.push_back(keyEnter); break;
        case 'b': keys.push_back(keyBackspace); break;
        case 't': keys.push_back(keyTab); break;
        case 's': keys.push_back(keySpace); break;
        case '0': keys.push_back(keyExtended); break;
        case '\\': keys.push_back('\\'); break;
        case 'x': {
            const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = "\\x needs two hexadecimal digits";
                return false;
            }
            keys.push_back(uint8_t(high * 16 + low));
            i += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + text[i];
            return false;
        }
    }
    return flushPlain();
}

}  // namespace

bool parseKeyScript(const std::string& text, KeyScript& script, std::string& error) {
    script = {};
    std::istringstream in(text);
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
