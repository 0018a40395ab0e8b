#include "shell/main_menu.h"

#include "platform/console.h"

void showMainMenu() {
    setTextColour(14);
    clearScreen();
    endLine();
    setTextColour(11);
    writeText("           Q u i r l z u g   3 6 0 \xF8");  // \xF8: degree sign
    endLine();
    setTextColour(3);
    writeText("           ~~~~~~~~~~~~~~~~~~~~~~~~~");
    endLine();
    setTextColour(14);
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
}
