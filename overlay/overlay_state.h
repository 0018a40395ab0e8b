// What the race window's overlay shows now: the one record that the race
// overlay sets as the race goes from stage to stage, and the start and end
// overlays read as they paint.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    uint16_t aimed[5];      // a person's worm: the heading its queued turns will give (entry 0 unused)
    std::string pads[3];    // the controller driving player 1 or 2, "" for none (entry 0 unused)
    std::string note;       // the notice's line, or a line under the pause's title (code page 437); "" for none
    int you;                // the worm the player at this machine steers in a network race, marked at the start; 0 for none
    bool classic;           // --classic: nothing is shown at all
    bool guest;             // the window of a network race's guest: its end pause can only go on
    std::vector<std::pair<std::string, int>> today;  // the end pause's line of today's wins: each name (code page 437) and its wins, most first; empty: no line
    uint32_t version;       // grows with every change of what is shown
};
extern RaceOverlay raceOverlay;

// How many of the start pause's last seconds are counted down.
constexpr int countdownSeconds = 3;
// The second of the countdown `millisLeft` falls in (3, 2, 1), or 0 before and after it.
int countdownSecond(double millisLeft);

