// Who drives each worm: a person at this keyboard, a person at another
// machine of a network race, or the computer. One row a worm, read by the
// steering, the names, the overlays and their key table, the controllers,
// the replays and the network session; a person's row also says which of the
// players' key sets and names is theirs. The race itself tells no person from
// another: both type into the one key queue.
#pragma once

#include <cstdint>

#include "race/worms.h"

enum class Driver : uint8_t {
    keyboard,  // a person at this machine's keyboard or controller
    network,   // a person at the other machine of a network race
    computer,  // the computer's steering
};

struct Seat {
    Driver driver;   // who steers the worm
    uint8_t player;  // a person's key set and name (playerKeys[player], playerName[player]); the computer's number (Computer N)
};

struct Roster {
    Seat seat[wormCount + 1];  // worm i's seat (entry 0 unused)
};
// The roster in force. Set up once by a backend (the network session gives
// the remote player's row to the network); the race reads it every pass.
extern Roster roster;

// The game as it has always been: players 1 and 2 at the keyboard, worms 1
// and 2; computers 1 and 2, worms 3 and 4.
constexpr Roster defaultRoster{{{Driver::keyboard, 0},
                                {Driver::keyboard, 1},
                                {Driver::keyboard, 2},
                                {Driver::computer, 1},
                                {Driver::computer, 2}}};

inline bool drivenByPerson(WormIndex i) { return roster.seat[i].driver != Driver::computer; }
inline bool drivenHere(WormIndex i) { return roster.seat[i].driver == Driver::keyboard; }
// The worm a person's key set steers, 0 for none.
WormIndex wormOfPlayer(uint8_t player);
// Whether a roster is one this game can race: each person's key set (1 or 2)
// seated once, each computer numbered 1 or 2. The readers of replays and of
// the network's start refuse any other.
bool rosterPlayable(const Roster& roster);
// Whether two rosters seat persons and computers alike (who is where does
// not matter to the race: a person at the keyboard and one over the network
// are the same to it).
bool sameRace(const Roster& a, const Roster& b);
