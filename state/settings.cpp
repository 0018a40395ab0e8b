/*
 * Defines the shared settings and last key. Until setDefaultSettings runs, the numbers are zero,
 * which reserveRate and computerSkill must never be.
 */
#include "state/settings.h"

GameSettings gameSettings;
uint8_t lastKey = ' ';

void setDefaultSettings() {
    gameSettings.turnStep = 30;
    gameSettings.baseSpeed = 6;
    gameSettings.reserveRate = 7;
    gameSettings.computerSkill = 5;
    gameSettings.wormColour[1] = 11;
    gameSettings.wormColour[2] = 14;
    gameSettings.wormColour[3] = 10;
    gameSettings.wormColour[4] = 12;
    gameSettings.playerName[1] = "Spieler 1";
    gameSettings.playerName[2] = "Spieler 2";
    gameSettings.shieldBudget = 100;
}

bool typableName(std::string_view name) {
    if (name.size() > typedNameLimit) return false;
    // Where char is signed, codes from 128 up (ü is 129) would count as below 32 without the
    // casts.
    for (const char ch : name)
        if (uint8_t(ch) < 32 || uint8_t(ch) == 127) return false;
    return true;
}
