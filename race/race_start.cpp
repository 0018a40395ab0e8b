/*
 * Copies the global settings, gauge marks and roster into a RaceStart and puts them back in force
 * before a race is run again.
 */
#include "race/race_start.h"

#include "platform/graphics.h"

RaceStart captureRaceStart(uint64_t seed) {
    RaceStart start{};
    start.settings = gameSettings;
    for (WormIndex i = 1; i <= wormCount; ++i) {
        start.lastBoostMark[i] = worms[i].lastBoostMark;
        start.lastBrakeMark[i] = worms[i].lastBrakeMark;
    }
    start.seed = seed;
    start.roster = roster;
    return start;
}

void applyRaceStart(const RaceStart& start) {
    gameSettings = start.settings;
    drawTriplexInBuiltinFont(start.builtinFont);
    for (WormIndex i = 1; i <= wormCount; ++i) {
        worms[i].lastBoostMark = start.lastBoostMark[i];
        worms[i].lastBrakeMark = start.lastBrakeMark[i];
        Seat seat = start.roster.seat[i];
        // When the start and the present roster both have a person here, the present driver stays;
        // the rest of the seat comes from the start.
        if (seat.driver != Driver::computer && drivenByPerson(i)) seat.driver = roster.seat[i].driver;
        roster.seat[i] = seat;
    }
}
