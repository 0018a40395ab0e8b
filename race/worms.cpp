/*
 * Holds the race's global state and answers a worm's colour and name from the settings and the
 * roster in force.
 */
#include "race/worms.h"

#include "race/roster.h"
#include "state/settings.h"

Worm worms[wormCount + 1];
RaceResult raceResult;
RaceProgress raceProgress;

uint8_t wormColourOf(WormIndex i) { return gameSettings.wormColour[i]; }

std::string wormName(WormIndex i) {
    const Seat& seat = roster.seat[i];
    if (seat.driver != Driver::computer) return gameSettings.playerName[seat.player];
    return "Computer " + std::to_string(seat.player);
}
