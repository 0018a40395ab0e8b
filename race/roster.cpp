/*
 * Looks up the worm a person's key set steers in the global roster, and checks or compares rosters
 * passed in, counting keyboard and network drivers alike as persons.
 */
#include "race/roster.h"

Roster roster = defaultRoster;

WormIndex wormOfPlayer(uint8_t player) {
    for (WormIndex i = 1; i <= wormCount; ++i)
        if (drivenByPerson(i) && roster.seat[i].player == player) return i;
    return 0;
}

bool rosterPlayable(const Roster& r) {
    bool seated[3] = {};
    for (WormIndex i = 1; i <= wormCount; ++i) {
        const Seat& seat = r.seat[i];
        // This range check must come first, since player indexes seated, which has entries 0 to 2.
        if (seat.player < 1 || seat.player > 2) return false;
        if (seat.driver == Driver::computer) continue;
        if (seated[seat.player]) return false;
        seated[seat.player] = true;
    }
    return true;
}

bool sameRace(const Roster& a, const Roster& b) {
    for (WormIndex i = 1; i <= wormCount; ++i) {
        const bool personA = a.seat[i].driver != Driver::computer;
        const bool personB = b.seat[i].driver != Driver::computer;
        if (personA != personB || a.seat[i].player != b.seat[i].player) return false;
    }
    return true;
}
