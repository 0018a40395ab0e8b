// Where the race draws: the arena inside its white border, and the status
// strip above it with one slot per worm (gauges, centre marks, crash box).
#pragma once

#include "platform/colours.h"
#include "race/worms.h"

// What a pixel's colour means to collision and look-ahead.
constexpr uint8_t colourFree = colourBlack;     // free ground
constexpr uint8_t colourBorder = colourWhite;   // the arena border
constexpr uint8_t colourCrashBox = colourRed;   // a crashed worm's slot

// The border: the top line is row arenaTop, the others run along the screen's edges.
constexpr int arenaTop = 20;
constexpr int arenaLeft = 0;
constexpr int arenaRight = 639;
constexpr int arenaBottom = 479;

// Start pixels: x from startLeft, y from startTop, within startWidth and startHeight.
constexpr int startLeft = 20;
constexpr int startWidth = 600;
constexpr int startTop = 40;
constexpr int startHeight = 420;

// Worm i's slot in the status strip, 150 pixels apart from left to right.
constexpr int slotSpacing = 150;
constexpr int slotLeft(WormIndex i) { return (i - 1) * slotSpacing + 20; }
constexpr int slotRight(WormIndex i) { return (i - 1) * slotSpacing + 160; }
// The gauges grow from this column: boost to the right, brake to the left.
constexpr int gaugeCentre(WormIndex i) { return (i - 1) * slotSpacing + 70; }
constexpr int gaugeTop = 10;         // gauge columns span rows gaugeTop to gaugeBottom
constexpr int gaugeBottom = 15;
constexpr int centreMarkTop = 16;    // the two white pixels below a gauge's centre
constexpr int centreMarkBottom = 17;
constexpr int crashBoxTop = 0;       // the red box over a crashed worm's slot
constexpr int crashBoxBottom = 18;
constexpr int crashTextX(WormIndex i) { return slotLeft(i) + 37; }  // "Crash!" in the box
constexpr int crashTextY = -4;
