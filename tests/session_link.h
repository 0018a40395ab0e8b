// Network play's sessions in one process, on the in-memory transport's
// simulated clock: a host's session on end 0, a guest's on end 1, each
// served every simulated millisecond as the game serves it in its waits, and
// a race on each side driven as the game's backend drives it (the start
// pause, the passes at the game's pace, stalls, keys typed at frame ends).
// The race itself is left out: each side's "surface" is a fingerprint of the
// keys its passes were given, so that a difference in them shows as the
// races going out of step. Shared by the session's tests and its fuzzing.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "net/memory_transport.h"
#include "net/session.h"

constexpr uint16_t sessionPort = 47360;
constexpr uint32_t sessionRacePasses = 9000;  // three seconds of passes

// A side's race as the game's backend runs it.
struct SessionRace {
    bool started;                                // its seed is drawn
    double passesFrom;                           // when its start pause ends
    uint32_t pass;                               // the next pass to run
    double nextPassAt;                           // when it is due
    bool stalled;                                // its pass's keys are not all here
    double lastStallSend;                        // when it sent its keys again while stalled
    bool ended;                                  // its passes are over
    uint32_t passes;                             // how many it runs
    uint64_t seed;                               // the seed it drew
    std::vector<std::vector<KeyStroke>> queued;  // the keys queued before each pass (index pass - 1)
    uint32_t print;                              // the fingerprint of everything queued so far
    std::vector<std::pair<uint32_t, uint8_t>> holds;  // the passes a pause held the race before, and whose
};

struct SessionSide {
    NetSession session;
    std::vector<NetEvent> events;   // everything it reported, in order
    SessionRace race;
    double typeChance;              // a key typed at each frame's end
    std::vector<uint8_t> keysToType;  // the codes it types from
    uint32_t printSkew;             // added to its fingerprints after pass printSkewFrom (0: none)
    uint32_t printSkewFrom;
    bool frozen;                    // its race stands still: it serves its session but runs no pass and sends no keys
};

inline SessionSide sessionSides[2];  // the host, the guest

inline uint32_t fnv(uint32_t hash, uint8_t byte) { return (hash ^ byte) * 16777619u; }

template <int Side>
uint32_t sideFingerprint() {
    const SessionSide& s = sessionSides[Side];
    return s.race.print + (s.printSkew != 0 && s.race.pass > s.printSkewFrom ? s.printSkew : 0);
}

// What the game hands its session, here with end `end`'s transport.
template <int Side>
NetSetup sessionSetup(int end, NetFont font = NetFont::builtin) {
    return {memoryTransport(end), font, 3000.0, 1000.0 / 60.0, 10000, sideFingerprint<Side>};
}

inline bool reported(const SessionSide& side, NetEventKind kind) {
    for (const NetEvent& e : side.events)
        if (e.kind == kind) return true;
    return false;
}

// Serves a session as the game does after a wait and keeps what it reports.
inline void serveSide(SessionSide& side) {
    netServe(side.session);
    for (NetEvent e{}; netTakeEvent(side.session, e);) side.events.push_back(e);
}

inline void beginSideRace(SessionSide& side, uint64_t clockSeed) {
    SessionRace& r = side.race;
    r = SessionRace{};
    r.passes = sessionRacePasses;
    r.print = 2166136261u;
    r.pass = 1;
    r.started = true;
    r.seed = netRaceSeed(side.session, clockSeed, NetScore{{0, 1, 2, 0, 0}, 3});
    const bool guest = netRole(side.session) == NetRole::guest;
    r.passesFrom = memoryNetNow() + (guest ? std::max(netStartPauseLeft(side.session), 0.0) : 10000.0);
    r.nextPassAt = r.passesFrom;
}

// One simulated millisecond of a side's race: its due passes, and at a
// frame's end a key perhaps typed and its keys sent.
inline void tickSideRace(SessionSide& side, std::mt19937& random) {
    SessionRace& r = side.race;
    NetSession& s = side.session;
    if (!r.started || r.ended || side.frozen) return;
    const double now = memoryNetNow();
    const bool frameEnd = int(now) % 17 == 0;
    const auto typeOne = [&] {
        if (side.keysToType.empty() || std::uniform_real_distribution<double>(0, 1)(random) >= side.typeChance) return;
        netTypeKey(s, plainKey(side.keysToType[random() % side.keysToType.size()]));
    };
    if (now < r.passesFrom) {
        if (frameEnd) typeOne();
        return;
    }
    while (netInLockstep(s) && r.pass <= r.passes && r.nextPassAt <= now) {
        if (!netPassReady(s, r.pass)) {
            r.stalled = true;
            if (now - r.lastStallSend >= 20) {
                netFrameEnds(s, true);
                r.lastStallSend = now;
            }
            return;
        }
        if (r.stalled) {
            // The pace goes on from now: a stall is not made up.
            r.stalled = false;
            r.nextPassAt = now;
        }
        std::vector<KeyStroke> keys;
        netPassKeys(s, r.pass, keys);
        if (netPassHeldBy(s) != 0) r.holds.emplace_back(r.pass, netPassHeldBy(s));
        for (const KeyStroke& key : keys) {
            r.print = fnv(fnv(r.print, uint8_t(key.extended)), key.code);
        }
        r.print = fnv(r.print, uint8_t(r.pass));
        r.queued.push_back(keys);
        ++r.pass;
        r.nextPassAt += 1.0 / 3.0;
    }
    if (!netInLockstep(s) || r.pass > r.passes) {
        NetRaceFigures figures{};
        netRaceEnds(s, r.pass - 1, r.print, figures);
        r.ended = true;
        return;
    }
    if (frameEnd) {
        typeOne();
        netFrameEnds(s, false);
    }
}

// Moves the clock on by `millis`, a millisecond at a time: the races run,
// both sessions are served, and the guest begins the host's race as it comes.
inline void runSides(double millis, std::mt19937& random) {
    for (double until = memoryNetNow() + millis; memoryNetNow() < until;) {
        memoryNetAdvance(1);
        for (SessionSide& side : sessionSides) {
            serveSide(side);
            tickSideRace(side, random);
        }
        SessionSide& guest = sessionSides[1];
        if (netPendingStart(guest.session) != nullptr && (!guest.race.started || guest.race.ended))
            beginSideRace(guest, 0);
    }
}
