#include "race/race.h"
void stepWorm(WormIndex) {}
void markCrash(WormIndex) {}
