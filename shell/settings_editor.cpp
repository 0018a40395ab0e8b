/*
 * Redraws the settings, reads one key and changes the setting it names, until "0" or Escape. Names
 * are stored as they are typed; a number first goes into `value`, and the switch narrows it to the
 * width of its field. Changes go straight into gameSettings, so leaving the editor cancels
 * nothing.
 */
#include "shell/settings_editor.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/cp437.h"
#include "state/settings.h"

namespace {

constexpr uint8_t nameLength = 255;

void showNumber(const char* label, uint32_t value, const char* suffix = "") {
    writeText(label);
    writeNumber(value);
    writeText(suffix);
    endLine();
}

void showName(const char* label, const std::string& name) {
    writeText(label);
    writeText(name);
    endLine();
}

void showSettings() {
    const GameSettings& s = gameSettings;
    writeText("Grundeinstellungen:");
    endLine();
    endLine();
    endLine();
    showNumber("1. Drehwinkel:                 ", s.turnStep);
    showNumber("2. Grundgeschwindigkeit:       ", s.baseSpeed, " (1 = schnell)");
    showNumber("3. Geschw.-Erholung/Verbrauch: ", s.reserveRate, " (1 = schnell)");
    showNumber("4. Computerintelligenz:        ", s.computerSkill, " (1 = dumm)");
    showNumber("5. Unverwundbarkeitsstrecke:   ", s.shieldBudget, " (1 = kurz))");
    showNumber("6. Farbecode Spieler 1:        ", s.wormColour[1]);
    showNumber("7. Farbecode Spieler 2:        ", s.wormColour[2]);
    showName("8. Name Spieler 1:             ", s.playerName[1]);
    showName("9. Name Spieler 2:             ", s.playerName[2]);
    endLine();
    writeText("0. Ende");
    endLine();
    endLine();
}

// Reads a number at "Neuer Wert: ", asking again after a malformed one.
uint16_t readNewValue() {
    int32_t value = 0;
    writeText("Neuer Wert: ");
    while (!readNumber(value)) {
        writeText("Ung" CP437_U_UMLAUT "ltige Zahl!");
        endLine();
        writeText("Neuer Wert: ");
    }
    // Keeps the low 16 bits: 70000 becomes 4464, and -1 becomes 65535.
    return uint16_t(uint32_t(value));
}

}  // namespace

void editSettings() {
    GameSettings& s = gameSettings;
    uint16_t value = 0;  // low 16 bits of the last number read
    for (;;) {
        clearScreen();
        showSettings();
        writeText("Nummer: ");
        lastKey = readKey();
        writeChar(lastKey);
        endLine();

        if (lastKey == '8') {
            writeText("Name: ");
            s.playerName[1] = readLine(nameLength);
        }
        if (lastKey == '9') {
            writeText("Name: ");
            s.playerName[2] = readLine(nameLength);
        }
        // '0' also compares below '8', so without its exclusion leaving the editor would first ask
        // for a number.
        if (lastKey < '8' && lastKey != '0' && lastKey != keyEscape) value = readNewValue();

        switch (lastKey) {
        case '1': s.turnStep = uint8_t(value); break;
        case '2': s.baseSpeed = uint8_t(value); break;
        case '3': s.reserveRate = value; break;
        case '4': s.computerSkill = uint8_t(value); break;
        case '5': s.shieldBudget = value; break;
        case '6': s.wormColour[1] = uint8_t(value); break;
        case '7': s.wormColour[2] = uint8_t(value); break;
        default: break;
        }

        // Checked after the narrowing above, since that can produce a zero too: 256 typed as the
        // turn step is stored as 0 and raised to 1 here. It runs before the exit test, so these
        // three are at least 1 on leaving.
        if (s.computerSkill == 0) s.computerSkill = 1;
        if (s.turnStep == 0) s.turnStep = 1;
        if (s.reserveRate == 0) s.reserveRate = 1;

        if (lastKey == keyEscape || lastKey == '0') break;
    }
    // runProgram goes on testing lastKey once this returns; an Escape left in it would end the
    // program instead of going back to the menu.
    lastKey = ' ';
}
