// Speed levels and reserves: leaving level 10 spends the boost or the brake
// reserve while the other recovers; a spent reserve puts the level back to 10.
// The two reserve gauges in the worm's slot of the status strip follow the marks.
#include "platform/graphics.h"
#include "race/arena.h"
#include "race/race.h"
#include "state/settings.h"

namespace {

constexpr uint16_t neutralLevel = 10;

// Draws gauge column x in the worm's colour and blanks column x + outward.
void drawGaugeColumn(WormIndex i, int32_t x, int32_t outward) {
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

}  // namespace

void updateSpeed(WormIndex i) {
    Worm& w = worms[i];
    const Extended rate = Extended(int32_t(gameSettings.reserveRate));
    const Extended recovery = Extended(1) / rate / Extended(200);
    const Extended zero = Extended(0);

    if (w.speedLevel < neutralLevel) {
        w.brakeReserve = Real48(w.brakeReserve.ext() + recovery);
        const Extended spend = Extended(int32_t(uint16_t(neutralLevel - w.speedLevel))) / rate / Extended(400);
        w.boostReserve = Real48(w.boostReserve.ext() - spend);
        if (!(w.boostReserve.ext() > zero)) w.speedLevel = neutralLevel;
    }
    if (w.speedLevel > neutralLevel) {
        w.boostReserve = Real48(w.boostReserve.ext() + recovery);
        const Extended spend = Extended(int32_t(uint16_t(w.speedLevel - neutralLevel))) / rate / Extended(400);
        w.brakeReserve = Real48(w.brakeReserve.ext() - spend);
        if (!(w.brakeReserve.ext() > zero)) w.speedLevel = neutralLevel;
    }
    if (w.speedLevel == neutralLevel) {
        w.brakeReserve = Real48(w.brakeReserve.ext() + recovery);
        w.boostReserve = Real48(w.boostReserve.ext() + recovery);
    }

    const int32_t boostMark = updateGauge(i, w.boostReserve, w.lastBoostMark, +1);
    const int32_t brakeMark = updateGauge(i, w.brakeReserve, w.lastBrakeMark, -1);
    w.lastBoostMark = uint8_t(boostMark);
    w.lastBrakeMark = uint8_t(brakeMark);
}
