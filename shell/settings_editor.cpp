/*
 * Edits gameSettings in place: each turn of the loop redraws the list, reads one key and changes
 * the value that key picks. Numbers come through one prompt that repeats until the input parses;
 * they are then narrowed to the field's width, and three of them are kept from being zero. There
 * is no confirm step, so a change is in gameSettings at once and shows in the next redraw.
 */
#include "shell/settings_editor.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/texts.h"
#include "state/settings.h"

namespace {

constexpr uint8_t nameLength = 255;

// Where every value begins: the labels are padded to this many columns.
constexpr size_t labelColumns = 31;

// The suffix is looked up only when one was given, so the default adds nothing after the number.
void showNumber(const char* label, uint32_t value, const char* suffix = "") {
    writeText(padded(screenText(label), labelColumns));
    writeNumber(value);
    if (suffix[0] != '\0') writeText(screenText(suffix));
    endLine();
}

void showName(const char* label, const std::string& name) {
    writeText(padded(screenText(label), labelColumns));
    writeText(name);
    endLine();
}

void showSettings() {
    const GameSettings& s = gameSettings;
    writeText(screenText("Grundeinstellungen:"));
    endLine();
    endLine();
    endLine();
    showNumber(textId("1. Drehwinkel:"), s.turnStep);
    showNumber(textId("2. Grundgeschwindigkeit:"), s.baseSpeed, textId(" (1 = schnell)"));
    showNumber(textId("3. Geschw.-Erholung/Verbrauch:"), s.reserveRate, textId(" (1 = schnell)"));
    showNumber(textId("4. Computerintelligenz:"), s.computerSkill, textId(" (1 = dumm)"));
    // TRANSLATORS: the second closing parenthesis is the original screen's own.
    showNumber(textId("5. Unverwundbarkeitsstrecke:"), s.shieldBudget, textId(" (1 = kurz))"));
    showNumber(textId("6. Farbecode Spieler 1:"), s.wormColour[1]);
    showNumber(textId("7. Farbecode Spieler 2:"), s.wormColour[2]);
    showName(textId("8. Name Spieler 1:"), s.playerName[1]);
    showName(textId("9. Name Spieler 2:"), s.playerName[2]);
    endLine();
    writeText(screenText("0. Ende"));
    endLine();
    endLine();
}

// Reads a number at "Neuer Wert: ", asking again after a malformed one.
uint16_t readNewValue() {
    int32_t value = 0;
    writeText(screenText("Neuer Wert: "));
    while (!readNumber(value)) {
        writeText(screenText("Ungültige Zahl!"));
        endLine();
        writeText(screenText("Neuer Wert: "));
    }
    // Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
    return uint16_t(uint32_t(value));
}

}  // namespace

void editSettings() {
    GameSettings& s = gameSettings;
    uint16_t value = 0;  // low 16 bits of the last number read
    for (;;) {
        clearScreen();
        showSettings();
        writeText(screenText("Nummer: "));
        lastKey = readKey();
        writeChar(lastKey);
        endLine();

        if (lastKey == '8') {
            writeText(screenText("Name: "));
            s.playerName[1] = readLine(nameLength);
        }
        if (lastKey == '9') {
            writeText(screenText("Name: "));
            s.playerName[2] = readLine(nameLength);
        }
        // Names and the leaving keys must not ask for a number. For '1' to '7' the value is read
        // here each time, so the switch never uses one left from an earlier turn.
        if (lastKey < '8' && lastKey != '0' && lastKey != keyEscape) value = readNewValue();

        switch (lastKey) {
        // The byte fields keep only the low 8 bits: 300 is stored as 44.
        case '1': s.turnStep = uint8_t(value); break;
        case '2': s.baseSpeed = uint8_t(value); break;
        case '3': s.reserveRate = value; break;
        case '4': s.computerSkill = uint8_t(value); break;
        case '5': s.shieldBudget = value; break;
        case '6': s.wormColour[1] = uint8_t(value); break;
        case '7': s.wormColour[2] = uint8_t(value); break;
        default: break;
        }

        // Raised after the narrowing, so a number that turns into zero is caught as well: 256
        // typed for the skill is stored as 0 and ends as 1.
        if (s.computerSkill == 0) s.computerSkill = 1;
        if (s.turnStep == 0) s.turnStep = 1;
        if (s.reserveRate == 0) s.reserveRate = 1;

        if (lastKey == keyEscape || lastKey == '0') break;
    }
    // Hides the key that left the editor, since runProgram tests lastKey next and would end the
    // program on Escape.
    lastKey = ' ';
}
