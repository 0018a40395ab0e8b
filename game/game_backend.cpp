// The centre of the game's stages. The shell and the race run as they would
// on the PC; this backend gives them the terminal for text and keys and the
// race window for the graphics, and works out from one stage value what the
// window shows and what a key typed in it does:
//
//   none --open--> startPause --pass 1--> racing <--p--> paused
//                                            |
//                                 passes end, winner shown
//                                            v
//                                        endPause --close--> none
//
// A race is saved as its passes end: before the end pause, or as a race ended
// by Escape closes its window. Until then the terminal holds the signals that
// end the game, so that a race cut short by one (or by Ctrl+C, or by the
// display going away) is saved as it stands before the game ends.
//
// The start and end pauses (waitMillis) sleep until something happens; the
// passes run at racePassesPerSecond, frame by frame (race_pacer); keys go to
// the one key queue once the stage has had its say (race_stage_keys.h). The
// replay viewer runs the same stages with a race that is watched: no key
// reaches the race, the user holds it at any stage and may double its pace.
#include "game/game_backend.h"

#include <chrono>
#include <cmath>

#include "game/clock.h"
#include "game/display_lost.h"
#include "game/input_wait.h"
#include "game/race_overlay.h"
#include "game/race_pacer.h"
#include "game/race_stage_keys.h"
#include "game/replay_save.h"
#include "game/surface_dump.h"
#include "game/terminal.h"
#include "game/window.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_queue.h"
#include "replay/replay_recorder.h"

namespace {

struct GameStages {
    RaceStage stage;          // where the current race is
    RaceStage heldFrom;       // the stage a paused race goes back to
    bool pauseCut;            // the user ended the current pause
    double waitEnd;           // when the current pause ends (nowMillis)
    int keysBeforeHold;       // keys queued as the race paused; later ones are dropped
    bool watching;            // the race is watched (the replay viewer), not played
    double pace;              // 1, or 2 while a watched race runs at double pace
    RacePacer pacer;          // the race's frames
    uint32_t passesRun;       // whole passes of the race before the one being paced
    bool windowFailed;        // the race's window could not be opened: the graphics error follows
};

GameStages game{RaceStage::none, RaceStage::none, false, 0, 0, false, 1.0, {}, 0, false};

// Saves a race's replay (nullptr: none); the line on those not saved waits for the end.
void saveReplay(const Replay* replay) {
    saveRaceReplay(replay);
    terminalSetExitNote(unsavedReplaysLine());
}

// The race's passes have ended: its replay is saved, and signals end the game at once again.
void saveEndedRace() {
    saveReplay(finishRaceRecording());
    terminalHoldEndSignals(false);
}

// The game is being ended (Ctrl+C, a signal, the terminal gone, the display
// lost): a race whose passes have begun is saved as it stands. Between the
// passes and the save above the game neither waits nor draws, so in these two
// stages it is pacing pass passesRun + 1, which has not run. Normal context;
// no window call.
void keepRaceCutShort(RaceEnd end) {
    if (game.stage == RaceStage::racing || game.stage == RaceStage::paused)
        saveReplay(finishCutShortRecording(end, game.passesRun));
}

void keepRaceCutShortBySignal() { keepRaceCutShort(RaceEnd::signal); }
void keepRaceCutShortByDisplay() { keepRaceCutShort(RaceEnd::display); }

// What the window shows over the picture: a watched race shows none.
void showOverlay(OverlayScene scene, double millisLeft = 0) {
    showRaceOverlay(game.watching ? OverlayScene::none : scene, millisLeft);
}

// The user closed the window: the race ends as by Escape; a pause ends at
// once. Watching, the watching ends.
void onWindowClosedByUser() {
    if (game.watching) platform.exitProgram(0);
    game.pauseCut = true;
    if (game.stage == RaceStage::paused) game.stage = game.heldFrom;
    // In the pause after the passes there is no pass left to read the Escape.
    if (game.stage != RaceStage::endPause) postEscapeFirst();
}

void switchPace() {
    const double before = game.pace;
    game.pace = before == 1.0 ? 2.0 : 1.0;
    setRacePacingRate(game.pacer, game.pace);
    // What is left of a pause passes at the new pace too.
    const double now = nowMillis();
    if (game.waitEnd > now) game.waitEnd = now + (game.waitEnd - now) * before / game.pace;
}

void onWindowKey(const WindowKey& key) {
    const WindowKeyEffect effect =
        game.watching ? watchedKeyEffect(game.stage, key) : windowKeyEffect(game.stage, key);
    switch (effect) {
        case WindowKeyEffect::queue: postKey(key.code); break;
        case WindowKeyEffect::endRace:
            game.pauseCut = true;
            postEscapeFirst();
            break;
        case WindowKeyEffect::endPause: game.pauseCut = true; break;
        case WindowKeyEffect::pause:
            game.heldFrom = game.stage;
            game.stage = RaceStage::paused;
            game.keysBeforeHold = queuedKeyCount();
            break;
        case WindowKeyEffect::resume: game.stage = game.heldFrom; break;
        case WindowKeyEffect::escape:
            game.stage = game.heldFrom;
            postKey(plainKey(keyEscape));
            break;
        case WindowKeyEffect::drop: break;
        case WindowKeyEffect::leave:
            platform.exitProgram(0);
            break;
        case WindowKeyEffect::switchPace: switchPace(); break;
    }
}

void pumpWindow() {
    if (windowIsOpen() && !windowPumpEvents()) onWindowClosedByUser();
}

// A paused race: the window shows it, the game sleeps until the user goes on.
// What the terminal gives meanwhile is dropped, but an Escape ends the race.
void waitWhileHeld() {
    showOverlay(OverlayScene::paused);
    while (game.stage == RaceStage::paused) {
        if (windowIsOpen()) windowPresent();
        waitForInput(-1);
        if (dropKeysAfter(game.keysBeforeHold)) {
            game.stage = game.heldFrom;
            postKey(plainKey(keyEscape));
        }
        pumpWindow();
    }
    showOverlay(OverlayScene::none);
}

// Waits until game.waitEnd, taking keys from the terminal and keeping the
// window drawn, with the start's overlay while the passes have not begun;
// stops early once the user ends the pause. A held pause keeps what is left.
void waitForPauseEnd(bool stopOnKey) {
    for (;;) {
        pumpWindow();
        if (game.stage == RaceStage::paused) {
            const double left = game.waitEnd - nowMillis();
            waitWhileHeld();
            game.waitEnd = nowMillis() + left;
            continue;
        }
        const double left = game.waitEnd - nowMillis();
        if (game.stage == RaceStage::startPause) showOverlay(OverlayScene::start, left);
        if (windowIsOpen()) windowPresent();
        if (game.pauseCut || (stopOnKey && keyQueued()) || left <= 0) return;
        // Wake for the pause's end, or the next second for the countdown.
        double slice = left;
        if (game.stage == RaceStage::startPause)
            slice = std::min(slice, left - std::floor((left - 1) / 1000.0) * 1000.0);
        waitForInput(int(std::ceil(slice)));
        if (stopOnKey && keyQueued()) return;
    }
}

void gameWaitForKey() {
    while (!keyQueued()) {
        if (windowIsOpen()) {
            game.waitEnd = nowMillis() + windowFrameMillis();
            waitForPauseEnd(true);
        } else {
            terminalReadKeys(-1);
        }
    }
}

void gamePause(uint16_t millis) {
    if (game.stage == RaceStage::racing) {
        game.stage = RaceStage::endPause;
        saveEndedRace();
    }
    game.pauseCut = false;
    game.waitEnd = nowMillis() + millis / game.pace;
    waitForPauseEnd(false);
    game.waitEnd = 0;
    game.pauseCut = false;
}

uint64_t gameRandomSeed() {
    using namespace std::chrono;
    const auto seed = uint64_t(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    startRaceRecording(seed);
    return seed;
}

bool gameOpenWindow() {
    game.stage = RaceStage::startPause;
    showOverlay(OverlayScene::none);
    const bool opened = windowOpen();
    game.windowFailed = !opened;
    return opened;
}

void gameCloseWindow() {
    game.stage = RaceStage::none;
    // What the terminal already holds was typed during the race: take it in,
    // so the race drops it with the rest of its keys. At once: a key typed
    // once the window has gone (its close button) is for the menu.
    for (int before = queuedKeyCount();; before = queuedKeyCount()) {
        terminalReadKeys(0);
        if (queuedKeyCount() == before) break;
    }
    saveEndedRace();  // a race ended by Escape; one ended by crashes was saved before its end pause
    showOverlay(OverlayScene::none);
    windowClose();
    dumpSurfaceForTests();
}

// The race runs at its pace: once the passes of a frame are done, the frame
// is shown and the process sleeps until the next.
void gameBeginRacePass(uint32_t pass) {
    game.passesRun = pass - 1;
    if (pass == 1) {
        game.stage = RaceStage::racing;
        terminalHoldEndSignals(true);
        showOverlay(OverlayScene::none);
        startRacePacing(game.pacer, nowMillis(), windowIsOpen() ? windowFrameMillis() : 1000.0 / 60.0, game.pace);
    }
    double wakeAt = 0;
    if (!racePassEndsFrame(game.pacer, pass, nowMillis(), wakeAt)) return;
    pumpWindow();
    terminalReadKeys(0);
    if (game.stage == RaceStage::paused) {
        waitWhileHeld();
        wakeAt = nowMillis();
        resumeRacePacing(game.pacer, wakeAt);
    }
    if (windowIsOpen()) windowPresent();
    while (nowMillis() < wakeAt) terminalReadKeys(int(std::ceil(wakeAt - nowMillis())));
}

// Below the graphics error that a window which could not be opened leads to,
// the line that says why, in the characters every code page has.
void tellWhyNoWindow() {
    std::string why = windowOpenError();
    for (char& ch : why)
        if (ch < ' ' || ch > '~') ch = '?';
    writeText("The race window cannot be opened: " + why);
    endLine();
}

[[noreturn]] void gameExit(int status) {
    if (windowIsOpen()) windowClose();
    if (game.windowFailed) tellWhyNoWindow();
    terminalShowText();
    terminalRestore();
    terminalWriteExitNote();
    std::exit(status);
}

}  // namespace

void useGameBackend() {
    platform = nullBackend;
    platform.showText = terminalShowText;
    platform.ringBell = terminalBell;
    platform.waitForKey = gameWaitForKey;
    platform.keyRead = recordKeyRead;
    platform.pause = gamePause;
    platform.randomSeed = gameRandomSeed;
    platform.openWindow = gameOpenWindow;
    platform.closeWindow = gameCloseWindow;
    platform.beginRacePass = gameBeginRacePass;
    platform.exitProgram = gameExit;
    windowSetKeyHandler(onWindowKey);
    terminalSetEndingHook(keepRaceCutShortBySignal);
    setLostDisplayHook(keepRaceCutShortByDisplay);
}

void watchInGameWindow() { game.watching = true; }
