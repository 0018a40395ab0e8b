// libFuzzer harness of the game's own state files: the same bytes read as a
// kept settings file and as a results file. A settings file either reads,
// with values in the game's ranges, and written again reads back to the same
// text, or is refused with one printable message naming its line. A results
// file never fails: every line that is not empty is a race or is counted as
// skipped, every race written again reads back the same, and the table of
// them can be made.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/kept_settings.h"
#include "game/results.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

size_t nonEmptyLines(std::string_view text) {
    size_t lines = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        lines += !line.empty() && line != "\r";
        at = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    setDefaultSettings();
    GameSettings settings = gameSettings;
    std::string why;
    if (readKeptSettings(text, settings, why)) {
        require(settings.turnStep >= 1 && settings.reserveRate >= 1 && settings.computerSkill >= 1,
                "settings in the game's ranges");
        require(settings.playerName[1].size() <= 255 && settings.playerName[2].size() <= 255, "names of at most 255");
        const std::string written = keptSettingsText(settings);
        GameSettings again = gameSettings;
        require(readKeptSettings(written, again, why), "written settings read back");
        require(keptSettingsText(again) == written, "written settings read back the same");
    } else {
        require(why.rfind("Zeile ", 0) == 0 && printableAscii(why), "one printable message naming a line");
        require(keptSettingsText(settings) == keptSettingsText(gameSettings), "a refused file changes nothing");
    }

    const ResultsRead read = readResults(text);
    require(read.races.size() + size_t(read.skipped) == nonEmptyLines(text), "every line a race or skipped");
    for (const RaceResultLine& race : read.races) {
        const std::string line = resultLineText(race);
        RaceResultLine again{};
        require(readResultLine(line.substr(0, line.size() - 1), again), "a written race reads back");
        require(resultLineText(again) == line, "a written race reads back the same");
    }
    resultsTable(read, "Ergebnisse");
    return 0;
}
