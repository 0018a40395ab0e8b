#include "race/race.h"
#include "shell/settings.h"
void setupRace() {}
void runRace() { lastKey = ' '; }
