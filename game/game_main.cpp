// quirlzug: the game, in the user's terminal, each race in a window of its own.
#include <cstdio>

#include "game/game_backend.h"
#include "game/key_file.h"
#include "game/net_play.h"
#include "game/options.h"
#include "game/replay_viewer.h"
#include "game/terminal.h"
#include "platform/console.h"
#include "platform/texts.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    chooseGameLanguage(argc, argv);
    readGameOptions(argc, argv);
    const std::string keyFileProblem = loadKeyFile();
    if (!gameOptions.replayFile.empty()) {
        if (!keyFileProblem.empty()) {
            std::string line = keyFileProblem;
            line[line.find('\n')] = ' ';
            std::fprintf(stderr, "quirlzug: %s\n", line.c_str());
        }
        watchReplay(gameOptions.replayFile);
    }
    if (!gameOptions.join.empty()) {
        netGuestJoin(gameOptions.join, gameOptions.port, gameOptions.code);
        useGameBackend();
        playAsGuest();
    }
    if (const char* why = terminalStart()) {
        std::fprintf(stderr, "quirlzug: %s\n", filled(tr("dieses Spiel braucht ein Terminal, in dem es läuft (%s)"), {why}).c_str());
        return 2;
    }
    if (gameOptions.host) {
        std::string error;
        if (!netHostStart(gameOptions.port, error)) {
            std::fprintf(stderr, "quirlzug: %s\n", error.c_str());
            return 1;
        }
    }
    useGameBackend();
    if (!keyFileProblem.empty()) showBelowMenu(keyFileProblem);
    endProgram(runProgram());
}
