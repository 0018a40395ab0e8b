// What the race window shows over the graphics surface, never in it: during
// the start pause each worm's name beside its start pixel, an arrow of its
// heading, the keys, the score and a countdown of the last seconds; over a
// paused race how to go on; in the end pause the winner and the standings;
// over a watched race at double pace a mark. The window paints it into its
// own copy of the picture, so the surface, the race and the screenshots
// never see it. With --classic nothing is shown.
#pragma once

#include <cstdint>
#include <string>

enum class OverlayScene : uint8_t {
    none,    // the picture alone
    start,   // the start pause: names, headings, keys, score, countdown
    paused,  // a paused race
    end,     // the end pause: the winner, the standings, the keys that go on
    notice,  // a line over the picture: network play's waits and news
};

struct RaceOverlay {
    OverlayScene scene;     // what is shown
    int countdown;          // the start's whole seconds still to go while they are counted down; 0 shows none
    bool watching;          // a watched race (the replay viewer): no keys, no score
    bool doublePace;        // a watched race runs at double pace: the mark shows
    uint16_t aimed[3];      // players 1 and 2: the heading their queued turns will give (entry 0 unused)
    std::string pads[3];    // the controller driving player 1 or 2, "" for none (entry 0 unused)
    std::string note;       // the notice's line, or a line under the pause's title (code page 437); "" for none
    int you;                // the worm the player at this machine steers in a network race, marked at the start; 0 for none
    uint32_t version;       // grows with every change of what is shown
};
extern RaceOverlay raceOverlay;

// How many of the start pause's last seconds are counted down.
constexpr int countdownSeconds = 3;
// The second of the countdown `millisLeft` falls in (3, 2, 1), or 0 before and after it.
int countdownSecond(double millisLeft);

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
