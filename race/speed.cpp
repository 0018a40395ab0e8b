// Speed levels and reserves: leaving level 10 spends the boost or the brake
// reserve while the other recovers; a spent reserve puts the level back to 10.
// The two reserve gauges in the worm's slot of the status strip follow the marks.
#include "platform/graphics.h"
#include "race/arena.h"
#include "race/race.h"
#include "state/settings.h"

namespace {

constexpr uint16_t neutralLevel = 10;

// The recovery of one pass, (1 / R) / 200: a pure function of R, so it is
// divided out once and reused for as long as R stays the same.
struct RecoveryCache {
    bool valid;       // `value` belongs to `rate`
    uint16_t rate;    // the reserve rate R it was computed for
    Extended value;   // (1 / R) / 200
};
RecoveryCache recoveryCache;

Extended recoveryPerPass(uint16_t rate) {
    if (!recoveryCache.valid || recoveryCache.rate != rate) {
        recoveryCache.value = Extended(1) / Extended(int32_t(rate)) / Extended(200);
        recoveryCache.rate = rate;
        recoveryCache.valid = true;
    }
    return recoveryCache.value;
}

// The spend of one pass, (levels / R) / 400 for a level `levels` away from 10,
// likewise kept per worm and side for the last level and rate it was asked for.
struct SpendCache {
    bool valid;       // `value` belongs to `levels` and `rate`
    uint16_t levels;  // distance of the level from 10
    uint16_t rate;    // the reserve rate R
    Extended value;   // (levels / R) / 400
};
SpendCache boostSpendCache[wormCount + 1];
SpendCache brakeSpendCache[wormCount + 1];

Extended spendPerPass(SpendCache& cache, uint16_t levels, uint16_t rate) {
    if (!cache.valid || cache.levels != levels || cache.rate != rate) {
        cache.value = Extended(int32_t(levels)) / Extended(int32_t(rate)) / Extended(400);
        cache.levels = levels;
        cache.rate = rate;
        cache.valid = true;
    }
    return cache.value;
}

// Draws gauge column x in the worm's colour and blanks column x + outward.
// Kept out of line: most calls draw nothing, and the check before it stays small.
[[gnu::noinline]] void drawGaugeColumn(WormIndex i, int32_t x, int32_t outward) {
    setcolor(wormColourOf(i));
    line(x, gaugeTop, x, gaugeBottom);
    setcolor(colourFree);
    line(x + outward, gaugeTop, x + outward, gaugeBottom);
}

// Clamps a reserve above 50 (drawing nothing), else redraws its gauge when its
// mark moved; gives the mark to store. `side` is +1 for the boost gauge (growing
// right), -1 for the brake gauge.
int32_t updateGauge(WormIndex i, Real48& reserve, uint8_t lastMark, int32_t side) {
    const Extended full = Extended(50);
    if (reserve.ext() > full) {
        reserve = Real48(full);
        return 50;
    }
    const int32_t mark = truncateToInt(reserve.ext());
    if (mark != int32_t(lastMark)) {
        const int32_t x0 = gaugeCentre(i);
        const uint16_t x = uint16_t(x0 + side * mark);
        drawGaugeColumn(i, x, side);
    }
    return mark;
}

// Away from level 10: below it the boost reserve is spent while the brake
// reserve recovers, above it the other way round, and a spent reserve puts the
// level back to 10. Out of line: most passes run at level 10.
[[gnu::noinline]] void spendReserve(WormIndex i, uint16_t rate) {
    Worm& w = worms[i];
    const Extended recovery = recoveryPerPass(rate);
    const Extended zero = Extended(0);

    if (w.speedLevel < neutralLevel) {
        w.brakeReserve = Real48(w.brakeReserve.ext() + recovery);
        const Extended spend = spendPerPass(boostSpendCache[i], uint16_t(neutralLevel - w.speedLevel), rate);
        w.boostReserve = Real48(w.boostReserve.ext() - spend);
        if (!(w.boostReserve.ext() > zero)) w.speedLevel = neutralLevel;
    }
    if (w.speedLevel > neutralLevel) {
        w.boostReserve = Real48(w.boostReserve.ext() + recovery);
        const Extended spend = spendPerPass(brakeSpendCache[i], uint16_t(w.speedLevel - neutralLevel), rate);
        w.brakeReserve = Real48(w.brakeReserve.ext() - spend);
        if (!(w.brakeReserve.ext() > zero)) w.speedLevel = neutralLevel;
    }
}

}  // namespace

void updateSpeed(WormIndex i) {
    Worm& w = worms[i];
    const uint16_t rate = gameSettings.reserveRate;
    if (w.speedLevel != neutralLevel) spendReserve(i, rate);
    // Also a level that was just put back to 10.
    if (w.speedLevel == neutralLevel) {
        const Extended recovery = recoveryPerPass(rate);
        w.brakeReserve = Real48(w.brakeReserve.ext() + recovery);
        w.boostReserve = Real48(w.boostReserve.ext() + recovery);
    }

    const int32_t boostMark = updateGauge(i, w.boostReserve, w.lastBoostMark, +1);
    const int32_t brakeMark = updateGauge(i, w.brakeReserve, w.lastBrakeMark, -1);
    w.lastBoostMark = uint8_t(boostMark);
    w.lastBrakeMark = uint8_t(brakeMark);
}
