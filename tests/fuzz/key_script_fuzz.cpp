// libFuzzer harness of the simulator's key script reader. Any bytes either
// read or are refused with one printable message naming a line of the text;
// a script that reads, written again in the plainest notation (every key as
// \xHH, an extended one as \0\xHH), reads back to the same lines and keys.
#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/key_script.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Copies out one line's keys. A line holds only where its keys start in the script's one shared
// list and how many there are, so firstKey + keyCount must not pass the end of script.keys; a
// count of 0 gives an empty vector.
std::vector<KeyStroke> keysOf(const KeyScript& script, const ScriptLine& line) {
    const auto first = script.keys.begin() + std::ptrdiff_t(line.firstKey);
    return {first, first + std::ptrdiff_t(line.keyCount)};
}

std::string plainScript(const KeyScript& script) {
    std::string out;
    for (const ScriptLine& line : script.lines) {
        // An "@" line may hold no keys and still has to be written: pass 12 alone becomes "@12 "
        // and a line end.
        if (line.beforePass) out += '@' + std::to_string(line.pass) + ' ';
        for (const KeyStroke& key : keysOf(script, line)) {
            char hex[8];
            // Hexadecimal keeps a key of code 10 from ending the line in the text: it is written
            // \x0a.
            std::snprintf(hex, sizeof hex, "\\x%02x", key.code);
            out += key.extended ? "\\0" + std::string(hex) : std::string(hex);
        }
        out += '\n';
    }
    return out;
}

bool sameKeys(const KeyScript& one, const ScriptLine& a, const KeyScript& other, const ScriptLine& b) {
    return keysOf(one, a) == keysOf(other, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeyScript script{};
    std::string error;
    if (!parseKeyScript(text, script, error)) {
        require(error.starts_with("key script line "), "a refusal names its line");
        // 16 is the length of "key script line ", so stoul starts at the number; without digits
        // there it throws, which ends the run as well.
        const unsigned long line = std::stoul(error.substr(16));
        // lineCount gives 0 for an empty text, so no number can pass here and an empty text has to
        // read.
        require(line >= 1 && line <= lineCount(text), "the line a refusal names is in the text");
        require(printableAscii(error), "a refusal is printable ASCII");
        return 0;
    }
    int lastNumber = 0;
    uint32_t lastPass = 0;
    bool lastBeforePass = false;
    for (const ScriptLine& line : script.lines) {
        require(line.lineNumber > lastNumber && size_t(line.lineNumber) <= lineCount(text), "lines in the text's order");
        require(!line.beforePass || line.pass >= 1, "passes from 1");
        // Only neighbours are compared: "@5" then "@3" breaks the property, but not with a line
        // without "@" between them.
        require(!(line.beforePass && lastBeforePass) || line.pass >= lastPass, "passes of \"@\" lines in a row do not fall");
        require(line.beforePass || line.keyCount > 0, "a line without \"@\" types at least one key");
        lastNumber = line.lineNumber;
        lastPass = line.pass;
        lastBeforePass = line.beforePass;
    }
    require(script.next == 0, "a script read starts at its first line");

    KeyScript again{};
    require(parseKeyScript(plainScript(script), again, error), "a script read, written plainly, reads again");
    require(again.lines.size() == script.lines.size(), "written plainly, the same number of lines");
    for (size_t i = 0; i < script.lines.size(); ++i) {
        const ScriptLine& a = script.lines[i];
        const ScriptLine& b = again.lines[i];
        // Line numbers are not compared: plainScript leaves no gap where the first text's numbers
        // skip a line, so they may differ.
        require(a.beforePass == b.beforePass && a.pass == b.pass && sameKeys(script, a, again, b), "written plainly, the same line");
    }
    return 0;
}
