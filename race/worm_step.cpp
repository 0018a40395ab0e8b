// The worm step: passes counted against the step threshold, one step along the
// direction vector, the collision test on the screen and the trail pixel; and
// the crash box in the status strip.
#include "platform/graphics.h"
#include "race/race.h"
#include "shell/settings.h"

namespace {

constexpr uint16_t colourFree = 0;
constexpr uint16_t colourBorder = 15;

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

    const uint16_t colour = w.shieldOn ? uint16_t(wormColourOf(i) - 8) : uint16_t(wormColourOf(i));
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
    setfillstyle(SOLID_FILL, 4);
    bar((i - 1) * 150 + 20, 0, i * 150 + 10, 18);
    worms[i].crashed = true;
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    setcolor(colourBorder);
    outtextxy((i - 1) * 150 + 57, -4, "Crash!");
}
