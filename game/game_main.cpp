// quirlzug: the game, in the user's terminal, each race in a window of its own.
#include <cstdio>
#include <string>

#include "game/game_backend.h"
#include "controls/key_file.h"
#include "game/lan_join.h"
#include "game/lobby_game.h"
#include "game/net_game.h"
#include "game/options.h"
#include "game/replay_viewer.h"
#include "overlay/race_overlay.h"
#include "terminal/terminal.h"
#include "window/screenshot.h"
#include "game/kept_settings.h"
#include "game/results.h"
#include "platform/console.h"
#include "platform/texts.h"
#include "shell/program.h"

namespace {

// The network guest's player's name: --name (kept for the next time), else
// the one kept, else the default.
std::string guestPlayerName() {
    const std::string fallback = "Spieler 2";
    if (gameOptions.defaults) return gameOptions.name.empty() ? fallback : gameOptions.name;
    loadKeptSettings();  // a file that is not good keeps no name, and is left as it is
    if (gameOptions.name.empty()) return keptGuestName().empty() ? fallback : keptGuestName();
    std::string error;
    if (!keepGuestName(gameOptions.name, error)) std::fprintf(stderr, "quirlzug: the name could not be kept: %s\n", error.c_str());
    return gameOptions.name;
}

}  // namespace

int main(int argc, char** argv) {
    chooseGameLanguage(argc, argv);
    readGameOptions(argc, argv);
    if (gameOptions.results) printResults(gameOptions.today);
    raceOverlay.classic = gameOptions.classic;
    screenshotFolder = gameOptions.screenshots;
    const std::string keyFileProblem = loadKeyFile(gameOptions.keysFile);
    if (!gameOptions.replayFile.empty()) {
        if (!keyFileProblem.empty()) {
            std::string line = keyFileProblem;
            line[line.find('\n')] = ' ';
            std::fprintf(stderr, "quirlzug: %s\n", line.c_str());
        }
        watchReplay(gameOptions.replayFile);
    }
    if (gameOptions.findHost) findHostOnLan(gameOptions.join, gameOptions.port);
    if (!gameOptions.join.empty()) {
        nameThisGuest(guestPlayerName());
        joinNetworkGame(gameOptions.join, gameOptions.port, gameOptions.code);
        useGameBackend();
        playAsGuest();
    }
    if (const char* why = terminalStart()) {
        std::fprintf(stderr, "quirlzug: %s\n", filled(tr("dieses Spiel braucht ein Terminal, in dem es läuft (%s)"), {why}).c_str());
        return 2;
    }
    if (gameOptions.host) {
        std::string error;
        if (!hostNetworkGame(gameOptions.port, error)) {
            std::fprintf(stderr, "quirlzug: %s\n", error.c_str());
            return 1;
        }
        if (!gameOptions.lobby.empty() && !hostAtLobby(gameOptions.lobby, error)) {
            std::fprintf(stderr, "quirlzug: %s\n", error.c_str());
            return 1;
        }
        // A signal between races tells the guest first.
        terminalHoldEndSignals(true);
    }
    const std::string settingsProblem = gameOptions.defaults ? "" : loadKeptSettings();
    useGameBackend();
    if (!gameOptions.defaults) keepSettings();
    const std::string notice = keyFileProblem + (!keyFileProblem.empty() && !settingsProblem.empty() ? "\n" : "") + settingsProblem;
    if (!notice.empty()) showBelowMenu(notice);
    endProgram(runProgram());
}
