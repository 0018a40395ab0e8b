// The records the shell and the race share: the user's settings, set and
// edited by the shell and read by the race, and the key character both read
// keys into. They live apart from both folders so that neither includes the
// other in a loop: the shell calls the race, the race reads these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct GameSettings {
    uint8_t turnStep;        // degrees per turn, 1 to 255
    uint8_t baseSpeed;       // pace factor, 1 = fast; 0 allowed
    uint16_t reserveRate;    // reserve recovery and spend divisor, never 0
    uint8_t computerSkill;   // look-ahead reach and reliability, never 0
    uint16_t shieldBudget;   // shielded steps per race
    uint8_t wormColour[5];   // colour code of worm 1 to 4 (entry 0 unused)
    std::string playerName[3];  // names of players 1 and 2, code page 437 (entry 0 unused)
};
extern GameSettings gameSettings;

// The key the menu, the settings editor or the race steering read last.
extern uint8_t lastKey;

// The defaults at start-up.
void setDefaultSettings();

// The longest name the settings editor takes: one typed line.
constexpr size_t typedNameLimit = 126;
// Whether `name` (code page 437) is one the settings editor could have taken:
// at most typedNameLimit characters, none of them a control code or 127.
// Called for a name from elsewhere: the command line, a file, the network.
bool typableName(std::string_view name);
