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
#include <cstdio>
#include <string>

#include "game/clock.h"
#include "game/display_lost.h"
#include "game/input_wait.h"
#include "game/options.h"
#include "game/race_overlay.h"
#include "game/race_pacer.h"
#include "game/race_stage_keys.h"
#include "game/replay_save.h"
#include "game/scores.h"
#include "game/sound.h"
#include "game/sound_cues.h"
#include "game/surface_dump.h"
#include "game/terminal.h"
#include "game/window.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/key_queue.h"
#include "platform/text_screen.h"
#include "race/worms.h"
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
    bool rematch;             // the user asked for the next race at once: the menu's next wait types "1"
    std::string notice;       // shown below the menu until the first race (a malformed key file)
    std::string toldAtExit;   // the notice again, on standard error once the terminal is back
    RaceSounds sounds;        // what the race has sounded so far
    std::string watched;      // the replay's file when watching, for the title
    std::string status;       // what else the title says (a watched race cut short)
};

GameStages game{RaceStage::none, RaceStage::none, false, 0, 0, false, 1.0, {}, 0, false, false, {}, {}, {}, {}, {}};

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

// Plays the sounds in `due`, as belonging to race pass `pass`.
void play(const std::vector<Sound>& due, uint32_t pass) {
    for (const Sound& sound : due) playSound(sound, pass);
}

// The title says what is watched and whether the sound is off.
void updateTitle() {
    std::string text = game.watched.empty() ? "" : "Wiederholung: " + game.watched;
    for (const std::string& part : {soundMuted() ? std::string("Ton aus") : std::string(), game.status})
        if (!part.empty()) text += (text.empty() ? "" : " \xE2\x80\x93 ") + part;
    windowSetTitleText(text);
}

// What the window shows over the picture from now on (a watched race shows less: race_overlay.h).
void showOverlay(OverlayScene scene, double millisLeft = 0) { showRaceOverlay(scene, millisLeft); }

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
    setOverlayWatching(true, game.pace != 1.0);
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
        case WindowKeyEffect::skipCountdown: {
            const double now = nowMillis();
            game.waitEnd = std::min(game.waitEnd, now + countdownSeconds * 1000.0 / game.pace);
            break;
        }
        case WindowKeyEffect::rematch:
            game.pauseCut = true;
            game.rematch = true;
            break;
        case WindowKeyEffect::switchSound:
            setSoundMuted(!soundMuted());
            updateTitle();
            break;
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
        if (game.stage == RaceStage::startPause) {
            showOverlay(OverlayScene::start, left);
            std::vector<Sound> due;
            countdownSounds(game.sounds, left, due);
            play(due, 0);
        }
        if (game.stage == RaceStage::endPause) showOverlay(OverlayScene::end);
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

// The menu after a race ended by "n" (or a controller's south button) in its
// end pause: the "1" that starts the next race is typed here, so the shell
// runs exactly as if the user had typed it.
void gameWaitForKey() {
    if (game.rematch && !windowIsOpen()) {
        game.rematch = false;
        postKey(plainKey('1'));
        return;
    }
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
        if (!game.watching) countRaceResult(raceScores, raceResult.winner);
        std::vector<Sound> due;
        passSounds(game.sounds, worms, due);
        winnerSound(raceResult.winner, !game.watching && raceScores.matchWinner == raceResult.winner, due);
        play(due, raceProgress.passes);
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
    game.notice.clear();
    if (!game.watching) beginScoredRace(raceScores);
    startRaceSounds(game.sounds);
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
    std::vector<Sound> due;
    if (pass == 1) {
        goSound(due);
        play(due, 1);
    } else {
        // The pass before has crashed a worm or switched a shield.
        passSounds(game.sounds, worms, due);
        if (!due.empty()) play(due, pass - 1);
    }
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

// The notice below the menu, its lines cut to the screen's width, in rows
// of the text screen that are blank, for this one drawing: the text screen
// itself stays as the shell wrote it.
void gameShowText() {
    constexpr int firstRow = textRows - 4;
    constexpr int rows = 3;
    if (game.notice.empty()) {
        terminalShowText();
        return;
    }
    TextCell saved[rows][textColumns];
    bool blank = true;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < textColumns; ++c) {
            saved[r][c] = textScreen.cells[firstRow + r][c];
            blank = blank && textCellBlank(saved[r][c]);
        }
    if (!blank) {
        terminalShowText();
        return;
    }
    size_t at = 0;
    for (int r = 0; r < rows && at < game.notice.size(); ++r) {
        for (int c = 0; c < textColumns && at < game.notice.size() && game.notice[at] != '\n'; ++c) {
            const long cp = readUtf8(game.notice, at);
            const int code = cp < 0 ? '?' : unicodeToCp437(char32_t(cp));
            if (cp < 0) ++at;
            textScreen.cells[firstRow + r][c] = {uint8_t(code >= 32 ? code : '?'), colourLightRed};
        }
        at = game.notice.find('\n', at);
        at = at == std::string::npos ? game.notice.size() : at + 1;
    }
    terminalShowText();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < textColumns; ++c) textScreen.cells[firstRow + r][c] = saved[r][c];
}

[[noreturn]] void gameExit(int status) {
    if (windowIsOpen()) windowClose();
    if (game.windowFailed) tellWhyNoWindow();
    terminalShowText();
    terminalRestore();
    terminalWriteExitNote();
    if (!game.toldAtExit.empty()) std::fprintf(stderr, "quirlzug: %s\n", game.toldAtExit.c_str());
    std::exit(status);
}

}  // namespace

void useGameBackend() {
    platform = nullBackend;
    platform.showText = gameShowText;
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
    raceScores.target = uint16_t(gameOptions.firstTo);
    setSoundMuted(gameOptions.mute);
    updateTitle();
}

void showBelowMenu(const std::string& notice) {
    game.notice = notice;
    game.toldAtExit = notice;
    for (char& ch : game.toldAtExit)
        if (ch == '\n') ch = ' ';
}

void watchInGameWindow(const std::string& name) {
    game.watching = true;
    game.watched = name;
    setOverlayWatching(true, false);
    updateTitle();
}

void showInTitle(const std::string& status) {
    game.status = status;
    updateTitle();
}
