// The score of an evening: each worm's race wins over the run, and with
// --first-to N the match they make up. One small record with plain
// operations, so that another side (a network guest) can be given the same
// count as it stands.
#pragma once

#include <cstdint>

#include "race/worms.h"

struct RaceScores {
    uint16_t wins[wormCount + 1];  // race wins of worm i in this match (entry 0 unused)
    uint16_t target;               // wins that win the match (--first-to); 0: the count just runs
    uint8_t matchWinner;           // the worm that has just won the match, until the next race begins; 0 for none
};
extern RaceScores raceScores;

// Called by the game's backend as a race's end pause begins, with the race's
// winner (0: none): counts the win and sees whether it wins the match. A
// race ended by Escape is never counted.
void countRaceResult(RaceScores& scores, uint8_t winner);
// Called by the game's backend as a race begins: after a match was won, the
// count starts again.
void beginScoredRace(RaceScores& scores);
// Whether there is a score to show: some worm has won a race of this match.
bool hasScore(const RaceScores& scores);
