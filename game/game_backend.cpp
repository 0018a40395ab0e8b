#include "game/game_backend.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "game/input_wait.h"
#include "game/race_overlay.h"
#include "game/race_pacer.h"
#include "game/race_stage_keys.h"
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

// The window, if open, is served frame by frame while the race runs; in the
// pauses the game sleeps until the terminal or the window has something.
bool racePassesStarted = false;  // the current race has begun its passes
bool inPause = false;            // a pause is running
bool pauseCut = false;           // the user ended the current pause
bool racePaused = false;         // the user paused the race: no pass runs
int keysBeforeRacePause = 0;     // keys queued as the race paused; later ones are dropped
RacePacer pacer;                 // the race's frames

RaceStage raceStage() {
    if (!racePassesStarted) return RaceStage::startPause;
    if (inPause) return RaceStage::endPause;
    return racePaused ? RaceStage::paused : RaceStage::racing;
}

// The user closed the window: the race ends as by Escape; a pause ends at once.
void onWindowClosedByUser() {
    pauseCut = true;
    racePaused = false;
    // In the pause after the passes there is no pass left to read the Escape.
    if (!(inPause && racePassesStarted)) postEscapeFirst();
}

void onWindowKey(const WindowKey& key) {
    switch (windowKeyEffect(raceStage(), key)) {
        case WindowKeyEffect::queue:
            if (key.code.extended) {
                postExtendedKey(key.code.code);
            } else {
                postKey(key.code.code);
            }
            break;
        case WindowKeyEffect::endRace:
            pauseCut = true;
            postEscapeFirst();
            break;
        case WindowKeyEffect::endPause: pauseCut = true; break;
        case WindowKeyEffect::pause:
            racePaused = true;
            keysBeforeRacePause = queuedKeyCount();
            break;
        case WindowKeyEffect::resume: racePaused = false; break;
        case WindowKeyEffect::escape:
            racePaused = false;
            postKey(keyEscape);
            break;
        case WindowKeyEffect::drop: break;
    }
}

void pumpWindow() {
    if (windowIsOpen() && !windowPumpEvents()) onWindowClosedByUser();
}

// Waits until `until` (in nowMillis time), taking keys from the terminal and
// keeping the window drawn, with the start's overlay while the passes have
// not begun; stops early once the user ends the pause.
void waitUntil(double until, bool stopOnKey) {
    for (;;) {
        pumpWindow();
        const double left = until - nowMillis();
        if (!racePassesStarted) showRaceOverlay(OverlayScene::start, left);
        if (windowIsOpen()) windowPresent();
        if (pauseCut || (stopOnKey && keyQueued()) || left <= 0) return;
        // Wake for the pause's end, or the next second for the countdown.
        double slice = left;
        if (!racePassesStarted) slice = std::min(slice, left - std::floor((left - 1) / 1000.0) * 1000.0);
        waitForInput(int(std::ceil(slice)));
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

// A paused race: the window shows it, the game sleeps until the user goes on.
// What the terminal gives meanwhile is dropped, but an Escape ends the race.
void waitWhileRacePaused() {
    showRaceOverlay(OverlayScene::paused);
    while (racePaused) {
        if (windowIsOpen()) windowPresent();
        waitForInput(-1);
        if (dropKeysAfter(keysBeforeRacePause)) {
            racePaused = false;
            postKey(keyEscape);
        }
        pumpWindow();
    }
    showRaceOverlay(OverlayScene::none);
}

uint64_t gameRandomSeed() {
    using namespace std::chrono;
    const auto seed = uint64_t(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    startRaceRecording(seed);
    return seed;
}

bool gameOpenWindow() {
    racePassesStarted = false;
    racePaused = false;
    showRaceOverlay(OverlayScene::none);
    return windowOpen();
}

void gameCloseWindow() {
    racePassesStarted = false;
    // What the terminal already holds was typed during the race: take it in,
    // so the race drops it with the rest of its keys.
    for (int before = queuedKeyCount();; before = queuedKeyCount()) {
        terminalReadKeys(0);
        if (queuedKeyCount() == before) break;
    }
    racePaused = false;
    showRaceOverlay(OverlayScene::none);
    windowClose();
    dumpSurfaceForTests();
    saveRaceReplay(finishRaceRecording());
}

// The race runs at its pace: once the passes of a frame are done, the frame
// is shown and the process sleeps until the next.
void gameBeginRacePass(uint32_t pass) {
    if (pass == 1) {
        racePassesStarted = true;
        showRaceOverlay(OverlayScene::none);
        startRacePacing(pacer, nowMillis(), windowIsOpen() ? windowFrameMillis() : 1000.0 / 60.0);
    }
    double wakeAt = 0;
    if (!racePassEndsFrame(pacer, pass, nowMillis(), wakeAt)) return;
    pumpWindow();
    terminalReadKeys(0);
    if (racePaused) {
        waitWhileRacePaused();
        wakeAt = nowMillis();
        resumeRacePacing(pacer, wakeAt);
    }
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
    windowSetKeyHandler(onWindowKey);
}
