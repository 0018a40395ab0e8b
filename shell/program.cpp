/*
 * Sets the defaults, then loops over the menu, sending each key read into the shared lastKey to
 * the race, the editor or the way out.
 */
#include "shell/program.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "race/race.h"
#include "shell/main_menu.h"
#include "shell/settings_editor.h"
#include "state/settings.h"

namespace {

void showFarewell() {
    clearScreen();
    endLine();
    writeText("   Vielen Dank, da" CP437_SHARP_S " sie QUIRLZUG 360" CP437_DEGREE);
    endLine();
    writeText("                gespielt haben!");
    endLine();
    endLine();
    writeText("   Neu geschrieben f" CP437_U_UMLAUT "r heutige Rechner, 2026.");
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
        // Tested even after a race or the editor has returned, so what they leave in lastKey
        // counts: an Escape left there would end the program.
        if (lastKey == '3' || lastKey == keyEscape) break;
    }
    showFarewell();
    return 0;
}
