// One race, from opening the graphics screen to closing it: the arena, the
// start of the worms, the race passes, the winner and its announcement.
#include <string_view>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "race/arena.h"
#include "race/race.h"
#include "race/race_start.h"
#include "race/roster.h"
#include "state/settings.h"

namespace {

bool allCrashed() {
    for (WormIndex i = 1; i <= wormCount; ++i)
        if (!worms[i].crashed) return false;
    return true;
}

}  // namespace

bool runRacePass() {
    ++raceProgress.passes;
    paceRacePass(raceProgress.passes);
    readSteeringKeys();
    // Crashed computer worms are steered too and go on drawing random numbers; skipping them would
    // change the numbers the other worms get from the same seed.
    steerComputers();
    for (WormIndex i = 1; i <= wormCount; ++i) {
        if (worms[i].crashed) continue;
        updateSpeed(i);
        stepWorm(i);
    }
    // Looked at after the worms have moved, so the pass is completed. Escape also wins over a last
    // crash in the same pass: no winner is announced then.
    if (lastKey == keyEscape) {
        raceProgress.endedByEscape = true;
        return false;
    }
    // The race runs until the last worm has crashed, not until one is left, because the distance
    // decides.
    return !allCrashed();
}

namespace {

// Relies on setupRace having zeroed the result. The comparison is strict, so the lower number wins
// a tie: distances 120, 300, 300, 90 give worm 2. If no distance is above 0, the winner stays 0.
void findWinner() {
    for (WormIndex i = 1; i <= wormCount; ++i) {
        if (worms[i].distance > raceResult.bestDistance) {
            raceResult.winner = uint8_t(i);
            raceResult.bestDistance = worms[i].distance;
        }
    }
}

void announceWinner() {
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    const WormIndex winner = raceResult.winner;
    if (winner == 0) return;
    setcolor(wormColourOf(winner));
    // The players' names start further right than the computers'.
    outtextxy(drivenByPerson(winner) ? 250 : 230, 200, wormName(winner));
}

}  // namespace

void setupRace() {
    setcolor(colourBorder);
    line(arenaLeft, arenaTop, arenaRight, arenaTop);
    line(arenaLeft, arenaTop + 1, arenaLeft, arenaBottom);
    line(arenaLeft + 1, arenaBottom, arenaRight, arenaBottom);
    line(arenaRight, arenaTop + 1, arenaRight, arenaBottom);
    // Must come before the draws below. Their order, x, y, then heading for each worm, decides
    // which start a seed gives.
    seedRandom();
    raceResult.winner = 0;
    raceResult.bestDistance = 0;
    raceProgress.passes = 0;
    raceProgress.endedByEscape = false;
    const uint8_t step = gameSettings.turnStep;
    for (WormIndex i = 1; i <= wormCount; ++i) {
        // The last boost and brake marks are not reset here; they carry over from the race before,
        // which is why RaceStart keeps them.
        Worm& w = worms[i];
        w.crashed = false;
        w.shieldOn = false;
        w.shieldUsed = 0;
        w.tick = 0;
        w.distance = 0;
        w.speedLevel = 10;
        w.boostReserve = Real48::fromInt(0);
        w.brakeReserve = Real48::fromInt(0);
        putpixel(gaugeCentre(i), centreMarkTop, colourWhite);
        putpixel(gaugeCentre(i), centreMarkBottom, colourWhite);
        w.posX = Real48::fromInt(startLeft + randomBelow(startWidth));
        w.posY = Real48::fromInt(startTop + randomBelow(startHeight));
        putpixel(roundToPixel(w.posX.ext()), roundToPixel(w.posY.ext()), wormColourOf(i));
        // The heading is a multiple of the turn step, which must not be 0: a step of 7 gives 360 /
        // 7 = 51 choices, 0 to 350.
        w.heading = uint16_t(randomBelow(uint16_t(360 / step)) * step);
        updateDirection(i);
    }
    waitMillis(startPauseMillis);
}

void runRace() {
    int driver = DETECT;
    int mode = 0;
    initgraph(driver, mode, "");
    setgraphmode(mode);
    setupRace();
    while (runRacePass()) {
    }
    if (!raceProgress.endedByEscape) {
        findWinner();
        announceWinner();
        waitMillis(20000);
    }
    // An Escape left here could end the next race at its first pass.
    lastKey = ' ';
    closegraph();
    // Keys typed while the winner was shown (or after the Escape) belong to
    // the race: the menu waits for a fresh key.
    dropWaitingKeys();
}
