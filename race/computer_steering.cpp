// Steering of the two computer worms: a rare random wander, then a look-ahead
// along the present course that reads the screen and may turn away.
#include "platform/graphics.h"
#include "platform/random.h"
#include "race/race.h"
#include "state/settings.h"

namespace {

// Whether the pixel at position + direction × d is not black.
bool obstacleAt(const Worm& w, int32_t d) {
    const int px = roundToPixel(w.posX.ext() + w.dirX.ext() * Extended(d));
    const int py = roundToPixel(w.posY.ext() + w.dirY.ext() * Extended(d));
    return getpixel(px, py) != 0;
}

void wander(WormIndex i) {
    Worm& w = worms[i];
    const uint8_t step = gameSettings.turnStep;
    if (randomBelow(uint16_t(64 * step)) != 30) return;
    const uint16_t roll = randomBelow(100);
    if (roll >= 66)
        w.heading = uint16_t(w.heading + step);
    else if (roll >= 31)
        w.heading = uint16_t(w.heading - step);
    updateDirection(i);
    if (roll == 3 || roll == 4)
        w.speedLevel = uint16_t(w.speedLevel + 5);
    else if (roll == 1 || roll == 2)
        w.speedLevel = uint16_t(w.speedLevel - 5);
}

void lookAhead(WormIndex i) {
    Worm& w = worms[i];
    const uint8_t step = gameSettings.turnStep;
    const uint8_t skill = gameSettings.computerSkill;
    const Extended nearest = Extended(10) / Extended(int32_t(skill));
    for (int32_t d = 10;;) {
        if (obstacleAt(w, d)) {
            const uint16_t s = randomBelow(skill);
            const bool evades = !worms[2].crashed || (!worms[1].crashed && s != skill - 1);
            if (evades) {
                if (randomBelow(100) > 50)
                    w.heading = uint16_t(w.heading + step);
                else
                    w.heading = uint16_t(w.heading - step);
                updateDirection(i);
                if (obstacleAt(w, 1)) {
                    w.heading = uint16_t(w.heading + step);
                    updateDirection(i);
                }
                return;
            }
        }
        --d;
        if (Extended(d) <= nearest) return;
    }
}

}  // namespace

void steerComputers() {
    for (WormIndex i = 3; i <= 4; ++i) {
        wander(i);
        lookAhead(i);
    }
}
