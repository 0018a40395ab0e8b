/*
 * Plugs the key script, the random source and the output folder into the platform record, so that
 * the game's own calls drive the run. useSimBackend keeps the options in one file-wide record and
 * sets the hooks. After that a wait for a key takes a snapshot and types one script line, a race
 * pass types the lines marked for it, and a closing window writes the race's files. The hooks
 * share one position in the script, so no line is typed twice.
 */
#include "sim/sim_backend.h"

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/key_queue.h"
#include "race/worms.h"
#include "replay/replay_format.h"
#include "replay/replay_recorder.h"
#include "sim/sim_output.h"

namespace {

SimOptions sim;
std::string screens;   // screens.txt so far
std::string colours;   // colours.txt so far
int raceNumber = 0;    // races opened so far
bool raceOpen = false;

// Ends the run: the last screen, the race that is open, then the status; an
// output that could not be written ends it with simOutputFailed instead.
[[noreturn]] void stop(int status) {
    appendScreenSnapshot(screens, colours);
    bool written = writeOutputFile(sim.outFolder, "screens.txt", screens);
    // The write stands left of && so that it runs even when the one before it failed.
    written = writeOutputFile(sim.outFolder, "colours.txt", colours) && written;
    if (raceOpen) {
        raceOpen = false;
        written = writeRaceFiles(sim.outFolder, raceNumber, "stopped") && written;
    }
    std::fflush(stdout);
    std::exit(written ? status : simOutputFailed);
}

[[noreturn]] void scriptError(const ScriptLine& line, const char* why) {
    std::fprintf(stderr, "quirlzug-sim: key script line %d: %s\n", line.lineNumber, why);
    std::exit(simScriptError);
}

void type(const ScriptLine& line) {
    for (uint32_t k = 0; k < line.keyCount; ++k) postKey(sim.keys.keys[line.firstKey + k]);
}

void simWaitForKey() {
    appendScreenSnapshot(screens, colours);
    if (sim.keys.next == sim.keys.lines.size()) stop(simKeysUsedUp);
    const ScriptLine& line = sim.keys.lines[sim.keys.next];
    if (line.beforePass) scriptError(line, "an \"@\" line is next while the program waits for a key outside a race");
    ++sim.keys.next;
    type(line);
}

uint64_t simRandomSeed() {
    // The recording starts with the request for the seed and gets the very seed the race gets.
    if (sim.recordReplays) startRaceRecording(sim.seed);
    return sim.seed;
}

uint16_t simScriptedRandom(uint16_t n) {
    if (sim.random.next == sim.random.values.size()) stop(simRandomUsedUp);
    return uint16_t(sim.random.values[sim.random.next++] % n);
}

bool simOpenWindow() {
    ++raceNumber;
    raceOpen = true;
    return true;
}

void simCloseWindow() {
    // Cleared before the files are written: were it still set, a failed write would make stop
    // write the same race again as "stopped".
    raceOpen = false;
    if (!writeRaceFiles(sim.outFolder, raceNumber, raceProgress.endedByEscape ? "escape" : "crashes"))
        stop(simOutputFailed);
    if (const Replay* replay = finishRaceRecording()) {
        if (!writeOutputFile(sim.outFolder, "race-" + std::to_string(raceNumber) + ".qzr", replayText(*replay), true))
            stop(simOutputFailed);
    }
    // "@" lines this race did not reach are dropped with it.
    while (sim.keys.next < sim.keys.lines.size() && sim.keys.lines[sim.keys.next].beforePass) ++sim.keys.next;
}

void simBeginRacePass(uint32_t pass) {
    if (pass > sim.maxPasses) {
        // The pass about to begin never runs: with a limit of 100, the call for pass 101 stops the
        // run and reports 100.
        raceProgress.passes = pass - 1;
        stop(simPassLimit);
    }
    while (sim.keys.next < sim.keys.lines.size()) {
        const ScriptLine& line = sim.keys.lines[sim.keys.next];
        // A line for another pass, or one without "@", stays next in the script.
        if (!line.beforePass || line.pass != pass) break;
        type(line);
        ++sim.keys.next;
    }
}

}  // namespace

void useSimBackend(SimOptions options) {
    sim = std::move(options);
    unlimitKeyQueue();
    // The whole record is assigned first; done later, this would wipe out the hooks set below.
    platform = nullBackend;
    platform.waitForKey = simWaitForKey;
    if (sim.recordReplays) platform.keyRead = recordKeyRead;
    platform.randomSeed = simRandomSeed;
    if (sim.scriptedRandom) platform.scriptedRandom = simScriptedRandom;
    platform.openWindow = simOpenWindow;
    platform.closeWindow = simCloseWindow;
    platform.beginRacePass = simBeginRacePass;
    platform.exitProgram = stop;
}
