/*
 * Draws the menu line by line from the top of a cleared console and reads no key.
 */
#include "shell/main_menu.h"

#include "platform/colours.h"
#include "platform/console.h"
#include "platform/texts.h"

void showMainMenu() {
    setTextColour(colourYellow);
    clearScreen();
    endLine();
    setTextColour(colourLightCyan);
    // The degree sign is not ASCII, hence cp437 here but not for the underline.
    writeText(cp437("           Q u i r l z u g   3 6 0 °"));  // the name, in every language
    endLine();
    setTextColour(colourCyan);
    writeText("           ~~~~~~~~~~~~~~~~~~~~~~~~~");
    endLine();
    setTextColour(colourYellow);  // for the rest of the shell
    endLine();
    endLine();
    endLine();
    // The indent stays outside screenText, which is given only the wording.
    writeText("   " + screenText("1. Starte Spiel"));
    endLine();
    endLine();
    writeText("   " + screenText("2. Grundeinstellungen"));
    endLine();
    endLine();
    writeText("   " + screenText("3. Ende"));
    endLine();
    endLine();
    writeBackendNote();
}
