// libFuzzer harness of the replay file's reader. Any bytes either read or are
// refused with one printable message naming a line of the file (or the one
// after its last, for a file cut short). A replay that reads holds only values
// the game gives a race, and written again with replayText it reads back to
// the same replay and the same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "replay/replay_format.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void requireRaceValues(const Replay& replay) {
    const GameSettings& s = replay.start.settings;
    require(s.turnStep >= 1 && s.reserveRate >= 1 && s.computerSkill >= 1, "settings in the game's ranges");
    require(s.playerName[1].size() <= 255 && s.playerName[2].size() <= 255, "names of at most 255 characters");
    require(replay.passes >= 1 && replay.winner <= wormCount, "passes from 1, a winner from 0 to 4");
    require(replay.endedBy == RaceEnd::crashes || replay.winner == 0, "a race not ended by crashes has no winner");
    uint64_t keys = 0;
    uint64_t nextFree = 1;  // the first pass after the runs so far
    for (const ReplayKeyRun& run : replay.keys.runs) {
        require(run.count >= 1 && run.firstPass >= nextFree, "runs of keys, one a pass, the passes growing from 1");
        nextFree = uint64_t(run.firstPass) + run.count;
        keys += run.count;
    }
    require(keys == replay.keys.codes.size(), "a pass for every key");
    require(lastKeyPass(replay.keys) <= replay.passes, "no key after the race's last pass");
    require(replay.endLineNumber >= 2, "the end line is read");
}

bool sameReplay(const Replay& a, const Replay& b) {
    if (a.keys.codes != b.keys.codes || a.keys.runs.size() != b.keys.runs.size()) return false;
    for (size_t r = 0; r < a.keys.runs.size(); ++r)
        if (a.keys.runs[r].firstPass != b.keys.runs[r].firstPass || a.keys.runs[r].count != b.keys.runs[r].count)
            return false;
    const GameSettings& s = a.start.settings;
    const GameSettings& t = b.start.settings;
    for (int i = 1; i <= wormCount; ++i)
        if (s.wormColour[i] != t.wormColour[i] || a.start.lastBoostMark[i] != b.start.lastBoostMark[i] ||
            a.start.lastBrakeMark[i] != b.start.lastBrakeMark[i])
            return false;
    return s.turnStep == t.turnStep && s.baseSpeed == t.baseSpeed && s.reserveRate == t.reserveRate &&
           s.computerSkill == t.computerSkill && s.shieldBudget == t.shieldBudget &&
           s.playerName[1] == t.playerName[1] && s.playerName[2] == t.playerName[2] && a.start.seed == b.start.seed &&
           a.passes == b.passes && a.endedBy == b.endedBy && a.start.builtinFont == b.start.builtinFont && a.winner == b.winner &&
           a.pictureKnown == b.pictureKnown && (!a.pictureKnown || a.picture == b.picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Replay replay{};
    ReplayError error{};
    if (!readReplay(text, replay, error)) {
        require(error.line >= 1 && size_t(error.line) <= lineCount(text) + 1, "the line a refusal names is in the file");
        require(!error.why.empty() && printableAscii(error.why), "a refusal says why, in printable ASCII");
        return 0;
    }
    requireRaceValues(replay);

    const std::string written = replayText(replay, {"written again"});
    Replay again{};
    require(readReplay(written, again, error), "a replay read, written again, reads");
    require(sameReplay(replay, again), "a replay read, written again, reads back the same");
    require(replayText(again, {"written again"}) == written, "a replay written twice is the same text");
    return 0;
}
