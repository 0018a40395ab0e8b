// Steering of the two computer worms: a rare random wander, then a look-ahead
// along the present course that reads the screen and may turn away.
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/graphics.h"
#include "platform/random.h"
#include "race/race.h"
#include "shell/settings.h"

namespace {

// A probe looks at position + direction × d, computed in extended precision
// and rounded to a pixel, ties to even. In a race the position and the
// direction are whole multiples of 2^-43 (6-byte reals with 40 significant
// bits: positions from 2^-3 up, directions 0 or from 1/16 up), and the
// position lies below 1000: then every probe is a whole multiple of 2^-43
// below 2^10, which a double holds exactly in its 53 bits, just as extended
// precision does. So the probe can be computed in doubles, and rounded there
// too, without the trip from the x87 through memory for each of the up to
// twenty probes a pass. Other courses (a component below 1/16 but not 0, as
// within 2 degrees of an axis) take the extended arithmetic.
bool isWholeMultiple(double v, double unit) {
    const double units = v / unit;  // exact: a power of two
    return units == double(int64_t(units));
}

bool holdsInDoubles(const Worm& w) {
    const double x = w.posX.toDouble(), y = w.posY.toDouble(), dx = w.dirX.toDouble(), dy = w.dirY.toDouble();
    constexpr double unit = 0x1p-43;
    return std::fabs(x) < 1000 && std::fabs(y) < 1000 && std::fabs(dx) <= 1 && std::fabs(dy) <= 1 &&
           isWholeMultiple(x, unit) && isWholeMultiple(y, unit) && isWholeMultiple(dx, unit) &&
           isWholeMultiple(dy, unit);
}

// The nearest whole number to v, ties to even, for |v| below 2^31: adding
// 1.5 × 2^52 rounds v to a whole number in the processor's rounding (to
// nearest, ties to even, as the program leaves it) and leaves that number in
// the low bits of the sum.
int32_t nearestWhole(double v) { return int32_t(uint32_t(std::bit_cast<uint64_t>(v + 0x1.8p52))); }

// Bit d set: the pixel at position + direction × d is not black, for d from
// `nearest` to `farthest` (1 to 10). Nothing draws while a worm looks ahead,
// so the probes are all read before their outcome is used: a loop without a
// call or a branch on what it finds.
uint32_t obstacleBits(const Worm& w, int32_t nearest, int32_t farthest) {
    uint32_t bits = 0;
    if (holdsInDoubles(w)) {
        const double x = w.posX.toDouble(), y = w.posY.toDouble(), dx = w.dirX.toDouble(), dy = w.dirY.toDouble();
        for (int32_t d = nearest; d <= farthest; ++d)
            bits |= uint32_t(getpixel(nearestWhole(x + dx * d), nearestWhole(y + dy * d)) != 0) << d;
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
