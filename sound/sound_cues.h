// Which sounds a race gives, and when: a tick as each of the countdown's last
// three seconds begins and a higher one as the passes start, a crash for each
// worm that crashes (in its own pitch), a click as a shield goes on or off,
// and the winner's tune at the end (a longer one for the match's winner).
// Crashes and shields are read from the worm table after each pass, never
// touching the race. Pure: the game's backend feeds in the race as it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "race/worms.h"

enum class SoundCue : uint8_t {
    tick,       // one of the countdown's last three seconds
    go,         // the first pass
    crash,      // a worm crashed
    shieldOn,   // a player's shield went on
    shieldOff,  // and off
    raceWon,    // the race's winner
    matchWon,   // the match's winner
};

struct Sound {
    SoundCue cue;  // what sounds
    uint8_t worm;  // whose crash or shield (1 to 4); 0 for the others
};

// What a race has sounded so far.
struct RaceSounds {
    int countdown;                  // the countdown's second ticked last; 0 before the first
    bool crashed[wormCount + 1];    // each worm's crash, as last seen (entry 0 unused)
    bool shieldOn[wormCount + 1];   // each worm's shield, as last seen
};

// Called as a race's window opens: nothing has sounded yet.
void startRaceSounds(RaceSounds& sounds);
// Called during the start pause with the milliseconds it still lasts: the
// tick of a countdown second that has just begun.
void countdownSounds(RaceSounds& sounds, double millisLeft, std::vector<Sound>& out);
// Called as pass 1 begins: the start's sound.
void goSound(std::vector<Sound>& out);
// Called after each pass, with the worm table as the pass left it: a crash
// for each worm that has crashed since, a click for each shield switched.
void passSounds(RaceSounds& sounds, const Worm (&table)[wormCount + 1], std::vector<Sound>& out);
// Called as the end pause begins: the winner's tune, the match winner's if
// the race won the match; nothing without a winner.
void winnerSound(uint8_t winner, bool wonMatch, std::vector<Sound>& out);
