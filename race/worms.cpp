#include "race/worms.h"

#include "state/settings.h"

Worm worms[wormCount + 1];
RaceResult raceResult;
RaceProgress raceProgress;

uint8_t wormColourOf(WormIndex i) { return gameSettings.wormColour[i]; }
