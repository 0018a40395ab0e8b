#include "race/race.h"
void steerComputers() {}
