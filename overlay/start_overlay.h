// The start pause's overlay: each worm's name beside its start pixel, a ring
// and an arrow of its heading (a player's as the turns queued for the race
// will leave it), the key table with the keys in force and the controllers
// driving the players, the score once there is one, and the countdown. The
// names are placed first, beside their worms; the table then goes where it
// covers no start pixel, no marker and no name: at the bottom, at the top,
// anywhere between, or split into its blocks. Pure
// apart from the stroked font: the layout is computed from the worm table,
// the settings, the key bindings, the score and raceOverlay.
#pragma once

#include <vector>

#include "overlay/overlay_paint.h"

// How far the key table keeps from a start pixel: the marker's arrow reaches 18 pixels.
constexpr int tableClearance = 21;

struct StartLayout {
    std::vector<std::vector<PlacedRuns>> blocks;  // the key table's blocks, each moved as one, placed
    std::vector<Box> blockBoxes;                  // what each block covers
    std::vector<Point> markers[wormCount];        // each worm's ring and arrow, pixel by pixel
    std::vector<PlacedRuns> names;                // the names shown, placed
    std::vector<WormIndex> named;                 // whose each of names is
    Box countdownPlace;                           // kept free all along for the countdown
};

// Called by drawRaceOverlay (and the tests): the layout for the start as it stands.
StartLayout layOutStart();
// Called by drawRaceOverlay: paints the layout and the countdown.
void paintStart(const StartLayout& layout);
