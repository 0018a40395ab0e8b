// The replay viewer: runRace on the replay's inputs, shown in the race window
// by the game's own backend, watched instead of played (game_backend.h): the
// same stages, pauses and pace, and the window's keys go to the same handler,
// but none of them reaches the race, which reads the replay's keys alone. The
// text console is not shown anywhere. The race is run once headless first, so
// that a replay whose race does not end as it says is refused before any
// window opens. A race cut short stops after its last pass and shows that
// picture for the end pause, its title saying why it stopped.
#include "game/replay_viewer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/game_backend.h"
#include "game/surface_dump.h"
#include "window/window.h"
#include "platform/backend.h"
#include "platform/texts.h"
#include "race/race.h"
#include "replay/replay_format.h"
#include "replay/replay_player.h"

namespace {

struct ReplayViewer {
    Replay replay;                        // the race being watched
    std::string path;                     // its file
    PlatformBackend game;                 // the game's backend, which the viewer's entries go on to
};

ReplayViewer viewer{};

// Ends the viewer; a race cut short closes as it stands.
[[noreturn]] void leave(int status) {
    if (windowIsOpen()) {
        windowClose();
        dumpSurfaceForTests();
    }
    std::exit(status);
}

uint64_t viewerRandomSeed() { return replaySeed(); }

bool viewerOpenWindow() {
    if (viewer.game.openWindow()) return true;
    std::fprintf(stderr, "quirlzug: %s\n", filled(tr("das Rennfenster lässt sich nicht öffnen: %s"), {windowOpenError()}).c_str());
    std::exit(1);
}

[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr, "quirlzug: %s line %d: %s\n", viewer.path.c_str(), viewer.replay.endLineNumber, why.c_str());
    std::exit(2);
}

// Checked before the window opened; checked again, as the simulator does.
void checkEnd() {
    std::string why;
    if (!replayEndedAsRecorded(why)) {
        if (windowIsOpen()) windowClose();
        refuse(why);
    }
}

void viewerCloseWindow() {
    viewer.game.closeWindow();
    checkEnd();
}

// The race cut short has run its last pass: its picture stays for the end
// pause, the title saying why the race stopped, then the viewer ends.
[[noreturn]] void stopCutShort() {
    checkEnd();
    const RaceEnd end = viewer.replay.endedBy;
    showInTitle(end == RaceEnd::display      ? tr("Rennen abgebrochen: Anzeige verloren")
                : end == RaceEnd::connection ? tr("Rennen abgebrochen: Verbindung verloren")
                                             : tr("Rennen abgebrochen: Spiel beendet"));
    viewer.game.pause(20000);
    leave(0);
}

// The pass is paced and shown as in the game; then it gets the key it read.
void viewerBeginRacePass(uint32_t pass) {
    viewer.game.beginRacePass(pass);
    if (replayStopsBefore(pass)) stopCutShort();
    postReplayKeys(pass);
}

}  // namespace

void watchReplay(const std::string& path) {
    std::string message;
    if (!readReplayFile(path, viewer.replay, message)) {
        std::fprintf(stderr, "quirlzug: %s\n", message.c_str());
        std::exit(2);
    }
    viewer.path = path;
    std::string why;
    if (!replayRunsAsRecorded(viewer.replay, why)) refuse(why);
    useGameBackend();
    watchInGameWindow(std::filesystem::path(path).filename().string());
    viewer.game = platform;
    platform.keyRead = nullBackend.keyRead;
    platform.randomSeed = viewerRandomSeed;
    platform.openWindow = viewerOpenWindow;
    platform.closeWindow = viewerCloseWindow;
    platform.beginRacePass = viewerBeginRacePass;
    platform.waitForKey = nullBackend.waitForKey;  // the race never waits for a key
    platform.exitProgram = leave;
    startReplay(viewer.replay);
    runRace();
    std::exit(0);
}
