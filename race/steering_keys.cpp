// The persons' steering of their worms: at most one waiting key per pass.
#include "platform/console.h"
#include "race/player_keys.h"
#include "race/race.h"
#include "race/roster.h"
#include "state/settings.h"

namespace {

void steerPlayer(Worm& w, const PlayerKeys& keys) {
    const uint8_t step = gameSettings.turnStep;
    if (lastKey == keys.left) w.heading = uint16_t(w.heading - step);
    if (lastKey == keys.right) w.heading = uint16_t(w.heading + step);
    if (lastKey == keys.faster && w.speedLevel > 2) w.speedLevel = uint16_t(w.speedLevel - 2);
    if (lastKey == keys.slower && w.speedLevel < 19) w.speedLevel = uint16_t(w.speedLevel + 2);
    // Shield on blanks the key, so the shield-off test below no longer sees it.
    if (lastKey == keys.shield && !w.shieldOn) {
        w.shieldOn = true;
        lastKey = ' ';
    }
    if (lastKey == keys.shield && w.shieldOn) w.shieldOn = false;
}

}  // namespace

void readSteeringKeys() {
    lastKey = ' ';
    if (!keyWaiting()) return;
    lastKey = readKey();
    for (WormIndex i = 1; i <= wormCount; ++i)
        if (drivenByPerson(i)) steerPlayer(worms[i], playerKeys[roster.seat[i].player]);
    for (WormIndex i = 1; i <= wormCount; ++i) updateDirection(i);
}
