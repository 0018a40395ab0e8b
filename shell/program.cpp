#include "shell/program.h"

#include "platform/console.h"
#include "race/race.h"
#include "shell/main_menu.h"
#include "shell/settings_editor.h"
#include "state/settings.h"

namespace {

void showFarewell() {
    clearScreen();
    endLine();
    writeText("   Vielen Dank, da\xE1 sie QUIRLZUG 360\xF8");  // \xE1: sharp s, \xF8: degree sign
    endLine();
    writeText("                gespielt haben!");
    endLine();
    endLine();
    writeText("   Neu geschrieben f\x81r heutige Rechner, 2026.");  // \x81: u umlaut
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
        if (lastKey == '3' || lastKey == keyEscape) break;
    }
    showFarewell();
    return 0;
}
