/*
 * Stamps each side's keys for a pass some way ahead, swaps them in messages that repeat until
 * confirmed, and hands out both sides' keys for a pass in one agreed order. An own key sits in two
 * queues: `unconfirmed` empties as the other side's acks come in, `ownWaiting` as lockstepTake
 * queues passes here. For each pass the order is lockstepPassBegins, lockstepReady until it is
 * true, then lockstepTake. The fingerprints run beside this and only report a difference.
 */
#include "net/lockstep.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs from both lockstepFingerprint and lockstepReceive, since either side's print of a pass may
// come first. Pass 0 marks an empty entry, and the first mismatch found stays recorded.
void compare(Lockstep& l, const Fingerprint& ownPrint) {
    if (l.remoteLatest.pass == 0 || l.remoteLatest.pass != ownPrint.pass) return;
    if (l.remoteLatest.hash != ownPrint.hash && !l.outOfStep) {
        l.outOfStep = true;
        l.outOfStepPass = ownPrint.pass;
    }
}

// Looks at the front alone, so passes must be taken in rising order with none left out: a key of a
// skipped pass would block all those behind it. The Escape that ends the pause is dropped here
// because lockstepTake has already queued one for both sides.
void takeFrom(std::deque<NetKey>& waiting, uint32_t pass, std::vector<KeyStroke>& keys) {
    while (!waiting.empty() && waiting.front().pass == pass) {
        if (!waiting.front().escapeFirst) keys.push_back(waiting.front().key);
        waiting.pop_front();
    }
}

// Counts from the back, which is enough because new keys join there in pass order.
size_t keysAt(const std::deque<NetKey>& waiting, uint32_t pass) {
    size_t count = 0;
    for (auto key = waiting.rbegin(); key != waiting.rend() && key->pass == pass; ++key) ++count;
    return count;
}

bool escapeFirstAt(const std::deque<NetKey>& waiting, uint32_t pass) {
    for (const NetKey& key : waiting) {
        if (key.pass != pass) return false;
        if (key.escapeFirst) return true;
    }
    return false;
}

bool failWith(std::string& why, const char* what) {
    why = what;
    return false;
}

}  // namespace

void lockstepStart(Lockstep& l, NetSide side, uint32_t race, uint32_t delay) {
    l = Lockstep{};
    l.side = side;
    l.race = race;
    l.delay = delay;
    l.nextStamp = 1;
}

bool lockstepType(Lockstep& l, KeyStroke key) {
    if (l.unconfirmed.size() >= lockstepKeyLimit || l.ownWaiting.size() >= lockstepKeyLimit) return false;
    if (keysAt(l.ownWaiting, l.nextStamp) >= lockstepKeysPerPass) return false;
    const NetKey stamped{l.nextStamp, key, false};
    l.unconfirmed.push_back(stamped);
    l.ownWaiting.push_back(stamped);
    return true;
}

void lockstepEscapeFirst(Lockstep& l) {
    // Once localFinal has moved, pass 1 may already have been announced as complete, and the other
    // side would skip an Escape added to it.
    if (l.localFinal != 0 || escapeFirstAt(l.ownWaiting, 1)) return;
    const NetKey escape{1, plainKey(keyEscape), true};
    l.unconfirmed.push_front(escape);
    l.ownWaiting.push_front(escape);
}

// Later keys get nextStamp or more, so the passes below it are closed. With a delay of 30, pass 1
// sets nextStamp to 31 and localFinal to 30: keys typed in the pause stay in pass 1, and passes 2
// to 30 hold none.
void lockstepPassBegins(Lockstep& l, uint32_t pass) {
    l.nextStamp = pass + l.delay;
    l.localFinal = l.nextStamp - 1;
}

bool lockstepReady(const Lockstep& l, uint32_t pass) { return l.remoteFinal >= pass && l.localFinal >= pass; }

void lockstepTake(Lockstep& l, uint32_t pass, std::vector<KeyStroke>& keys) {
    std::deque<NetKey>& host = l.side == NetSide::host ? l.ownWaiting : l.remoteWaiting;
    std::deque<NetKey>& guest = l.side == NetSide::host ? l.remoteWaiting : l.ownWaiting;
    if (escapeFirstAt(host, pass) || escapeFirstAt(guest, pass)) keys.push_back(plainKey(keyEscape));
    takeFrom(host, pass, keys);
    takeFrom(guest, pass, keys);
    l.queuedUpTo = pass;
}

NetKeys lockstepMessage(const Lockstep& l, bool stalled) {
    NetKeys m{};
    m.race = l.race;
    m.ack = l.remoteFinal;
    m.from = l.confirmed;
    m.final = l.localFinal;
    m.stalled = stalled;
    // Before the first fingerprint this entry is still zero, and the receiver ignores hashPass 0.
    const Fingerprint& latest = l.own[(l.ownNext + fingerprintsKept - 1) % fingerprintsKept];
    m.hashPass = latest.pass;
    m.hash = latest.hash;
    // No key past m.final may go out: the receiver tells repeats by its remoteFinal alone, so such
    // a key would be queued twice when sent again.
    for (const NetKey& key : l.unconfirmed) {
        if (key.pass > l.localFinal) break;  // stamped for a pass not final yet: sent once it is
        if (m.keys.size() == netKeysPerMessage) {
            // The rest goes in a later message: this one goes as far as the
            // pass before the first key left out, and holds none of that pass.
            m.final = key.pass - 1;
            while (!m.keys.empty() && m.keys.back().pass == key.pass) m.keys.pop_back();
            break;
        }
        m.keys.push_back(key);
    }
    return m;
}

bool lockstepReceive(Lockstep& l, const NetKeys& m, std::string& why) {
    if (m.race != l.race) return true;  // a message of another race, late or early: nothing for this one
    if (m.ack > l.localFinal) return failWith(why, "the other side confirmed keys this side has not sent");
    // The other side can run a pass only with this side's keys for it, and
    // stamps its keys at most `delay` passes past the pass it runs.
    if (m.final > l.localFinal + l.delay) return failWith(why, "the other side's passes leap ahead");
    if (m.from > l.remoteFinal) return failWith(why, "the other side skipped keys this side does not have");
    if (m.ack > l.confirmed) {
        l.confirmed = m.ack;
        while (!l.unconfirmed.empty() && l.unconfirmed.front().pass <= l.confirmed) l.unconfirmed.pop_front();
    }
    if (m.final > l.remoteFinal) {
        for (const NetKey& key : m.keys) {
            if (key.pass <= l.remoteFinal) continue;  // had it already
            // As many a pass as a side may type (and an Escape that ends the start pause).
            const size_t limit = lockstepKeysPerPass + (key.pass == 1 ? 1 : 0);
            if (l.remoteWaiting.size() >= lockstepKeyLimit || keysAt(l.remoteWaiting, key.pass) >= limit)
                return failWith(why, "the other side sent too many keys");
            l.remoteWaiting.push_back(key);
        }
        // Moves only after the keys are in, as lockstepReady takes it as proof that they are.
        l.remoteFinal = m.final;
    }
    if (m.hashPass != 0 && m.hashPass > l.remoteLatest.pass) {
        if (m.hashPass % fingerprintPasses != 0) return failWith(why, "a fingerprint after a pass where none is taken");
        l.remoteLatest = {m.hashPass, m.hash};
        for (const Fingerprint& own : l.own) compare(l, own);
    }
    return true;
}

void lockstepFingerprint(Lockstep& l, uint32_t pass, uint32_t hash) {
    Fingerprint& print = l.own[l.ownNext];
    print = {pass, hash};
    l.ownNext = (l.ownNext + 1) % fingerprintsKept;
    compare(l, print);
}

// For example, a round trip of 60, a deviation of 5 and frames of 18 ms give 30 + 10 + 6 + 6 = 52
// ms, which is 156 passes at 3000 a second.
uint32_t lockstepDelayPasses(double roundTrip, double deviation, double frameMillis, double passesPerSecond) {
    constexpr double lossMargin = 6;
    const double millis =
        std::clamp(roundTrip / 2 + 2 * deviation + frameMillis / lockstepMessagesPerFrame + lossMargin, 25.0, 400.0);
    return uint32_t(std::ceil(millis * passesPerSecond / 1000.0));
}

double lockstepDelayMillis(uint32_t passes, double passesPerSecond) { return passes * 1000.0 / passesPerSecond; }
