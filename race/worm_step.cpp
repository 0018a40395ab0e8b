// The worm step: passes counted against the step threshold, one step along the
// direction vector, the collision test on the screen and the trail pixel; and
// the crash box in the status strip.
#include "platform/graphics.h"
#include "race/arena.h"
#include "race/race.h"
#include "state/settings.h"

namespace {

// The step itself, once the pass count has reached the threshold. Kept out of
// line: most passes only count, and that stays a few instructions.
[[gnu::noinline]] void makeStep(WormIndex i) {
    Worm& w = worms[i];
    w.tick = 0;

    w.posX = Real48(w.posX.ext() + w.dirX.ext());
    w.posY = Real48(w.posY.ext() + w.dirY.ext());
    if (w.shieldUsed >= gameSettings.shieldBudget) w.shieldOn = false;

    const int x = roundToPixel(w.posX.ext());
    const int y = roundToPixel(w.posY.ext());
    const uint16_t entered = getpixel(x, y);
    if (w.shieldOn && entered != colourBorder)
        w.shieldUsed = uint16_t(w.shieldUsed + 1);
    else if (entered != colourFree)
        markCrash(i);

    const uint16_t colour = w.shieldOn ? uint16_t(wormColourOf(i) - darkColourOffset) : uint16_t(wormColourOf(i));
    putpixel(x, y, uint8_t(colour));
    w.distance = w.distance + 1;
}

}  // namespace

void stepWorm(WormIndex i) {
    Worm& w = worms[i];
    w.tick = uint16_t(w.tick + 1);
    // The threshold is P / 2 as a real; P > 2 * tick says the same in whole numbers.
    const uint16_t p = uint16_t(gameSettings.baseSpeed * w.speedLevel);
    if (uint32_t(p) > 2u * uint32_t(w.tick)) return;
    makeStep(i);
}

void markCrash(WormIndex i) {
    setfillstyle(SOLID_FILL, colourCrashBox);
    bar(slotLeft(i), crashBoxTop, slotRight(i), crashBoxBottom);
    worms[i].crashed = true;
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    setcolor(colourBorder);
    outtextxy(crashTextX(i), crashTextY, "Crash!");
}
