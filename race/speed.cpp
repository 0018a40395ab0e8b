#include "race/race.h"
void updateSpeed(WormIndex) {}
