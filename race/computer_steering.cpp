// Steering of the two computer worms: a rare random wander, then a look-ahead
// along the present course that reads the screen and may turn away.
#include <bit>
#include <cstdint>

#include "platform/graphics.h"
#include "platform/random.h"
#include "race/race.h"
#include "race/roster.h"
#include "state/settings.h"

namespace {

// The pixels a course's probes look at, for distances 1 to 10: position +
// direction × d in extended precision, rounded ties to even. They are a pure
// function of the position and the direction, and a worm steps only once in a
// few passes and seldom turns: so each worm keeps its probe pixels from pass to
// pass and works them out again only when one of the four values has changed.
// The colours are read afresh every pass.
struct ProbePixels {
    bool known;                     // x and y belong to the course below
    Real48 posX, posY, dirX, dirY;  // the course they were worked out for
    int32_t x[11], y[11];           // the pixel probed at distance d
};
ProbePixels probePixels[wormCount + 1];

const ProbePixels& probePixelsOf(WormIndex i) {
    const Worm& w = worms[i];
    ProbePixels& p = probePixels[i];
    if (p.known && p.posX == w.posX && p.posY == w.posY && p.dirX == w.dirX && p.dirY == w.dirY) return p;
    for (int32_t d = 1; d <= 10; ++d) {
        p.x[d] = roundToPixel(w.posX.ext() + w.dirX.ext() * Extended(d));
        p.y[d] = roundToPixel(w.posY.ext() + w.dirY.ext() * Extended(d));
    }
    p.known = true;
    p.posX = w.posX;
    p.posY = w.posY;
    p.dirX = w.dirX;
    p.dirY = w.dirY;
    return p;
}

// Bit d set: the pixel worm i's probe at distance d looks at is not black, for
// d from `nearest` to `farthest` (1 to 10). Nothing draws while a worm looks
// ahead, so the probes are all read before their outcome is used.
uint32_t obstacleBits(WormIndex i, int32_t nearest, int32_t farthest) {
    const ProbePixels& p = probePixelsOf(i);
    uint32_t bits = 0;
    for (int32_t d = nearest; d <= farthest; ++d) bits |= uint32_t(getpixel(p.x[d], p.y[d]) != 0) << d;
    return bits;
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

// The nearest distance the look-ahead probes: distance 10, then each smaller d
// while d > 10 / skill (a real quotient). A pure function of the skill, so the
// quotient and its comparisons are worked out once for each skill in use.
struct NearestProbeCache {
    bool valid;       // `nearest` belongs to `skill`
    uint8_t skill;    // the computer skill it was worked out for
    int32_t nearest;  // the smallest distance probed, 1 to 10
};
NearestProbeCache nearestProbeCache;

int32_t nearestProbe(uint8_t skill) {
    if (!nearestProbeCache.valid || nearestProbeCache.skill != skill) {
        const Extended limit = Extended(10) / Extended(int32_t(skill));
        int32_t d = 10;
        while (Extended(d - 1) > limit) --d;  // ends by d = 1: the limit is above 0
        nearestProbeCache = {true, skill, d};
    }
    return nearestProbeCache.nearest;
}

void lookAhead(WormIndex i) {
    Worm& w = worms[i];
    const uint8_t step = gameSettings.turnStep;
    const uint8_t skill = gameSettings.computerSkill;
    const int32_t nearest = nearestProbe(skill);
    // The obstacles found, farthest first: the highest bit left is the next one.
    for (uint32_t obstacles = obstacleBits(i, nearest, 10); obstacles != 0;) {
        obstacles &= ~(uint32_t(1) << (31 - std::countl_zero(obstacles)));
        const uint16_t s = randomBelow(skill);
        const bool evades = !worms[2].crashed || (!worms[1].crashed && s != skill - 1);
        if (evades) {
            if (randomBelow(100) > 50)
                w.heading = uint16_t(w.heading + step);
            else
                w.heading = uint16_t(w.heading - step);
            updateDirection(i);
            if (obstacleBits(i, 1, 1) != 0) {
                w.heading = uint16_t(w.heading + step);
                updateDirection(i);
            }
            return;
        }
    }
}

}  // namespace

void steerComputers() {
    for (WormIndex i = 1; i <= wormCount; ++i) {
        if (drivenByPerson(i)) continue;
        wander(i);
        lookAhead(i);
    }
}
