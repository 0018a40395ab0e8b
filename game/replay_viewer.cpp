// The replay viewer: runRace on the replay's inputs, shown in the race window.
// The viewer keeps a race clock of its own that the user can stop (p or
// Pause) and run at double pace (f, again for the normal pace); the start and
// end pauses and the passes (racePassesPerSecond) are timed on it. Window keys
// go to the viewer, never to the key queue: the race reads the replay's keys
// alone. The text console is not shown anywhere.
#include "game/replay_viewer.h"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "game/race_pacer.h"
#include "game/surface_dump.h"
#include "game/window.h"
#include "platform/backend.h"
#include "race/race.h"
#include "replay/replay_format.h"
#include "replay/replay_player.h"

namespace {

struct ReplayViewer {
    Replay replay;           // the race being watched
    std::string path;        // its file
    double realAnchor;       // a moment of real time, in milliseconds
    double raceAnchor;       // the race clock at realAnchor
    int pace;                // 1, or 2 at double pace
    bool paused;             // the race clock stands still
    bool quit;               // Escape was pressed
    double passesBegan;      // the race clock as pass 1 began
    double nextFramePass;    // the pass count after which the next frame is shown
};

ReplayViewer viewer{};

double realNow() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double raceNow() { return viewer.raceAnchor + (viewer.paused ? 0.0 : (realNow() - viewer.realAnchor) * viewer.pace); }

void setClock(bool paused, int pace) {
    viewer.raceAnchor = raceNow();
    viewer.realAnchor = realNow();
    viewer.paused = paused;
    viewer.pace = pace;
}

void onWindowKey(int32_t keycode) {
    switch (keycode) {
    case SDLK_ESCAPE: viewer.quit = true; break;
    case SDLK_p:
    case SDLK_PAUSE: setClock(!viewer.paused, viewer.pace); break;
    case SDLK_f: setClock(viewer.paused, viewer.pace == 1 ? 2 : 1); break;
    default: break;
    }
}

// Ends the viewer; a race cut short closes as it stands.
[[noreturn]] void leave(int status) {
    if (windowIsOpen()) {
        windowClose();
        dumpSurfaceForTests();
    }
    std::exit(status);
}

// Takes the window's events and shows the surface; Escape or closing the
// window ends the viewer.
void serveWindow() {
    if (!windowPumpEvents() || viewer.quit) leave(0);
    windowPresent();
}

// Returns once the race clock has reached `until`, serving the window meanwhile.
void waitForRaceTime(double until) {
    for (;;) {
        serveWindow();
        const double left = until - raceNow();
        if (!viewer.paused && left <= 0) return;
        double sleep = windowFrameMillis();
        if (!viewer.paused) sleep = std::min(sleep, left / viewer.pace);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(sleep));
    }
}

void viewerShowText() {}
void viewerRingBell() {}

// The race never waits for a key; if anything did, there would be none to come.
void viewerWaitForKey() { leave(0); }

void viewerPause(uint16_t millis) { waitForRaceTime(raceNow() + millis); }

uint64_t viewerRandomSeed() { return replaySeed(); }

bool viewerOpenWindow() {
    if (windowOpen()) return true;
    std::fputs("quirlzug: the race window cannot be opened (is there a display?)\n", stderr);
    std::exit(1);
}

void viewerCloseWindow() {
    windowClose();
    dumpSurfaceForTests();
    std::string why;
    if (!replayEndedAsRecorded(why)) {
        std::fprintf(stderr, "quirlzug: %s line %d: %s\n", viewer.path.c_str(), viewer.replay.endLineNumber, why.c_str());
        std::exit(2);
    }
}

// Each frame shows the passes that fell into it; the passes after it wait
// for their time on the race clock.
void viewerBeginRacePass(uint32_t pass) {
    if (pass == 1) {
        viewer.passesBegan = raceNow();
        viewer.nextFramePass = 0;
    }
    postReplayKeys(pass);
    const double done = double(pass - 1);
    if (done < viewer.nextFramePass) return;
    waitForRaceTime(viewer.passesBegan + done * 1000.0 / racePassesPerSecond);
    viewer.nextFramePass = done + racePassesPerSecond * windowFrameMillis() / 1000.0 * viewer.pace;
}

[[noreturn]] void viewerExit(int status) { leave(status); }

}  // namespace

void watchReplay(const std::string& path) {
    std::string message;
    if (!readReplayFile(path, viewer.replay, message)) {
        std::fprintf(stderr, "quirlzug: %s\n", message.c_str());
        std::exit(2);
    }
    viewer.path = path;
    platform.showText = viewerShowText;
    platform.ringBell = viewerRingBell;
    platform.waitForKey = viewerWaitForKey;
    platform.keyRead = nullptr;
    platform.pause = viewerPause;
    platform.randomSeed = viewerRandomSeed;
    platform.scriptedRandom = nullptr;
    platform.openWindow = viewerOpenWindow;
    platform.closeWindow = viewerCloseWindow;
    platform.beginRacePass = viewerBeginRacePass;
    platform.exitProgram = viewerExit;
    windowKeyWatcher = onWindowKey;
    setClock(false, 1);
    startReplay(viewer.replay);
    runRace();
    std::exit(0);
}
