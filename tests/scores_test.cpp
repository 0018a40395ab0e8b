// The score of an evening: wins counted by worm, races without a winner
// counted for nobody, a match won at its target and the count starting again
// with the next race.
#include "scores/scores.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test plays races into one RaceScores, as a rule with beginScoredRace before
// countRaceResult, and checks the state that is left. The checks compare text: the wins of worms 1
// to wormCount with a space between, then " match N" while matchWinner is not 0. A tie, a reset
// and a won match thus all show in one string.
std::string standings(const RaceScores& scores) {
    std::string out;
    for (WormIndex i = 1; i <= wormCount; ++i) out += std::to_string(scores.wins[i]) + (i < wormCount ? " " : "");
    return out + (scores.matchWinner != 0 ? " match " + std::to_string(scores.matchWinner) : "");
}

TEST(Scores, CountsEachWormsWins) {
    RaceScores scores{};
    EXPECT_FALSE(hasScore(scores));
    for (const uint8_t winner : std::vector<uint8_t>{1, 3, 3, 0, 2, 3, 4}) {
        beginScoredRace(scores);
        countRaceResult(scores, winner);
    }
    EXPECT_EQ(standings(scores), "1 1 3 1");
    EXPECT_TRUE(hasScore(scores));
}

TEST(Scores, NoWinnerCountsForNobody) {
    RaceScores scores{};
    countRaceResult(scores, 0);
    // 5 lies one past the last worm and must leave no score, just as 0 does.
    countRaceResult(scores, 5);
    EXPECT_FALSE(hasScore(scores));
}

TEST(Scores, TheFirstToTheTargetWinsTheMatchAndTheCountStartsAgain) {
    RaceScores scores{};
    scores.target = 2;
    struct Race {
        uint8_t winner;
        const char* after;
    };
    for (const Race race : {Race{2, "0 1 0 0"}, Race{1, "1 1 0 0"}, Race{0, "1 1 0 0"}, Race{2, "1 2 0 0 match 2"},
                            Race{4, "0 0 0 1"}, Race{4, "0 0 0 2 match 4"}, Race{3, "0 0 1 0"}}) {
        beginScoredRace(scores);
        countRaceResult(scores, race.winner);
        EXPECT_EQ(standings(scores), race.after);
    }
    EXPECT_EQ(scores.target, 2) << "the target stays for the next match";
}

TEST(Scores, WithoutATargetTheCountJustRuns) {
    RaceScores scores{};
    // 1000 wins do not fit a byte, so the count needs a wider type.
    for (int race = 0; race < 1000; ++race) {
        beginScoredRace(scores);
        countRaceResult(scores, 1);
    }
    EXPECT_EQ(standings(scores), "1000 0 0 0");
}

}  // namespace
