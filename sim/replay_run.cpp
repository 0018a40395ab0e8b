// The simulator's backend for a replay: the race alone, no text screen, keys
// from the replay, pauses that take no time. The race must end exactly as the
// replay says (a race cut short: stand after its last pass with its picture);
// otherwise nothing is written.
#include "sim/replay_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/backend.h"
#include "race/race.h"
#include "replay/replay_format.h"
#include "replay/replay_player.h"
#include "sim/gif_writer.h"
#include "sim/sim_backend.h"
#include "sim/sim_output.h"

namespace {

constexpr double passesPerCentisecond = 30.0;  // the game's 3000 passes a second
constexpr double startHold = 100.0;            // centiseconds the start frame stays (the game waits ten seconds)
constexpr int endHold = 2000;                  // centiseconds the last frame stays, as long as the game's end pause

struct SimReplay {
    SimReplayOptions options;  // the command line
    Replay replay;             // the race
    bool gif;                  // a GIF is being written
    bool progressShown;        // standard error is a terminal: show a progress bar
    int progressShownAt;       // the percentage last shown
};

SimReplay run{};

[[noreturn]] void badReplay(const std::string& why) {
    if (run.gif) gifAbandon();
    std::fprintf(stderr, "quirlzug-sim: %s line %d: %s\n", run.options.replayFile.c_str(), run.replay.endLineNumber,
                 why.c_str());
    std::exit(2);
}

void showProgress(uint32_t pass) {
    if (!run.progressShown) return;
    const int percent = int(uint64_t(pass) * 100 / run.replay.passes);
    if (percent == run.progressShownAt) return;
    run.progressShownAt = percent;
    constexpr int width = 40;
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < percent * width / 100 ? '#' : '.';
    bar[width] = '\0';
    std::fprintf(stderr, "\r%s [%s] %3d%%", run.options.gifFile.c_str(), bar, percent);
    std::fflush(stderr);
}

uint64_t replayRandomSeed() { return replaySeed(); }

// The race never waits for a key in its passes.
void replayWaitForKey() { badReplay("the race waited for a key"); }

// race-1.pix, race-1.png and race-1.json of the race as it ended, and the GIF.
void writeOutputs(const char* endedBy) {
    // An earlier run's files go only now: a replay refused leaves the folder as it was.
    if (!removeEarlierOutputs(run.options.outFolder) || !writeRaceFiles(run.options.outFolder, 1, endedBy)) {
        if (run.gif) gifAbandon();
        std::exit(simOutputFailed);
    }
    if (!run.gif) return;
    std::string error;
    const bool written = gifFinish(startHold + raceProgress.passes / passesPerCentisecond, endHold, error);
    if (run.progressShown) std::fputs("\r\033[K", stderr);
    if (!written) {
        std::fprintf(stderr, "quirlzug-sim: %s\n", error.c_str());
        std::exit(simOutputFailed);
    }
}

// The race stops before `pass`, beyond the replay's last: a race cut short
// (the only one that may) is written as it stood, and says so.
const char* cutShortWhy(RaceEnd end) {
    switch (end) {
        case RaceEnd::display: return "the game lost its display";
        case RaceEnd::connection: return "the network race lost the other machine";
        default: return "the game was ended by a signal";
    }
}

[[noreturn]] void stopCutShort(uint32_t pass) {
    std::string why;
    if (!replayEndedAsRecorded(why)) badReplay(why);
    raceProgress.passes = pass - 1;
    writeOutputs(raceEndName(run.replay.endedBy));
    std::fprintf(stderr, "quirlzug-sim: %s: the race was cut short after pass %u: %s\n", run.options.replayFile.c_str(),
                 raceProgress.passes,
                 cutShortWhy(run.replay.endedBy));
    std::fflush(stdout);
    std::exit(0);
}

void replayBeginRacePass(uint32_t pass) {
    if (replayStopsBefore(pass)) stopCutShort(pass);
    postReplayKeys(pass);
    if (!run.gif) return;
    // The start frame stays through the start pause; the surface after k
    // frames' passes shows from the moment those passes are done.
    if (pass == 1) gifFrame(0);
    else if ((pass - 1) % run.options.gifPasses == 0) gifFrame(startHold + (pass - 1) / passesPerCentisecond);
    showProgress(pass);
}

void replayCloseWindow() {
    std::string why;
    if (!replayEndedAsRecorded(why)) badReplay(why);
    writeOutputs(raceProgress.endedByEscape ? "escape" : "crashes");
}

}  // namespace

void runSimReplay(const SimReplayOptions& options) {
    run.options = options;
    std::string message;
    if (!readReplayFile(options.replayFile, run.replay, message)) {
        std::fprintf(stderr, "quirlzug-sim: %s\n", message.c_str());
        std::exit(2);
    }
    if (!outputsSpareInputs(options.outFolder, options.gifFile, {{"replay", options.replayFile}})) std::exit(2);
    if (!makeOutputFolder(options.outFolder)) std::exit(simOutputFailed);
    if (!options.gifFile.empty()) {
        std::string error;
        if (!gifStart(options.gifFile, options.gifScale, error)) {
            std::fprintf(stderr, "quirlzug-sim: %s\n", error.c_str());
            std::exit(simOutputFailed);
        }
        run.gif = true;
        run.progressShown = isatty(2) != 0;
        run.progressShownAt = -1;
    }
    platform = nullBackend;
    platform.waitForKey = replayWaitForKey;
    platform.randomSeed = replayRandomSeed;
    platform.closeWindow = replayCloseWindow;
    platform.beginRacePass = replayBeginRacePass;
    startReplay(run.replay);
    runRace();
    std::fflush(stdout);
    std::exit(0);
}
