/*
 * Runs the program from a single key loop; the defaults are set once before it, so the loop never
 * resets what the editor changed.
 */
#include "shell/program.h"

#include "platform/console.h"
#include "race/race.h"
#include "shell/main_menu.h"
#include "shell/settings_editor.h"
#include "platform/texts.h"
#include "state/settings.h"

namespace {

void showFarewell() {
    clearScreen();
    endLine();
    // TRANSLATORS: the farewell's first line; the next one stands under its end.
    writeText("   " + screenText("Vielen Dank, daß sie QUIRLZUG 360°"));
    endLine();
    writeText("                " + screenText("gespielt haben!"));
    endLine();
    endLine();
    writeText("   " + screenText("Neu geschrieben für heutige Rechner, 2026."));
    endLine();
    endLine();
}

}  // namespace

int runProgram() {
    setDefaultSettings();
    showMainMenu();
    for (;;) {
        lastKey = readKey();
        if (lastKey == '1') {
            runRace();
            showMainMenu();
        }
        if (lastKey == '2') {
            editSettings();
            showMainMenu();
        }
        // Tested after a race or the editor too, with whatever lastKey then holds; editSettings
        // leaves a blank there, so its own Escape does not end the program.
        if (lastKey == '3' || lastKey == keyEscape) break;
    }
    showFarewell();
    return 0;
}
