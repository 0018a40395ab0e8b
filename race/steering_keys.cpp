#include "race/race.h"
#include "platform/console.h"
#include "shell/settings.h"
void readSteeringKeys() {
    lastKey = ' ';
    if (keyWaiting()) lastKey = readKey();
}
