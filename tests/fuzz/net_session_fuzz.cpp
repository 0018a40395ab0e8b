// libFuzzer harness of network play's session: a hostile peer on the
// in-memory transport plays against a live session, as the game serves it.
// The input's first byte says which: a hostile guest at a real host's door
// (even), or a hostile host that a real guest knocks at (odd); the next
// three set the wire (delay, jitter, loss). The rest is a script of steps,
// each a step byte and what it needs: a datagram of the input's bytes, a
// well-formed message made from the input's bytes (so that the script gets
// past the reader: a hello with the host's code, a start, keys that follow
// the lockstep, holds, an end, leaving), time passing, the real side's
// steps (starting a race, typing a key, holding it) or the hostile peer
// hanging up. A start that the real guest takes in is run as a race, for
// real, its passes waiting for the hostile host's keys.
//
// Whatever comes, the session's promises hold: a peer is let in only with a
// hello that carries the right code, a guest is in only once welcomed, a
// side that reports the other gone or broken has no other side and no race
// in lockstep, a pass is never given more keys than two keyboards' worth,
// and a race run from a start ends.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "net/memory_transport.h"
#include "net/session.h"
#include "platform/backend.h"
#include "platform/key_queue.h"
#include "race/race.h"
#include "replay/surface_hash.h"
#include "state/settings.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr uint16_t port = 47360;
constexpr uint32_t guestCode = 123456;
constexpr uint32_t racePassLimit = 1500;  // a race run from a start is ended by Escape here
constexpr double simulatedLimit = 120000;  // an input's simulated milliseconds at most

struct Script {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return uint16_t(byte() | byte() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    uint64_t u64() { return uint64_t(u32()) | uint64_t(u32()) << 32; }
    std::string bytes(size_t n) {
        n = std::min(n, size - std::min(at, size));
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

struct Fuzz {
    bool hostileGuest;          // the real side is the host
    int realEnd;
    int hostileEnd;
    NetSession real;
    int peer = -1;              // the real side as the hostile end numbers it
    bool rightHelloSent;        // the hostile guest said hello with the host's code
    bool welcomeSent;           // the hostile host welcomed the real guest
    uint32_t hostileRace;       // the race the hostile side's messages are about
    // The real host's race, driven as the game's backend drives it.
    double passesFrom;
    uint32_t pass;
    double nextPassAt;
    bool racing;                // the real guest runs a race from a start
};

Fuzz fuzz{};
Script script{};

uint32_t fingerprint() { return surfaceHash(); }

void checkEvent(const NetEvent& e) {
    switch (e.kind) {
        case NetEventKind::otherLeft:
        case NetEventKind::otherLost:
        case NetEventKind::otherBroke:
            require(!netJoined(fuzz.real) || netRole(fuzz.real) == NetRole::none, "a side gone is not there");
            require(!netInLockstep(fuzz.real), "no race in lockstep with a side gone");
            break;
        case NetEventKind::guestJoined: require(fuzz.rightHelloSent, "a guest is let in only with the right code"); break;
        case NetEventKind::joined: require(fuzz.welcomeSent, "a guest is in only once welcomed"); break;
        case NetEventKind::endRace:
            // As the game does: the race ends here at once.
            if (fuzz.racing) postEscapeFirst();
            break;
        default: break;
    }
}

void checkKeys(const std::vector<KeyStroke>& keys) {
    require(keys.size() <= 2 * lockstepKeysPerPass + 1, "a pass is given at most two keyboards' worth of keys");
}

// The real host's race, one simulated millisecond of it.
void tickHostRace() {
    NetSession& s = fuzz.real;
    if (fuzz.hostileGuest == false || !netInLockstep(s)) return;
    const double now = memoryNetNow();
    if (now < fuzz.passesFrom) return;
    for (int i = 0; i < 4 && fuzz.nextPassAt <= now && netInLockstep(s); ++i) {
        if (!netPassReady(s, fuzz.pass)) {
            if (int(now) % 20 == 0) netFrameEnds(s, true);
            return;
        }
        std::vector<KeyStroke> keys;
        netPassKeys(s, fuzz.pass, keys);
        checkKeys(keys);
        ++fuzz.pass;
        fuzz.nextPassAt += 1.0 / 3.0;
    }
    if (fuzz.pass > racePassLimit) {
        NetRaceFigures figures{};
        netRaceEnds(s, fuzz.pass - 1, 7, figures);
    } else if (int(now) % 17 == 0) {
        netFrameEnds(s, false);
    }
}

// Time passes: the real side is served every millisecond, the hostile end takes what comes.
void pass(int millis) {
    const NetTransport& hostile = memoryTransport(fuzz.hostileEnd);
    for (int ms = 0; ms < millis && memoryNetNow() < simulatedLimit; ++ms) {
        memoryNetAdvance(1);
        netServe(fuzz.real);
        for (NetEvent e{}; netTakeEvent(fuzz.real, e);) checkEvent(e);
        tickHostRace();
        for (NetLinkEvent e{}; hostile.receive(e);) {
            if (e.kind == NetLinkEvent::connected) fuzz.peer = e.peer;
            if (e.kind == NetLinkEvent::disconnected && e.peer == fuzz.peer) fuzz.peer = -1;
        }
    }
}

// What the hostile side has said so far that lets it in.
void noteSent(const std::string& bytes) {
    NetMessage m{};
    std::string why;
    if (!decodeMessage(bytes, m, why)) return;
    if (m.type == NetType::welcome) fuzz.welcomeSent = true;
    if (m.type == NetType::hello && m.hello.code == fuzz.real.code && fuzz.hostileGuest) fuzz.rightHelloSent = true;
}

// A well-formed message of the hostile side, made from the script's bytes.
std::string madeMessage() {
    const uint8_t kind = script.byte();
    const Lockstep& l = fuzz.real.lockstep;
    const uint32_t race = kind & 0x80 ? script.u32() : fuzz.hostileRace;
    switch (kind % 13) {
        case 0: {
            const bool right = script.byte() % 4 != 0;
            const uint32_t code = right ? fuzz.real.code : script.u32();
            const uint16_t protocol = script.byte() % 8 == 0 ? script.u16() : netProtocolVersion;
            const NetFont font = script.byte() % 2 ? NetFont::stroked : NetFont::builtin;
            const uint64_t token = script.byte() % 4 ? 0 : script.u64();
            // A name of any bytes and length, also one no settings editor takes.
            return encodeHello({protocol, code, font, token, script.bytes(script.byte())});
        }
        case 1: return encodeWelcome(script.u64());
        case 2: return encodeRefuse({NetRefusal(1 + script.byte() % 6), script.u16(), NetFont::builtin});
        case 3: {
            NetStart start{};
            start.race = fuzz.hostileRace = 1 + script.byte();
            start.begins.settings = gameSettings;
            start.begins.settings.turnStep = std::max<uint8_t>(1, script.byte());
            start.begins.settings.baseSpeed = script.byte();
            start.begins.settings.reserveRate = std::max<uint16_t>(1, script.u16());
            start.begins.settings.computerSkill = std::max<uint8_t>(1, script.byte());
            start.begins.settings.shieldBudget = script.u16();
            for (int i = 1; i <= 4; ++i) start.begins.settings.wormColour[i] = script.byte();
            start.begins.settings.playerName[1] = script.bytes(script.byte() % 40);
            for (int i = 1; i <= 4; ++i) {
                start.begins.lastBoostMark[i] = script.byte();
                start.begins.lastBrakeMark[i] = script.byte();
                start.wins[i] = script.byte();
            }
            start.begins.seed = uint64_t(script.u32()) << 32 | script.u32();
            start.inputDelay = uint16_t(1 + script.byte());
            start.startPauseMillis = script.u16();
            start.firstTo = script.byte();
            return encodeStart(start);
        }
        case 4: {
            // Keys that follow what the real side has: from its last ack on, up to a few passes on.
            NetKeys k{};
            k.race = race;
            k.ack = l.localFinal - std::min<uint32_t>(l.localFinal, script.byte() % 4);
            k.from = l.remoteFinal - std::min<uint32_t>(l.remoteFinal, script.byte() % 3);
            k.final = k.from + script.byte();
            k.hashPass = script.byte() % 4 == 0 ? l.queuedUpTo / fingerprintPasses * fingerprintPasses : 0;
            k.hash = script.u32();
            k.stalled = script.byte() % 2;
            for (uint8_t n = script.byte() % 8, i = 0; i < n && k.final > k.from; ++i) {
                const uint32_t at = k.from + 1 + script.byte() % (k.final - k.from);
                if (!k.keys.empty() && at < k.keys.back().pass) continue;
                k.keys.push_back({at, plainKey(script.byte()), at == 1 && script.byte() % 2});
            }
            return encodeKeys(k);
        }
        case 5: return encodeRaceEnd({race, script.u32(), script.u32()});
        case 6: return encodeSignal(NetType::pause, race);
        case 7: return encodeSignal(NetType::resume, race);
        case 8: return encodeSignal(NetType::outOfStep, race);
        case 9: return encodeSignal(NetType::leave, 0);
        case 10: return encodeSignal(NetType::raceCut, race);
        case 11: return encodeSignal(NetType::skip, race);
        default: return encodeSignal(NetType::alive, 0);
    }
}

// One step of the script.
void step() {
    const uint8_t op = script.byte();
    const NetTransport& hostile = memoryTransport(fuzz.hostileEnd);
    const bool reliable = op & 0x10;
    switch (op % 8) {
        case 0:
        case 1: {
            const std::string bytes = op % 8 == 0 ? script.bytes(script.u16() % 600) : madeMessage();
            noteSent(bytes);
            hostile.send(fuzz.peer, bytes, reliable || op % 8 == 1);
            break;
        }
        case 2: pass(1 + script.byte() * 4); break;
        case 3:
            if (fuzz.hostileGuest && !netInLockstep(fuzz.real)) {
                netRaceSeed(fuzz.real, script.u32(), NetScore{});
                fuzz.passesFrom = memoryNetNow() + script.byte() * 40;
                fuzz.nextPassAt = fuzz.passesFrom;
                fuzz.pass = 1;
            }
            break;
        case 4: netTypeKey(fuzz.real, script.byte() % 4 == 0 ? extendedKey(script.byte()) : plainKey(script.byte())); break;
        case 5:
            if (op & 0x20) netHold(fuzz.real);
            else if (op & 0x40) netGoOn(fuzz.real);
            else netEscapeInStartPause(fuzz.real);
            break;
        case 6: hostile.disconnect(fuzz.peer); break;
        default: pass(script.byte() % 8); break;
    }
}

// The real guest's race from the hostile host's start: each pass waits for
// its keys while the script goes on; once the script is over, or the pass
// limit reached, Escape ends the race.
void beginGuestPass(uint32_t racePass) {
    NetSession& s = fuzz.real;
    while (netInLockstep(s) && !netPassReady(s, racePass) && !script.done()) step();
    if (netInLockstep(s) && netPassReady(s, racePass)) {
        std::vector<KeyStroke> keys;
        netPassKeys(s, racePass, keys);
        checkKeys(keys);
        for (const KeyStroke& key : keys) postKey(key);
    }
    if (script.done() || !netInLockstep(s) || racePass >= racePassLimit) postEscapeFirst();
    if (racePass % 17 == 0) netFrameEnds(s, false);
    if (racePass % 3 == 0) pass(1);
}

void endGuestRace() {
    NetRaceFigures figures{};
    netRaceEnds(fuzz.real, raceProgress.passes, surfaceHash(), figures);
}

void runGuestRace() {
    const NetStart start = *netPendingStart(fuzz.real);
    platform = nullBackend;
    platform.randomSeed = [] { return netRaceSeed(fuzz.real, 1, NetScore{}); };
    platform.beginRacePass = beginGuestPass;
    platform.pause = [](uint16_t millis) {
        if (millis == 20000) endGuestRace();
    };
    platform.closeWindow = endGuestRace;
    gameSettings = start.begins.settings;
    for (WormIndex i = 1; i <= wormCount; ++i) {
        worms[i].lastBoostMark = start.begins.lastBoostMark[i];
        worms[i].lastBrakeMark = start.begins.lastBrakeMark[i];
    }
    clearKeyQueue();
    fuzz.racing = true;
    runRace();
    fuzz.racing = false;
    require(raceProgress.passes <= racePassLimit, "a race run from a start ends");
    require(!netInLockstep(fuzz.real), "a race's end ends its lockstep");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script = {data, size, 0};
    const uint8_t mode = script.byte();
    memoryNetReset({double(script.byte() % 40), double(script.byte() % 8), double(script.byte() % 16), 0, 0, 1});
    fuzz = Fuzz{};
    fuzz.hostileGuest = mode % 2 == 0;
    fuzz.realEnd = fuzz.hostileGuest ? 0 : 1;
    fuzz.hostileEnd = fuzz.hostileGuest ? 2 : 0;
    setDefaultSettings();
    const NetSetup setup{memoryTransport(fuzz.realEnd), NetFont::builtin, 3000.0, 1000.0 / 60.0, 10000, fingerprint};
    const NetTransport& hostile = memoryTransport(fuzz.hostileEnd);
    std::string error;
    if (fuzz.hostileGuest) {
        require(netHostStart(fuzz.real, setup, port, error), "the host listens");
        require(hostile.connect(memoryEndAddress(0), port, mode & 2 ? mode : netProtocolVersion, error), "the peer connects");
    } else {
        require(hostile.listen(port, error), "the peer listens");
        require(netJoinStart(fuzz.real, setup, memoryEndAddress(0), port, guestCode, error), "the guest knocks");
    }
    pass(40);
    for (int steps = 0; steps < 2000 && !script.done(); ++steps) {
        step();
        if (!fuzz.hostileGuest && !fuzz.racing && netPendingStart(fuzz.real) != nullptr) runGuestRace();
    }
    pass(100);
    netLeave(fuzz.real);
    netClose(fuzz.real);
    pass(50);
    return 0;
}
