#include "race/worms.h"

#include "shell/settings.h"

Worm worms[wormCount + 1];
RaceResult raceResult;
RaceProgress raceProgress;

uint8_t wormColourOf(WormIndex i) { return gameSettings.wormColour[i]; }
