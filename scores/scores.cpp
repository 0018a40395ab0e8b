/*
 * A win that reaches the target sets matchWinner but leaves the counts standing, so both can still
 * be read until beginScoredRace clears them.
 */
#include "scores/scores.h"

RaceScores raceScores{};

void countRaceResult(RaceScores& scores, uint8_t winner) {
    if (winner < 1 || winner > wormCount) return;
    // A full count stays at 65535 instead of wrapping to 0.
    if (scores.wins[winner] < UINT16_MAX) ++scores.wins[winner];
    if (scores.target > 0 && scores.wins[winner] >= scores.target) scores.matchWinner = winner;
}

void beginScoredRace(RaceScores& scores) {
    if (scores.matchWinner == 0) return;
    for (uint16_t& wins : scores.wins) wins = 0;
    scores.matchWinner = 0;
}

bool hasScore(const RaceScores& scores) {
    for (WormIndex i = 1; i <= wormCount; ++i)
        if (scores.wins[i] > 0) return true;
    return false;
}
