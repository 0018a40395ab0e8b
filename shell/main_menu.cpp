/*
 * Draws the title in two shades of cyan and the choices in yellow, line by line on a cleared
 * screen. The digits are only text here: runProgram reads the key and acts on it.
 */
#include "shell/main_menu.h"

#include "platform/colours.h"
#include "platform/console.h"
#include "platform/cp437.h"

void showMainMenu() {
    setTextColour(colourYellow);
    clearScreen();
    endLine();
    setTextColour(colourLightCyan);
    writeText("           Q u i r l z u g   3 6 0 " CP437_DEGREE);
    endLine();
    setTextColour(colourCyan);
    writeText("           ~~~~~~~~~~~~~~~~~~~~~~~~~");
    endLine();
    setTextColour(colourYellow);  // for the rest of the shell
    endLine();
    endLine();
    endLine();
    writeText("   1. Starte Spiel");
    endLine();
    endLine();
    writeText("   2. Grundeinstellungen");
    endLine();
    endLine();
    writeText("   3. Ende");
    endLine();
    endLine();
    writeBackendNote();
}
