// The direction vector: a heading in whole degrees mapped linearly onto the
// perimeter of the square with corners (±1, ±1), 1/45 of a unit per degree.
#include "race/race.h"

namespace {

// A component of the vector: a whole number of degrees times 1/45 or -1/45.
Real48 fortyFifths(int32_t degrees, Extended fraction) { return Real48(Extended(degrees) * fraction); }

}  // namespace

void updateDirection(WormIndex i) {
    Worm& w = worms[i];
    const Extended oneFortyFifth = Extended(1) / Extended(45);
    const Extended minusOneFortyFifth = -oneFortyFifth;
    const Real48 plusOne = Real48::fromInt(1);
    const Real48 minusOne = Real48::fromInt(-1);

    uint16_t h = w.heading;
    if (h > 32000) h = uint16_t(h + 360);
    if (h > 359) h = uint16_t(h - 360);
    w.heading = h;

    if (h <= 45) {
        w.dirX = fortyFifths(h, oneFortyFifth);
        w.dirY = minusOne;
    } else if (h <= 90) {
        w.dirX = plusOne;
        w.dirY = fortyFifths(90 - h, minusOneFortyFifth);
    } else if (h <= 135) {
        w.dirX = plusOne;
        w.dirY = fortyFifths(h - 90, oneFortyFifth);
    } else if (h <= 180) {
        w.dirX = fortyFifths(180 - h, oneFortyFifth);
        w.dirY = plusOne;
    } else if (h <= 225) {
        w.dirX = fortyFifths(h - 180, minusOneFortyFifth);
        w.dirY = plusOne;
    } else if (h <= 270) {
        w.dirX = minusOne;
        w.dirY = fortyFifths(270 - h, oneFortyFifth);
    } else if (h <= 315) {
        w.dirX = minusOne;
        w.dirY = fortyFifths(h - 270, minusOneFortyFifth);
    } else if (h <= 359) {
        w.dirX = fortyFifths(360 - h, minusOneFortyFifth);
        w.dirY = minusOne;
    }
    // A heading still out of range matches no row: the vector stays as it was.
}
