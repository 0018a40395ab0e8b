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
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/clock.h"
#include "window/display_lost.h"
#include "game/input_wait.h"
#include "game/host_reach.h"
#include "game/lobby_game.h"
#include "game/net_game.h"
#include "game/kept_settings.h"
#include "game/net_texts.h"
#include "game/options.h"
#include "overlay/race_overlay.h"
#include "game/race_pacer.h"
#include "game/race_stage_keys.h"
#include "game/replay_save.h"
#include "game/results.h"
#include "scores/scores.h"
#include "sound/sound.h"
#include "sound/sound_cues.h"
#include "game/surface_dump.h"
#include "terminal/terminal.h"
#include "window/window.h"
#include "net/lockstep.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/key_queue.h"
#include "race/race.h"
#include "race/roster.h"
#include "platform/text_screen.h"
#include "race/worms.h"
#include "replay/replay_recorder.h"
#include "replay/surface_hash.h"
#include "platform/texts.h"
#include "state/settings.h"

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
    std::string status;       // what else the title says (a watched race cut short, a guest's wait)
    bool leaveAfterRace;      // the guest closed its window: it leaves once the race is over
    bool keepSettings;        // the settings are kept between runs (not with --defaults)
    bool settingsTaken;       // the kept settings have replaced the shell's defaults
    std::string notKept;      // why the settings or a race's result could not be kept, for the end
    double pauseLimit;        // for the tests alone: the longest a start or end pause lasts; negative: no limit
};

GameStages game{RaceStage::none, RaceStage::none, false, 0, 0, false, 1.0, {}, 0, false, false, {}, {}, {}, {}, {}, false,
                false, false, {}, -1};

constexpr double stallNoticeMillis = 500;  // a race waiting this long for the other side's keys says so
constexpr int stallResendMillis = 20;      // and sends its own again this often

// Saves a race's replay (nullptr: none); the line on those not saved waits for the end.
void saveReplay(const Replay* replay) {
    saveRaceReplay(replay);
    terminalSetExitNote(unsavedReplaysLine());
}

// A race's line in the results file, with the match as the scores stand.
void keepRaceResult(const Replay* replay) {
    if (replay == nullptr || game.watching) return;
    RaceResultLine line{};
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d_%H:%M:%S", &local);
    line.when = when;
    for (WormIndex i = 1; i <= wormCount; ++i) line.names[i] = wormName(i);
    line.winner = replay->winner;
    line.passes = replay->passes;
    line.steps = replay->winner != 0 ? worms[replay->winner].distance : 0;
    line.endedBy = raceEndName(replay->endedBy);
    line.firstTo = raceScores.target;
    line.matchWinner = raceScores.matchWinner;
    std::string error;
    if (!appendRaceResult(line, error)) game.notKept = filled(tr("das Ergebnis des Rennens ließ sich nicht behalten: %s"), {error});
}

// The race's passes have ended: its replay is saved, and signals end the
// game at once again; in network play they always end it in order, so
// that the other side is told first. Returns the replay (nullptr for
// none), for the results.
const Replay* saveEndedRace() {
    const Replay* replay = finishRaceRecording();
    saveReplay(replay);
    terminalHoldEndSignals(netRole(netSession) != NetRole::none);
    return replay;
}

// The settings as they stand, kept for the next run (as each race starts and as the game ends).
void keepSettingsNow() {
    std::string error;
    if (game.keepSettings && game.settingsTaken && !saveKeptSettings(settingsSetHere(), error))
        game.notKept = filled(tr("die Einstellungen ließen sich nicht behalten: %s"), {error});
}

// The game is being ended (Ctrl+C, a signal, the terminal gone, the display
// lost): a race whose passes have begun is saved as it stands. Between the
// passes and the save above the game neither waits nor draws, so in these two
// stages it is pacing pass passesRun + 1, which has not run. Normal context;
// no window call.
void keepRaceCutShort(RaceEnd end) {
    if (game.stage == RaceStage::racing || game.stage == RaceStage::paused) {
        const Replay* replay = finishCutShortRecording(end, game.passesRun);
        saveReplay(replay);
        keepRaceResult(replay);
    }
}

// Either way the other side of a network game is told at once, and the
// settings are kept as they stand.
void keepRaceCutShortBySignal() {
    keepRaceCutShort(RaceEnd::signal);
    keepSettingsNow();
    netLeave(netSession);
    endHostReach();
}
void keepRaceCutShortByDisplay() {
    keepRaceCutShort(RaceEnd::display);
    keepSettingsNow();
    netLeave(netSession);
    endHostReach();
}

// Plays the sounds in `due`, as belonging to race pass `pass`.
void play(const std::vector<Sound>& due, uint32_t pass) {
    for (const Sound& sound : due) playSound(sound, pass);
}

// The title says what is watched and whether the sound is off.
void updateTitle() {
    std::string text = game.watched.empty() ? "" : filled(tr("Wiederholung: %s"), {game.watched});
    for (const std::string& part : {soundMuted() ? std::string(tr("Ton aus")) : std::string(), game.status})
        if (!part.empty()) text += (text.empty() ? "" : " \xE2\x80\x93 ") + part;
    windowSetTitleText(text);
}

// What the window shows over the picture from now on (a watched race shows less: race_overlay.h).
void showOverlay(OverlayScene scene, double millisLeft = 0) { showRaceOverlay(scene, millisLeft); }

// The user closed the window: the race ends as by Escape; a pause ends at
// once. Watching, the watching ends.
void onWindowClosedByUser() {
    if (game.watching) platform.exitProgram(0);
    if (netRole(netSession) == NetRole::guest) {
        game.leaveAfterRace = true;
        if (game.stage == RaceStage::none) return;
    }
    game.pauseCut = true;
    if (game.stage == RaceStage::paused) {
        game.stage = game.heldFrom;
        if (netInLockstep(netSession)) netGoOn(netSession);
    }
    // In the pause after the passes there is no pass left to read the Escape.
    if (game.stage == RaceStage::endPause) return;
    if (!netInLockstep(netSession)) {
        postEscapeFirst();
    } else if (game.stage == RaceStage::startPause) {
        netEscapeInStartPause(netSession);
    } else {
        // For both sides: the Escape is read where the other side reads it too.
        netTypeKey(netSession, plainKey(keyEscape));
    }
}

// A key for the race: in lockstep it goes to both sides first.
void queueKey(KeyStroke key) {
    if (netInLockstep(netSession)) netTypeKey(netSession, key);
    else postKey(key);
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

// The name of the player at this machine in a network race (who paused).
std::string playerNameHere() { return gameSettings.playerName[netRole(netSession) == NetRole::guest ? 2 : 1]; }

// The race is held, by the user here or on the other side (`by` is shown then).
void hold(const std::string& by) {
    if (game.stage == RaceStage::paused) return;
    game.heldFrom = game.stage;
    game.stage = RaceStage::paused;
    game.keysBeforeHold = queuedKeyCount();
    raceOverlayNote(netRole(netSession) != NetRole::none && !by.empty() ? filled(screenText("angehalten von %s").c_str(), {by}) : "");
}

// The start pause's wait is cut to its countdown, `lagMillis` from now.
void skipCountdown(double lagMillis) {
    game.waitEnd = std::min(game.waitEnd, nowMillis() + lagMillis + countdownSeconds * 1000.0 / game.pace);
}

void onWindowKey(const WindowKey& key) {
    const WindowKeyEffect effect =
        game.watching ? watchedKeyEffect(game.stage, key) : windowKeyEffect(game.stage, key);
    switch (effect) {
        case WindowKeyEffect::queue: queueKey(key.code); break;
        case WindowKeyEffect::endRace:
            game.pauseCut = true;
            if (netInLockstep(netSession)) netEscapeInStartPause(netSession);
            else postEscapeFirst();
            break;
        case WindowKeyEffect::endPause: game.pauseCut = true; break;
        case WindowKeyEffect::skipCountdown:
            // In network play the other side skips as the message comes: this one half a round trip later.
            skipCountdown(netInLockstep(netSession) ? netRoundTrip(netSession) / 2 : 0);
            netSkipCountdown(netSession);
            break;
        case WindowKeyEffect::rematch:
            game.pauseCut = true;
            game.rematch = true;
            break;
        case WindowKeyEffect::switchSound:
            setSoundMuted(!soundMuted());
            updateTitle();
            break;
        case WindowKeyEffect::pause:
            // In lockstep the pause holds both races before the same pass (waitForPassKeys).
            if (netInLockstep(netSession)) netHold(netSession);
            else hold(playerNameHere());
            break;
        case WindowKeyEffect::resume:
            game.stage = game.heldFrom;
            netGoOn(netSession);
            break;
        case WindowKeyEffect::escape:
            game.stage = game.heldFrom;
            netGoOn(netSession);
            queueKey(plainKey(keyEscape));
            break;
        case WindowKeyEffect::drop: break;
        case WindowKeyEffect::leave:
            platform.exitProgram(0);
            break;
        case WindowKeyEffect::switchPace: switchPace(); break;
    }
}

// A key typed in the terminal during a race in lockstep: as in the window,
// it goes to both sides; while the race is held only an Escape counts.
void onTerminalKey(KeyStroke key) {
    if (!netInLockstep(netSession)) {
        postKey(key);
    } else if (game.stage != RaceStage::paused) {
        netTypeKey(netSession, key);
    } else if (key == plainKey(keyEscape)) {
        game.stage = game.heldFrom;
        netGoOn(netSession);
        netTypeKey(netSession, key);
    }
}

// What the other side asked for.
void followOtherSide(NetEventKind request) {
    switch (request) {
        case NetEventKind::hold:
            if (game.stage == RaceStage::racing) hold(otherPlayerName());
            break;
        case NetEventKind::goOn:
            if (game.stage == RaceStage::paused) game.stage = game.heldFrom;
            break;
        case NetEventKind::cutStart:
            if (game.stage == RaceStage::startPause) game.pauseCut = true;
            break;
        case NetEventKind::skipCountdown:
            if (game.stage == RaceStage::startPause && game.waitEnd > 0) skipCountdown(0);
            break;
        case NetEventKind::endRace:
            // The race ends here at once; the rest of it is this side's alone.
            // One the other side's going ends is saved as it stood, as ended by the connection.
            if (networkConnectionEnded()) keepRaceCutShort(RaceEnd::connection);
            if (game.stage == RaceStage::paused) game.stage = game.heldFrom;
            if (game.stage == RaceStage::none) break;
            game.pauseCut = true;
            if (game.stage != RaceStage::endPause) postEscapeFirst();
            break;
        case NetEventKind::nextRace:
            if (game.stage == RaceStage::endPause) game.pauseCut = true;
            break;
        default: break;
    }
}

// After every wait: the network's news.
void serveNetwork() { serveNetworkGame(followOtherSide); }

void wait(int millis) {
    waitForInput(millis);
    serveNetwork();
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
        wait(-1);
        if (netInLockstep(netSession)) netFrameEnds(netSession, false);
        if (dropKeysAfter(game.keysBeforeHold)) {
            game.stage = game.heldFrom;
            postKey(plainKey(keyEscape));
        }
        pumpWindow();
    }
    raceOverlayNote("");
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
        wait(int(std::ceil(slice)));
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
        } else if (netRole(netSession) != NetRole::none) {
            wait(-1);
        } else {
            terminalReadKeys(-1);
        }
    }
}

void gamePause(uint16_t millis) {
    double length = millis;
    if (game.stage == RaceStage::racing) {
        game.stage = RaceStage::endPause;
        endNetworkRace(raceProgress.passes, surfaceHash());
        const Replay* replay = saveEndedRace();
        if (!game.watching) countRaceResult(raceScores, raceResult.winner);
        keepRaceResult(replay);
        // The standings' line of today's wins, this race's included (drawn over the picture only).
        raceOverlay.today = game.watching ? std::vector<std::pair<std::string, int>>{} : todaysWins();
        std::vector<Sound> due;
        passSounds(game.sounds, worms, due);
        winnerSound(raceResult.winner, !game.watching && raceScores.matchWinner == raceResult.winner, due);
        play(due, raceProgress.passes);
    } else if (netRole(netSession) == NetRole::guest && netInLockstep(netSession)) {
        // The host's start pause, which began before its start came.
        length = std::max(netStartPauseLeft(netSession), 0.0);
    }
    if (game.pauseLimit >= 0) length = std::min(length, game.pauseLimit);
    game.pauseCut = false;
    game.waitEnd = nowMillis() + length / game.pace;
    waitForPauseEnd(false);
    game.waitEnd = 0;
    game.pauseCut = false;
}

uint64_t gameRandomSeed() {
    using namespace std::chrono;
    const auto clockSeed = uint64_t(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    nameTheGuestsPlayer();
    const uint64_t seed = networkRaceSeed(clockSeed);
    const int you = netInLockstep(netSession) ? (netRole(netSession) == NetRole::guest ? 2 : 1) : 0;
    raceOverlayYou(you);
    // In a network race the other side's player is seated at the network (whose keys the session takes from it).
    const uint8_t ownPlayer = you != 0 ? roster.seat[you].player : 0;
    if (netRole(netSession) != NetRole::none)
        for (uint8_t player = 1; player <= 2; ++player)
            if (const WormIndex worm = wormOfPlayer(player); worm != 0)
                roster.seat[worm].driver = ownPlayer != 0 && player != ownPlayer ? Driver::network : Driver::keyboard;
    startRaceRecording(seed);
    return seed;
}

bool gameOpenWindow() {
    game.stage = RaceStage::startPause;
    game.notice.clear();
    keepSettingsNow();
    if (!game.watching) beginScoredRace(raceScores);
    startRaceSounds(game.sounds);
    showOverlay(OverlayScene::none);
    const bool opened = windowOpen();
    game.windowFailed = !opened;
    return opened;
}

void gameCloseWindow() {
    endNetworkRace(raceProgress.passes, surfaceHash());
    game.stage = RaceStage::none;
    // What the terminal already holds was typed during the race: take it in,
    // so the race drops it with the rest of its keys. At once: a key typed
    // once the window has gone (its close button) is for the menu.
    for (int before = queuedKeyCount();; before = queuedKeyCount()) {
        terminalReadKeys(0);
        if (queuedKeyCount() == before) break;
    }
    // A race ended by Escape; one ended by crashes was saved before its end pause.
    keepRaceResult(saveEndedRace());
    ownNamesAgain();
    showOverlay(OverlayScene::none);
    // The guest's window stays between races: it shows the wait for the next.
    if (netRole(netSession) != NetRole::guest) windowClose();
    dumpSurfaceForTests();
}

// A race in lockstep: the pass runs once both sides' keys for it are here;
// meanwhile the window is served and this side's keys go out again. A stall
// is not made up afterwards: the pace goes on from then.
void waitForPassKeys(uint32_t pass) {
    if (!netPassReady(netSession, pass)) {
        const double since = nowMillis();
        bool noticeShown = false;
        std::string shownNotice;
        while (netInLockstep(netSession) && !netPassReady(netSession, pass)) {
            pumpWindow();
            terminalReadKeys(0);
            if (game.stage == RaceStage::paused) waitWhileHeld();
            // A break is held: the notice says how long it is still waited for.
            if (nowMillis() - since >= stallNoticeMillis && networkWaitNotice() != shownNotice) {
                shownNotice = networkWaitNotice();
                raceOverlayNote(shownNotice);
                showOverlay(OverlayScene::notice);
                noticeShown = true;
            }
            if (windowIsOpen()) windowPresent();
            netFrameEnds(netSession, true);
            wait(stallResendMillis);
        }
        if (noticeShown) {
            raceOverlayNote("");
            showOverlay(OverlayScene::none);
        }
        netStalled(netSession, nowMillis() - since);
        resumeRacePacing(game.pacer, nowMillis());
    }
    std::vector<KeyStroke> keys;
    netPassKeys(netSession, pass, keys);
    for (const KeyStroke& key : keys) postKey(key);
    // A pause stamped for this pass: both sides hold the race here, showing the same picture.
    if (netPassHeldBy(netSession) != 0 && game.stage == RaceStage::racing) {
        hold(gameSettings.playerName[netPassHeldBy(netSession)]);
        waitWhileHeld();
        resumeRacePacing(game.pacer, nowMillis());
    }
}

// The sleep until the next frame is due at `wakeAt`. A key typed in the
// window meanwhile is taken at once, and what it shows without a pass (the
// pause) is shown at once: the passes keep their pace, a pause goes on from
// where it ended.
// In lockstep this side's key message also goes out evenly between the
// frames' ends (lockstepMessagesPerFrame), which lets the input delay be short.
void sleepUntilFrame(double wakeAt) {
    const double sendEvery = windowFrameMillis() / lockstepMessagesPerFrame;
    double sendAt = nowMillis() + sendEvery;
    while (nowMillis() < wakeAt) {
        const bool sending = netInLockstep(netSession) && sendAt < wakeAt - 1;
        wait(int(std::ceil((sending ? sendAt : wakeAt) - nowMillis())));
        if (sending && nowMillis() >= sendAt) {
            netFrameEnds(netSession, false);
            sendAt += sendEvery;
        }
        pumpWindow();
        if (game.stage == RaceStage::paused) {
            waitWhileHeld();
            resumeRacePacing(game.pacer, nowMillis());
            return;
        }
        if (windowIsOpen()) windowPresent();
    }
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
    if (netInLockstep(netSession)) waitForPassKeys(pass);
    double wakeAt = 0;
    if (!racePassEndsFrame(game.pacer, pass, nowMillis(), wakeAt)) return;
    pumpWindow();
    terminalReadKeys(0);
    if (game.stage == RaceStage::paused) {
        waitWhileHeld();
        wakeAt = nowMillis();
        resumeRacePacing(game.pacer, wakeAt);
    }
    if (netInLockstep(netSession)) netFrameEnds(netSession, false);
    if (windowIsOpen()) windowPresent();
    serveNetwork();
    sleepUntilFrame(wakeAt);
}

// Below the graphics error that a window which could not be opened leads to,
// the line that says why (in code page 437, what it lacks as "?").
void tellWhyNoWindow() {
    std::string why = cp437(filled(tr("Kein Rennfenster: %s"), {windowOpenError()}));
    for (char& ch : why)
        if (uint8_t(ch) < ' ') ch = '?';
    writeText(why);
    endLine();
}

// The backend's lines below the menu: the notice of a key file that could not
// be used (until the first race), and network play's address and code, or
// who has joined; code page 437.
std::string gameMenuNote() {
    // The run's first menu, drawn right after the shell has set the defaults
    // (and showing no setting): the kept settings take their place.
    if (game.keepSettings && !game.settingsTaken) {
        applyKeptSettings();
        game.settingsTaken = true;
    }
    std::string note;
    for (size_t at = 0; at < game.notice.size();) {
        const long cp = readUtf8(game.notice, at);
        const int code = cp == '\n' ? '\n' : cp < 0 ? '?' : unicodeToCp437(char32_t(cp));
        if (cp < 0) ++at;
        note += code == '\n' || code >= 32 ? char(code) : '?';
    }
    const std::string network = networkMenuNote();
    if (!note.empty() && !network.empty()) note += '\n';
    return note + network;
}

[[noreturn]] void gameExit(int status) {
    keepSettingsNow();
    leaveLobby();
    netLeave(netSession);
    endHostReach();
    if (windowIsOpen()) windowClose();
    if (game.windowFailed) tellWhyNoWindow();
    terminalShowText();
    terminalRestore();
    terminalWriteExitNote();
    if (!game.toldAtExit.empty()) std::fprintf(stderr, "quirlzug: %s\n", game.toldAtExit.c_str());
    if (!game.notKept.empty()) std::fprintf(stderr, "quirlzug: %s\n", game.notKept.c_str());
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
    platform.menuNote = gameMenuNote;
    windowSetKeyHandler(onWindowKey);
    terminalSetKeyHandler(onTerminalKey);
    terminalSetEndingHook(keepRaceCutShortBySignal);
    setLostDisplayHook(keepRaceCutShortByDisplay);
    raceScores.target = uint16_t(gameOptions.firstTo);
    setSoundMuted(gameOptions.mute);
    updateTitle();
    // For the end-to-end tests alone, never for play: QUIRLZUG_TEST_PAUSE_MILLIS
    // cuts the race's start and end pauses (ten and twenty seconds) to at
    // most that many milliseconds, so that a test need not sit through them.
    // Only the game's backend reads it; the simulator and the race never see it.
    if (const char* limit = std::getenv("QUIRLZUG_TEST_PAUSE_MILLIS"); limit != nullptr && limit[0] != '\0')
        game.pauseLimit = std::strtod(limit, nullptr);
}

void keepSettings() { game.keepSettings = true; }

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

namespace {

[[noreturn]] void leaveAsGuest(int status) {
    netLeave(netSession);
    platform.exitProgram(status);
    std::exit(status);
}

// Between races: the window says what it waits for (a break is held: the
// guest knocks again by itself); Escape or the close button leave. Once the
// session has ended, Enter waits for the host again. Returns once the host's
// next race has come.
void waitForHostsRace() {
    for (;;) {
        const bool ended = !netJoined(netSession) && !netSession.joining;
        std::string notice = networkGuestNotice();
        if (ended) notice.append("\n").append(screenText(netGuestAgainText));
        raceOverlayNote(notice);
        showOverlay(OverlayScene::notice);
        showInTitle(networkGuestNotice());
        pumpWindow();
        if (game.leaveAfterRace || !windowIsOpen()) leaveAsGuest(0);
        while (keyQueued()) {
            const uint8_t key = takeKey();
            if (key == keyEscape) leaveAsGuest(0);
            if (key == keyEnter && ended) netJoinAgain(netSession);
        }
        if (netJoined(netSession) && netPendingStart(netSession) != nullptr) break;
        windowPresent();
        wait(1000);
    }
    raceOverlayNote("");
    showOverlay(OverlayScene::none);
    showInTitle("");
}

}  // namespace

void playAsGuest() {
    // Ctrl+C and the signals that end the game save a race cut short and tell the host first.
    terminalTakeEndSignals();
    terminalHoldEndSignals(true);
    raceOverlayYou(2);
    raceOverlay.guest = true;
    showInTitle(networkGuestNotice());
    if (!windowOpen()) {
        std::fprintf(stderr, "quirlzug: %s\n", tr("das Rennfenster lässt sich nicht öffnen (gibt es eine Anzeige?)"));
        leaveAsGuest(1);
    }
    for (;;) {
        waitForHostsRace();
        const NetStart& start = *netPendingStart(netSession);
        applyRaceStart(start.begins);
        for (WormIndex i = 1; i <= wormCount; ++i) {
            raceScores.wins[i] = start.wins[i];
        }
        // The host's count is the one shown.
        raceScores.target = start.firstTo;
        raceScores.matchWinner = 0;
        runRace();
        if (game.leaveAfterRace) leaveAsGuest(0);
    }
}
