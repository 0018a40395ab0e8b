#include "race/race.h"
void updateDirection(WormIndex) {}
