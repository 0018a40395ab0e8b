// Two lockstep cores, a host and a guest, racing on a simulated clock over a
// simulated link with delay, jitter, loss, duplicates and a partition; shared
// by the lockstep tests and the network benchmark. Each side runs its passes
// at the game's pace (3 a millisecond) from the end of its start pause, stalls
// when a pass's keys are not all there (and goes on from then, never making up
// the stall), types random keys at frame ends and sends its key message at
// each frame's end and evenly between (lockstepMessagesPerFrame), and every
// few milliseconds while it stalls. Every datagram goes through the message bytes, as on the wire.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "net/lockstep.h"
#include "net/net_messages.h"

struct LinkConditions {
    double delayMillis;     // one way, each direction
    double jitterMillis;    // uniform, plus or minus
    double lossPercent;     // each datagram
    double duplicatePercent;  // a datagram arrives twice
    double partitionFrom;   // no datagram gets through from this time (ms) ...
    double partitionTo;     // ... until this one
    bool sequenced;         // older datagrams arriving after newer ones are dropped, as on ENet's unreliable channel
};

struct LockstepSide {
    Lockstep lockstep;
    uint32_t pass = 1;                           // the next pass to run
    double startAt = 0;                          // when its start pause ends
    double nextPassAt = 0;                       // when the next pass is due
    double stalledSince = -1;                    // -1 while not stalled
    double stalledMillis = 0;                    // stalls in all
    double lastSentAt = -1e9;                    // the last key message
    std::vector<std::vector<KeyStroke>> queued;  // the keys queued before each pass (index pass - 1)
    std::vector<NetKey> typed;                   // every key this side typed, with the pass it was stamped for
    size_t bytesSent = 0;                        // datagram bytes sent
    uint32_t newestSeen = 0;                     // sequence number of the newest datagram received
    std::string broken;                          // why the other side broke the protocol, if it did
};

struct Datagram {
    double arriveAt;
    uint32_t sequence;
    std::string bytes;
};

struct LockstepRace {
    LinkConditions link;
    LockstepSide side[2];                 // 0 the host, 1 the guest
    std::vector<Datagram> inFlight[2];    // towards side 0, towards side 1
    uint32_t sequence[2] = {0, 0};        // last sequence number sent by each side
    std::mt19937 random;
    double now = 0;
    double typeChance;                    // a key typed at a frame's end
    bool escapeFirst = false;             // the guest ends the start pause by Escape
    uint32_t divergeAfter = 0;            // from this pass on the guest's fingerprints differ (0: never)
    uint32_t fingerprint(int which, uint32_t pass) const {
        return pass * 2654435761u + (which == 1 && divergeAfter != 0 && pass >= divergeAfter ? 1 : 0);
    }
};

inline double uniform(std::mt19937& random) { return std::uniform_real_distribution<double>(0, 1)(random); }

inline void sendDatagram(LockstepRace& race, int from, std::string bytes) {
    LockstepSide& s = race.side[from];
    s.bytesSent += bytes.size() + 28;  // with the IP and UDP headers
    const uint32_t sequence = ++race.sequence[from];
    const bool cut = race.now >= race.link.partitionFrom && race.now < race.link.partitionTo;
    if (cut || uniform(race.random) * 100 < race.link.lossPercent) return;
    const int copies = uniform(race.random) * 100 < race.link.duplicatePercent ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
        const double jitter = (uniform(race.random) * 2 - 1) * race.link.jitterMillis;
        race.inFlight[1 - from].push_back({race.now + race.link.delayMillis + jitter, sequence, bytes});
    }
}

inline void sendKeys(LockstepRace& race, int from, bool stalled) {
    race.side[from].lastSentAt = race.now;
    sendDatagram(race, from, encodeKeys(lockstepMessage(race.side[from].lockstep, stalled)));
}

inline void deliver(LockstepRace& race, int to) {
    std::vector<Datagram>& flight = race.inFlight[to];
    LockstepSide& s = race.side[to];
    for (size_t i = 0; i < flight.size();) {
        if (flight[i].arriveAt > race.now) {
            ++i;
            continue;
        }
        const Datagram d = flight[i];
        flight.erase(flight.begin() + std::ptrdiff_t(i));
        if (race.link.sequenced && d.sequence <= s.newestSeen) continue;
        s.newestSeen = std::max(s.newestSeen, d.sequence);
        NetMessage m{};
        std::string why;
        if (!decodeMessage(d.bytes, m, why) || m.type != NetType::keys) {
            s.broken = "undecodable: " + why;
            continue;
        }
        if (!lockstepReceive(s.lockstep, m.keys, why)) s.broken = why;
    }
}

// One millisecond of one side.
inline void tick(LockstepRace& race, int which, uint32_t passes) {
    LockstepSide& s = race.side[which];
    const bool frameEnd = int(race.now) % 17 == 0;
    if (race.now < s.startAt) {
        if (frameEnd && uniform(race.random) < race.typeChance) {
            const KeyStroke key = plainKey(uint8_t('a' + race.random() % 26));
            const uint32_t stamp = s.lockstep.nextStamp;
            if (lockstepType(s.lockstep, key)) s.typed.push_back({stamp, key, false});
        }
        return;
    }
    if (s.pass == 1 && s.nextPassAt == 0) {
        if (which == 1 && race.escapeFirst) lockstepEscapeFirst(s.lockstep);
        s.nextPassAt = race.now;
    }
    while (s.pass <= passes && s.nextPassAt <= race.now) {
        lockstepPassBegins(s.lockstep, s.pass);
        if (!lockstepReady(s.lockstep, s.pass)) {
            if (s.stalledSince < 0) s.stalledSince = race.now;
            if (race.now - s.lastSentAt >= 20) sendKeys(race, which, true);
            return;
        }
        if (s.stalledSince >= 0) {
            // The pace goes on from now: the stall is not made up.
            s.stalledMillis += race.now - s.stalledSince;
            s.stalledSince = -1;
            s.nextPassAt = race.now;
        }
        std::vector<KeyStroke> keys;
        lockstepTake(s.lockstep, s.pass, keys);
        s.queued.push_back(keys);
        if (s.pass % fingerprintPasses == 0) lockstepFingerprint(s.lockstep, s.pass, race.fingerprint(which, s.pass));
        ++s.pass;
        s.nextPassAt += 1.0 / 3.0;
    }
    if (frameEnd) {
        if (uniform(race.random) < race.typeChance) {
            const KeyStroke key = race.random() % 5 == 0 ? extendedKey(uint8_t(59 + race.random() % 10))
                                                           : plainKey(uint8_t('0' + race.random() % 10));
            const uint32_t stamp = s.lockstep.nextStamp;
            if (lockstepType(s.lockstep, key)) s.typed.push_back({stamp, key, false});
        }
        sendKeys(race, which, false);
    } else {
        // and evenly between, as the game's sleep between frames does
        for (int k = 1; k < lockstepMessagesPerFrame; ++k)
            if (int(race.now) % 17 == 17 * k / lockstepMessagesPerFrame) sendKeys(race, which, false);
    }
}

// Runs a race of `passes` passes (or until `limitMillis`); the guest's start
// pause ends `guestLate` milliseconds after the host's.
inline void runLockstepRace(LockstepRace& race, uint32_t delay, uint32_t passes, double guestLate,
                            double limitMillis = 600000) {
    lockstepStart(race.side[0].lockstep, NetSide::host, 1, delay);
    lockstepStart(race.side[1].lockstep, NetSide::guest, 1, delay);
    race.side[0].startAt = 1000;
    race.side[1].startAt = 1000 + guestLate;
    for (race.now = 0; race.now < limitMillis; race.now += 1) {
        deliver(race, 0);
        deliver(race, 1);
        tick(race, 0, passes);
        tick(race, 1, passes);
        if (race.side[0].pass > passes && race.side[1].pass > passes) break;
    }
}
