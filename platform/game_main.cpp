// quirlzug: the game, in the user's terminal, each race in a window of its own.
#include <cstdio>

#include "platform/console.h"
#include "platform/game_backend.h"
#include "platform/terminal.h"
#include "shell/program.h"

int main() {
    if (!terminalStart()) {
        std::fputs("quirlzug: this game needs a terminal to play in (standard input is not a terminal)\n", stderr);
        return 2;
    }
    useGameBackend();
    endProgram(runProgram());
}
