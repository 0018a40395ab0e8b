// Driving a race in lockstep with the other side: the host's start, the keys
// typed here stamped and sent, the other side's taken in, each pass's keys
// handed to the game once both sides' are here, the holds, the surface's
// fingerprints compared, and the race's end compared on both sides.
#include <algorithm>

#include "net/session.h"
#include "net/session_steps.h"
#include "race/player_keys.h"
#include "race/roster.h"
#include "state/settings.h"

namespace {

// A player's five keys by action, in the order left, right, faster, slower, shield.
uint8_t keyOf(const PlayerKeys& keys, int action) {
    const uint8_t byAction[5] = {keys.left, keys.right, keys.faster, keys.slower, keys.shield};
    return byAction[action];
}
int actionOf(const PlayerKeys& keys, uint8_t code) {
    for (int action = 0; action < 5; ++action)
        if (keyOf(keys, action) == code) return action;
    return -1;
}

// A pause in the lockstep: a key no keyboard types (an extended key of scan code 0), never queued for the race.
constexpr KeyStroke holdKey{true, 0};

bool holdAt(const std::deque<NetKey>& waiting, uint32_t pass) {
    for (const NetKey& key : waiting) {
        if (key.pass > pass) return false;
        if (key.pass == pass && key.key == holdKey) return true;
    }
    return false;
}

NetRole otherRole(NetRole side) { return side == NetRole::host ? NetRole::guest : NetRole::host; }

// Whether `side`'s user steers `player`: the roster seats this side's
// persons at the keyboard and the other side's at the network; one that
// seats nobody at the network (a session on its own, as in the tests) has
// the host steer player 1 and the guest player 2.
bool steers(const NetSession& s, NetRole side, uint8_t player) {
    bool seated = false;
    for (WormIndex i = 1; i <= wormCount; ++i) seated = seated || roster.seat[i].driver == Driver::network;
    if (!seated) return player == (side == NetRole::host ? 1 : 2);
    const WormIndex worm = wormOfPlayer(player);
    return worm != 0 && roster.seat[worm].driver == (side == s.role ? Driver::keyboard : Driver::network);
}

// Whether a key of `side` may reach the race: its players' keys, and Escape, the race's shared key.
bool sideKey(const NetSession& s, NetRole side, KeyStroke key) {
    if (key == holdKey) return true;
    if (key.extended) return false;
    if (key.code == keyEscape) return true;
    for (uint8_t player = 1; player <= 2; ++player)
        if (steers(s, side, player) && actionOf(playerKeys[player], key.code) >= 0) return true;
    return false;
}

// The newest race either side can speak of: the host's last start.
uint32_t newestRace(const NetSession& s) { return s.role == NetRole::host ? s.races : s.start.race; }

void compareEnds(NetSession& s) {
    if (!s.ended || !s.otherEnded || s.ownEnd.race != s.otherEnd.race) return;
    s.ended = false;
    // A race cut short by an Escape ends where each side stood (0 passes: cut here).
    if (s.ownEnd.passes == 0 || s.otherEnd.passes == 0) return;
    if (s.ownEnd.passes == s.otherEnd.passes && s.ownEnd.hash == s.otherEnd.hash) return;
    netReport(s, {NetEventKind::endsDiffer, 0, {}, {}}, true);
}

void outOfStep(NetSession& s) {
    if (!s.outOfStepSent) {
        netSend(s, encodeSignal(NetType::outOfStep, s.lockstep.race), true);
        s.outOfStepSent = true;
    }
    netReport(s, {NetEventKind::outOfStep, s.lockstep.outOfStepPass, {}, {}}, true);
    netEndLockstep(s);
}

}  // namespace

void netEndLockstep(NetSession& s) {
    if (!s.inLockstep) return;
    s.inLockstep = false;
    netReport(s, {NetEventKind::endRace, 0, {}, {}}, false);
}

bool netRaceInRange(const NetSession& s, uint32_t race) { return race <= newestRace(s); }

bool netKeysCame(NetSession& s, const NetKeys& keys) {
    if (!netRaceInRange(s, keys.race)) return false;
    if (!s.inLockstep && !s.ended) return true;
    // Only the other side's player's keys and the shared ones reach the race; the rest is dropped.
    NetKeys own = keys;
    std::erase_if(own.keys, [&](const NetKey& key) { return !sideKey(s, otherRole(s.role), key.key); });
    std::string why;
    const uint32_t before = s.lockstep.remoteFinal;
    if (!lockstepReceive(s.lockstep, own, why)) return false;
    if (s.lockstep.remoteFinal > before) s.keysCameAt = s.setup.link.now();
    // A side that runs past the pass where the race ended here did not end it there.
    if (s.ended && !s.otherEnded && s.ownEnd.passes > 0 && keys.race == s.ownEnd.race &&
        s.lockstep.remoteFinal >= s.ownEnd.passes + s.lockstep.delay) {
        s.ended = false;
        netReport(s, {NetEventKind::endsDiffer, 0, {}, {}}, true);
    }
    if (s.lockstep.outOfStep && s.inLockstep) outOfStep(s);
    if (s.lockstep.queuedUpTo == 0 && !s.startCut && !s.lockstep.remoteWaiting.empty() &&
        s.lockstep.remoteWaiting.front().escapeFirst) {
        s.startCut = true;
        netReport(s, {NetEventKind::cutStart, 0, {}, {}}, false);
    }
    return true;
}

bool netHoldCame(NetSession& s, NetType type, uint32_t race) {
    if (!netRaceInRange(s, race)) return false;
    s.passWaitedFrom = 0;  // a held race waits for nobody
    if (s.inLockstep && race == s.lockstep.race)
        netReport(s, {type == NetType::pause ? NetEventKind::hold : NetEventKind::goOn, 0, {}, {}}, false);
    return true;
}

bool netRaceEndCame(NetSession& s, const NetRaceEnd& end) {
    if (!netRaceInRange(s, end.race)) return false;
    s.otherEnded = true;
    s.otherEnd = end;
    compareEnds(s);
    return true;
}

void netOutOfStepCame(NetSession& s, uint32_t race) {
    if (!s.inLockstep || race != s.lockstep.race) return;
    s.lockstep.outOfStep = true;
    s.outOfStepSent = true;
    outOfStep(s);
}

void netRaceCutCame(NetSession& s, uint32_t race) {
    if (!s.inLockstep || race != s.lockstep.race) return;
    s.raceCut = true;
    netEndLockstep(s);
}

void netLinger(NetSession& s, double now) {
    if (s.ended && !s.otherEnded && s.paired && now - s.endedAt > netHoldMillis) {
        // Heard all along, the other side never said where its race ended.
        s.ended = false;
        netReport(s, {NetEventKind::endsDiffer, 0, {}, {}}, true);
        return;
    }
    if (s.ended && !s.otherEnded && now - s.endedAt < netLingerMillis && now - s.lastSentAt >= netResendMillis)
        netFrameEnds(s, false);
}

void netSendAgain(NetSession& s) {
    if (s.role == NetRole::host && (s.inLockstep || (s.ended && !s.otherEnded)) && s.start.race == s.lockstep.race)
        netSend(s, encodeStart(s.start), true);
    if (s.ended && !s.otherEnded) netSend(s, encodeRaceEnd(s.ownEnd), true);
    if (s.inLockstep || s.ended) netFrameEnds(s, false);
    s.setup.link.flush();
}

uint64_t netRaceSeed(NetSession& s, uint64_t clockSeed, const NetScore& score) {
    if (s.role == NetRole::none) return clockSeed;  // a game of one machine: there may be no link at all
    const NetTransport& link = s.setup.link;
    s.ended = false;
    s.otherEnded = false;
    s.outOfStepSent = false;
    s.startCut = false;
    s.escapeTypedAt = 0;
    s.raceCut = false;
    s.heldBy = 0;
    s.holdsIgnoredUpTo = 0;
    s.raceBeganAt = link.now();
    s.stalledMillis = 0;
    s.sentBefore = link.bytesSent();
    s.receivedBefore = link.bytesReceived();
    s.keysCameAt = link.now();
    s.passWaitedFrom = 0;
    if (s.role == NetRole::guest && s.startWaiting && s.paired) {
        s.startWaiting = false;
        lockstepStart(s.lockstep, NetSide::guest, s.start.race, s.start.inputDelay);
        s.inLockstep = true;
        s.lastSentAt = 0;
        return s.start.begins.seed;
    }
    if (s.role != NetRole::host || !s.paired) return clockSeed;
    NetStart start{};
    start.race = ++s.races;
    start.begins = captureRaceStart(clockSeed);
    start.begins.builtinFont = s.setup.font == NetFont::builtin;
    start.inputDelay = uint16_t(netInputDelay(s));
    start.startPauseMillis = s.setup.startPauseMillis;
    for (WormIndex i = 1; i <= wormCount; ++i) start.wins[i] = score.wins[i];
    start.firstTo = score.firstTo;
    s.start = start;
    netSend(s, encodeStart(start), true);
    link.flush();
    lockstepStart(s.lockstep, NetSide::host, start.race, start.inputDelay);
    s.inLockstep = true;
    s.lastSentAt = 0;
    return clockSeed;
}

bool netInLockstep(const NetSession& s) { return s.inLockstep; }

void netTypeKey(NetSession& s, KeyStroke key) {
    if (!s.inLockstep) return;
    // Each side steers its own player (the guest with either player's keys);
    // nothing else of its reaches the race but Escape.
    if (s.role == NetRole::guest && !key.extended) {
        const int action = actionOf(playerKeys[1], key.code);
        if (action >= 0) key.code = keyOf(playerKeys[2], action);
    }
    if (!sideKey(s, s.role, key)) return;
    if (key == plainKey(keyEscape) && s.escapeTypedAt <= 0) s.escapeTypedAt = std::max(s.setup.link.now(), 1.0);
    lockstepType(s.lockstep, key);
}

void netEscapeInStartPause(NetSession& s) {
    if (!s.inLockstep) return;
    lockstepEscapeFirst(s.lockstep);
    if (s.escapeTypedAt <= 0) s.escapeTypedAt = std::max(s.setup.link.now(), 1.0);
}

void netHold(NetSession& s) {
    s.passWaitedFrom = 0;
    if (s.inLockstep) lockstepType(s.lockstep, holdKey);
}

uint8_t netPassHeldBy(const NetSession& s) { return s.heldBy; }

void netSkipCountdown(NetSession& s) {
    if (s.inLockstep) netSend(s, encodeSignal(NetType::skip, s.lockstep.race), true);
}

void netGoOn(NetSession& s) {
    s.passWaitedFrom = 0;
    if (s.inLockstep) netSend(s, encodeSignal(NetType::resume, s.lockstep.race), true);
}

bool netPassReady(NetSession& s, uint32_t pass) {
    if (!s.inLockstep) return true;
    lockstepPassBegins(s.lockstep, pass);
    const bool ready = lockstepReady(s.lockstep, pass);
    const double now = std::max(s.setup.link.now(), 1.0);
    if (ready) s.passWaitedFrom = 0;
    else if (s.passWaitedFrom <= 0) s.passWaitedFrom = now;
    if (!ready && s.escapeTypedAt > 0 && now - std::max(s.passWaitedFrom, s.escapeTypedAt) >= netEscapeMillis) {
        // The user here ended the race, and the other side holds it: it ends here now.
        netSend(s, encodeSignal(NetType::raceCut, s.lockstep.race), true);
        s.setup.link.flush();
        s.raceCut = true;
        netEndLockstep(s);
        return true;
    }
    return ready;
}

void netPassKeys(NetSession& s, uint32_t pass, std::vector<KeyStroke>& keys) {
    keys.clear();
    s.heldBy = 0;
    if (!s.inLockstep) return;
    // A pause stamped for this pass holds both races before it, named for
    // the first side's player that stamped one (the host's first).
    const bool hostHolds = holdAt(s.role == NetRole::host ? s.lockstep.ownWaiting : s.lockstep.remoteWaiting, pass);
    const bool guestHolds = holdAt(s.role == NetRole::host ? s.lockstep.remoteWaiting : s.lockstep.ownWaiting, pass);
    if ((hostHolds || guestHolds) && pass > s.holdsIgnoredUpTo) {
        s.heldBy = hostHolds ? 1 : 2;
        s.holdsIgnoredUpTo = pass + s.lockstep.delay;
    }
    lockstepTake(s.lockstep, pass, keys);
    std::erase(keys, holdKey);
    if (pass > 1 && (pass - 1) % fingerprintPasses == 0) {
        lockstepFingerprint(s.lockstep, pass - 1, s.setup.fingerprint());
        // The keys that let this pass run were sent after the other side's
        // checkpoint before this one: a side that has not sent its
        // fingerprint of it is out of step.
        const uint32_t missing = s.lockstep.remoteLatest.pass + fingerprintPasses;
        if (!s.lockstep.outOfStep && pass - 1 >= missing + fingerprintPasses) {
            s.lockstep.outOfStep = true;
            s.lockstep.outOfStepPass = missing;
        }
        if (s.lockstep.outOfStep) outOfStep(s);
    }
}

void netFrameEnds(NetSession& s, bool stalled) {
    if (!s.inLockstep && !s.ended) return;
    netSend(s, encodeKeys(lockstepMessage(s.lockstep, stalled)), false);
    s.lastSentAt = s.setup.link.now();
}

void netStalled(NetSession& s, double millis) { s.stalledMillis += millis; }

bool netRaceEnds(NetSession& s, uint32_t passes, uint32_t picture, NetRaceFigures& figures) {
    if (!s.inLockstep && !s.raceCut) return false;
    const NetTransport& link = s.setup.link;
    figures = {s.lockstep.race,
               passes,
               link.now() - s.raceBeganAt,
               s.stalledMillis,
               uint32_t(link.bytesSent() - s.sentBefore),
               uint32_t(link.bytesReceived() - s.receivedBefore),
               s.lockstep.delay};
    s.inLockstep = false;
    s.passWaitedFrom = 0;
    s.ended = true;
    s.endedAt = link.now();
    s.ownEnd = {s.lockstep.race, s.raceCut ? 0 : passes, picture};
    s.raceCut = false;
    netSend(s, encodeRaceEnd(s.ownEnd), true);
    netFrameEnds(s, false);
    link.flush();
    compareEnds(s);
    return true;
}
