#include "game/game_backend.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "game/race_pacer.h"
#include "game/replay_save.h"
#include "game/surface_dump.h"
#include "game/terminal.h"
#include "game/window.h"
#include "platform/backend.h"
#include "platform/key_queue.h"
#include "replay/replay_recorder.h"

namespace {

double nowMillis() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The window, if open, is served frame by frame; the terminal is read in between.
bool racePassesStarted = false;  // the current race has begun its passes
bool inPause = false;            // a pause is running
bool pauseCut = false;           // the user closed the window: end the current pause
RacePacer pacer;                 // the race's frames

// The user closed the window: the race ends as by Escape; a pause ends at once.
void onWindowClosedByUser() {
    pauseCut = true;
    // In the pause after the passes there is no pass left to read the Escape.
    if (!(inPause && racePassesStarted)) postEscapeFirst();
}

void pumpWindow() {
    if (windowIsOpen() && !windowPumpEvents()) onWindowClosedByUser();
}

// Waits until `until` (in nowMillis time), taking keys from the terminal and
// keeping the window drawn; stops early once the user closes the window.
void waitUntil(double until, bool stopOnKey) {
    for (;;) {
        pumpWindow();
        if (windowIsOpen()) windowPresent();
        if (pauseCut || (stopOnKey && keyQueued())) return;
        const double left = until - nowMillis();
        if (left <= 0) return;
        double slice = left;
        if (windowIsOpen()) slice = std::min(slice, windowFrameMillis());
        terminalReadKeys(int(std::ceil(slice)));
        if (stopOnKey && keyQueued()) return;
    }
}

void gameWaitForKey() {
    while (!keyQueued()) {
        if (windowIsOpen()) {
            waitUntil(nowMillis() + windowFrameMillis(), true);
        } else {
            terminalReadKeys(-1);
        }
    }
}

void gamePause(uint16_t millis) {
    pauseCut = false;
    inPause = true;
    waitUntil(nowMillis() + millis, false);
    inPause = false;
    pauseCut = false;
}

uint64_t gameRandomSeed() {
    using namespace std::chrono;
    const auto seed = uint64_t(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    startRaceRecording(seed);
    return seed;
}

bool gameOpenWindow() {
    racePassesStarted = false;
    return windowOpen();
}

void gameCloseWindow() {
    racePassesStarted = false;
    windowClose();
    dumpSurfaceForTests();
    saveRaceReplay(finishRaceRecording());
}

// The race runs at its pace: once the passes of a frame are done, the frame
// is shown and the process sleeps until the next.
void gameBeginRacePass(uint32_t pass) {
    if (pass == 1) {
        racePassesStarted = true;
        startRacePacing(pacer, nowMillis(), windowIsOpen() ? windowFrameMillis() : 1000.0 / 60.0);
    }
    double wakeAt = 0;
    if (!racePassEndsFrame(pacer, pass, nowMillis(), wakeAt)) return;
    pumpWindow();
    terminalReadKeys(0);
    if (windowIsOpen()) windowPresent();
    while (nowMillis() < wakeAt) terminalReadKeys(int(std::ceil(wakeAt - nowMillis())));
}

[[noreturn]] void gameExit(int status) {
    if (windowIsOpen()) windowClose();
    terminalShowText();
    terminalRestore();
    reportUnsavedReplays();
    std::exit(status);
}

}  // namespace

void useGameBackend() {
    platform.showText = terminalShowText;
    platform.ringBell = terminalBell;
    platform.waitForKey = gameWaitForKey;
    platform.keyRead = recordKeyRead;
    platform.pause = gamePause;
    platform.randomSeed = gameRandomSeed;
    platform.scriptedRandom = nullptr;
    platform.openWindow = gameOpenWindow;
    platform.closeWindow = gameCloseWindow;
    platform.beginRacePass = gameBeginRacePass;
    platform.exitProgram = gameExit;
}
