// What the race window shows over the graphics surface, never in it: during
// the start pause each worm's name beside its start pixel, an arrow of its
// heading, the keys, the score and a countdown of the last seconds; over a
// paused race how to go on; in the end pause the winner and the standings;
// over a watched race at double pace a mark. The window paints it into its
// own copy of the picture, so the surface, the race and the screenshots
// never see it. With --classic nothing is shown.
#pragma once

#include <string>

#include "overlay/overlay_state.h"

// Called by the game's backend as a race goes from stage to stage, and during
// the start pause with the milliseconds it still lasts: what to show from
// now on. In the start pause it looks at the keys queued for the race too.
void showRaceOverlay(OverlayScene scene, double millisLeft = 0);
// Called by the game's backend: whether the race is watched, and at double pace.
void setOverlayWatching(bool watching, bool doublePace);
// Called by the game's backend: the notice's line (or the paused race's second
// line, who paused) from now on, and which worm is marked as the player's own.
void raceOverlayNote(const std::string& note);
void raceOverlayYou(int worm);
// Called by the race window for every frame it draws, once the surface's
// colours are in `texels` (640 x 480 pixels, 0xAARRGGBB, `pitch` bytes a
// row): paints the overlay over them.
void drawRaceOverlay(uint8_t* texels, int pitch);
