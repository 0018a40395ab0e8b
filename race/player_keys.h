// The keys the two players steer with, one row each: what readSteeringKeys
// matches, what a game controller types for its player and what the window
// shows as the players' keys.
#pragma once

#include <cstdint>

struct PlayerKeys {
    uint8_t left;    // turn left
    uint8_t right;   // turn right
    uint8_t faster;  // one speed level faster
    uint8_t slower;  // one speed level slower
    uint8_t shield;  // shield on / off
};

// By player, 1 and 2 (entry 0 unused, so that playerKeys[i] is worm i's).
constexpr PlayerKeys playerKeys[3] = {{}, {'a', 'd', 'w', 'y', 's'}, {'4', '6', '8', '2', '5'}};
