// Steering of the two computer worms: a rare random wander, then a look-ahead
// along the present course that reads the screen and may turn away.
#include <cmath>
#include <cstdint>

#include "platform/graphics.h"
#include "platform/random.h"
#include "race/race.h"
#include "shell/settings.h"

namespace {

// A probe looks at position + direction × d, computed in extended precision
// and rounded to a pixel, ties to even. Where the position and the direction
// are whole numbers of units of 2^-48 (as they are in a race: positions below
// 2^14 and directions within ±1, each a 6-byte real whose lowest bit is far
// above 2^-48), the sum is a whole number of units below 2^63: so it is exact
// both in extended precision (64-bit significand) and in 64-bit integers, and
// rounding that integer gives the very same pixel. The integers save the
// look-ahead's up to twenty probes a pass the trip from the x87 through memory.
constexpr int unitBits = 48;  // 2^48 units a pixel

// `v` in units of 2^-48, if it is a whole number of them below `limit` in magnitude.
bool toUnits(Real48 v, double limit, int64_t& units) {
    const double x = v.toDouble();
    if (!(std::fabs(x) < limit)) return false;
    const double scaled = x * 0x1p48;  // exact: a power of two
    units = int64_t(scaled);
    return double(units) == scaled;
}

// A whole number of units rounded to the nearest whole number, ties to even.
int32_t pixelOfUnits(int64_t units) {
    constexpr int64_t half = int64_t(1) << (unitBits - 1);
    const int64_t odd = (units >> unitBits) & 1;  // of the whole part, rounded down
    return int32_t((units + half - 1 + odd) >> unitBits);
}

// The worm's position and direction in units of 2^-48, if they all are whole numbers of them.
bool courseInUnits(const Worm& w, int64_t& x, int64_t& y, int64_t& dx, int64_t& dy) {
    return toUnits(w.posX, 0x1p14, x) && toUnits(w.posY, 0x1p14, y) && toUnits(w.dirX, 2, dx) &&
           toUnits(w.dirY, 2, dy);
}

// Bit d set: the pixel at position + direction × d is not black, for d from
// `nearest` to `farthest` (1 to 10). Nothing draws while a worm looks ahead,
// so the probes are all read before their outcome is used: a loop without a
// call or a branch on what it finds.
uint32_t obstacleBits(const Worm& w, int32_t nearest, int32_t farthest) {
    uint32_t bits = 0;
    int64_t x, y, dx, dy;
    if (courseInUnits(w, x, y, dx, dy)) {
        for (int32_t d = nearest; d <= farthest; ++d)
            bits |= uint32_t(getpixel(pixelOfUnits(x + dx * d), pixelOfUnits(y + dy * d)) != 0) << d;
        return bits;
    }
    for (int32_t d = nearest; d <= farthest; ++d) {
        const int px = roundToPixel(w.posX.ext() + w.dirX.ext() * Extended(d));
        const int py = roundToPixel(w.posY.ext() + w.dirY.ext() * Extended(d));
        bits |= uint32_t(getpixel(px, py) != 0) << d;
    }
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
    const uint32_t obstacles = obstacleBits(w, nearest, 10);
    for (int32_t d = 10; d >= nearest; --d) {
        if ((obstacles >> d) & 1) {
            const uint16_t s = randomBelow(skill);
            const bool evades = !worms[2].crashed || (!worms[1].crashed && s != skill - 1);
            if (evades) {
                if (randomBelow(100) > 50)
                    w.heading = uint16_t(w.heading + step);
                else
                    w.heading = uint16_t(w.heading - step);
                updateDirection(i);
                if (obstacleBits(w, 1, 1) != 0) {
                    w.heading = uint16_t(w.heading + step);
                    updateDirection(i);
                }
                return;
            }
        }
    }
}

}  // namespace

void steerComputers() {
    for (WormIndex i = 3; i <= 4; ++i) {
        wander(i);
        lookAhead(i);
    }
}
