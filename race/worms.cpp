/*
 * Holds the state the race steps share; colours and the two players' names come from gameSettings.
 */
#include "race/worms.h"

#include "state/settings.h"

Worm worms[wormCount + 1];
RaceResult raceResult;
RaceProgress raceProgress;

uint8_t wormColourOf(WormIndex i) { return gameSettings.wormColour[i]; }

std::string wormName(WormIndex i) {
    if (i <= 2) return gameSettings.playerName[i];
    return i == 3 ? "Computer 1" : "Computer 2";
}
