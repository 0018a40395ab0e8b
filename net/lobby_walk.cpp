// Both sides' walk to the lobby and to each other. Every request goes again
// after lobbyRetryMillis until it is answered or has gone lobbyTries times;
// a probe that is never answered leaves the router unjudged (the lobby then
// relays), a register or join that is never answered is a silent lobby.
#include "net/lobby_walk.h"

#include <algorithm>

namespace {

constexpr int probeTries = 3;                 // a probe unanswered this often: go on without it
constexpr double hostPunchMillis = 3000;      // the host punches this long (the guest gives up after 2 s)
constexpr double defaultRefreshMillis = 10000;

LobbyEndpoint probePort(const LobbyWalk& w) { return {w.lobby.address, uint16_t(w.lobby.port + 1)}; }

void sendProbe(LobbyWalk& w, double now, std::vector<LobbyDatagram>& out) {
    out.push_back({probePort(w), encodeLobbyProbe({w.key})});
    w.stage = LobbyStage::probing;
    w.sentAt = now;
}

// Seen by the lobby at one of its own addresses and its own port: nothing in between.
bool reachable(const LobbyWalk& w) {
    return w.probeSeen.port == w.localPort &&
           std::find(w.ownAddresses.begin(), w.ownAddresses.end(), w.probeSeen.address) != w.ownAddresses.end();
}

uint16_t openPort(const LobbyWalk& w) { return w.openPort != 0 ? w.openPort : reachable(w) ? w.localPort : 0; }

void sendRequest(LobbyWalk& w, double now, std::vector<LobbyDatagram>& out) {
    if (!w.host) {
        uint8_t flags = w.askedRelay ? lobbyJoinRelay : 0;
        if (reachable(w)) flags |= lobbyJoinReachable;
        out.push_back({w.lobby, encodeLobbyJoin({w.code, w.key, w.probeSeen, flags})});
    } else if (w.registered) {
        out.push_back({w.lobby, encodeLobbyRefresh({w.code, w.key, w.sequence, w.probeSeen, openPort(w)})});
    } else {
        out.push_back({w.lobby, encodeLobbyRegister({w.key, w.probeSeen, openPort(w)})});
    }
    w.stage = LobbyStage::asking;
    w.sentAt = now;
}

// The first of a request's tries.
void ask(LobbyWalk& w, double now, std::vector<LobbyDatagram>& out) {
    w.tries = 1;
    sendRequest(w, now, out);
}

void probeFirst(LobbyWalk& w, double now, std::vector<LobbyDatagram>& out) {
    w.tries = 1;
    sendProbe(w, now, out);
}

void punch(LobbyWalk& w, double now, std::vector<LobbyDatagram>& out) {
    out.push_back({w.match.peer, encodeLobbyPunch({w.match.match, w.host ? LobbyRole::host : LobbyRole::guest})});
    w.punchedAt = now;
}

// The host, between requests: the next refresh (or a new register) at `at`.
void hostWaits(LobbyWalk& w, double at) {
    w.stage = LobbyStage::waiting;
    w.refreshAt = at;
}

void refusedBy(LobbyWalk& w, const LobbyError& e, double now) {
    w.refused = true;
    w.refusal = e.reason;
    w.detail = e.detail;
    if (!w.host) {
        w.stage = LobbyStage::failed;
        return;
    }
    switch (e.reason) {
        case LobbyRefusal::unknownCode:
        case LobbyRefusal::expired:
        case LobbyRefusal::hostLeft:
            // The lobby lost the code (it was restarted, or the host was away too long): a new one at once.
            w.registered = false;
            hostWaits(w, now);
            return;
        case LobbyRefusal::otherVersion: w.stage = LobbyStage::failed; return;
        case LobbyRefusal::relayLimit: return;  // the relayed match is over; the code lives on
        default: hostWaits(w, now + std::max(w.refreshMillis, double(e.detail) * 1000)); return;
    }
}

void matchedBy(LobbyWalk& w, const LobbyMatched& m, double now, std::vector<LobbyDatagram>& out) {
    if (w.host) {
        const bool again = w.matched && m.match == w.match.match;
        w.matched = true;
        w.match = m;
        if (m.path == LobbyPath::punch && !again) {
            w.punchFrom = now;
            punch(w, now, out);
        }
        if (m.path != LobbyPath::punch) w.punchFrom = -1e18;
        return;
    }
    if (w.stage != LobbyStage::asking || m.code != w.code) return;
    w.matched = true;
    w.match = m;
    if (m.path == LobbyPath::punch && !w.askedRelay) {
        w.stage = LobbyStage::punching;
        w.punchFrom = now;
        punch(w, now, out);
        return;
    }
    w.connectTo = m.path == LobbyPath::relay ? w.lobby : m.peer;
    w.stage = LobbyStage::ready;
}

}  // namespace

void lobbyHostBegin(LobbyWalk& w, LobbyEndpoint lobby, uint64_t key, const std::vector<uint32_t>& ownAddresses,
                    uint16_t localPort, double now, std::vector<LobbyDatagram>& out) {
    w = LobbyWalk{};
    w.host = true;
    w.lobby = lobby;
    w.key = key;
    w.ownAddresses = ownAddresses;
    w.localPort = localPort;
    w.refreshMillis = defaultRefreshMillis;
    w.punchFrom = -1e18;
    probeFirst(w, now, out);
}

void lobbyGuestBegin(LobbyWalk& w, LobbyEndpoint lobby, uint32_t code, uint64_t key,
                     const std::vector<uint32_t>& ownAddresses, uint16_t localPort, double now,
                     std::vector<LobbyDatagram>& out) {
    w = LobbyWalk{};
    w.lobby = lobby;
    w.code = code;
    w.key = key;
    w.ownAddresses = ownAddresses;
    w.localPort = localPort;
    probeFirst(w, now, out);
}

void lobbyWalkReceive(LobbyWalk& w, LobbyEndpoint from, const std::string& bytes, double now,
                      std::vector<LobbyDatagram>& out) {
    LobbyMessage m{};
    std::string why;
    if (readLobbyMessage(bytes, m, why) != LobbyRead::ok) return;
    if (m.type == LobbyType::punch) {
        // The other side's punch, of this match: on the guest, the way is open.
        const LobbyRole other = w.host ? LobbyRole::guest : LobbyRole::host;
        if (!w.host && w.stage == LobbyStage::punching && m.punch.match == w.match.match && m.punch.from == other) {
            w.connectTo = from;
            w.stage = LobbyStage::ready;
        }
        return;
    }
    // Everything else comes from the lobby, or is no answer of it.
    if (!(from == w.lobby) && !(from == probePort(w))) return;
    switch (m.type) {
        case LobbyType::probed:
            if (w.stage != LobbyStage::probing || m.probed.key != w.key || m.probed.port != 1) return;
            w.probeSeen = m.probed.seen;
            ask(w, now, out);
            return;
        case LobbyType::registered:
            if (!w.host || w.stage != LobbyStage::asking || m.registered.hostKey != w.key) return;
            w.registered = true;
            w.code = m.registered.code;
            w.seen = m.registered.seen;
            w.nat = m.registered.nat;
            w.silent = false;
            w.refused = false;
            if (m.registered.refreshSeconds > 0) w.refreshMillis = m.registered.refreshSeconds * 1000.0;
            hostWaits(w, now + w.refreshMillis);
            return;
        case LobbyType::matched:
            if (m.matched.role != (w.host ? LobbyRole::host : LobbyRole::guest)) return;
            if (w.host && (!w.registered || m.matched.code != w.code)) return;
            matchedBy(w, m.matched, now, out);
            return;
        case LobbyType::error:
            if (w.stage == LobbyStage::failed || w.stage == LobbyStage::ready) {
                if (m.error.reason == LobbyRefusal::relayLimit) refusedBy(w, m.error, now);
                return;
            }
            if (m.error.reason != LobbyRefusal::relayLimit && w.stage != LobbyStage::asking) return;
            refusedBy(w, m.error, now);
            return;
        default: return;
    }
}

void lobbyWalkTick(LobbyWalk& w, double now, std::vector<LobbyDatagram>& out) {
    if (w.host && now - w.punchFrom < hostPunchMillis && now - w.punchedAt >= lobbyPunchMillis) punch(w, now, out);
    switch (w.stage) {
        case LobbyStage::probing:
            if (now - w.sentAt < lobbyRetryMillis) return;
            if (++w.tries <= probeTries) {
                sendProbe(w, now, out);
            } else {
                w.probeSeen = {};  // no probe: the router stays unjudged
                ask(w, now, out);
            }
            return;
        case LobbyStage::asking:
            if (now - w.sentAt < lobbyRetryMillis) return;
            if (++w.tries <= lobbyTries) {
                sendRequest(w, now, out);
                return;
            }
            w.silent = true;
            if (w.host) hostWaits(w, now + w.refreshMillis);
            else w.stage = LobbyStage::failed;
            return;
        case LobbyStage::waiting:
            if (now < w.refreshAt) return;
            if (w.registered) {
                // A probe with each refresh keeps the router's judgement fresh for the next.
                out.push_back({probePort(w), encodeLobbyProbe({w.key})});
                ++w.sequence;
                ask(w, now, out);
            } else {
                probeFirst(w, now, out);
            }
            return;
        case LobbyStage::punching:
            if (now - w.punchFrom >= lobbyPunchGiveUpMillis) {
                // No punch came through: the relay instead.
                w.askedRelay = true;
                ask(w, now, out);
            } else if (now - w.punchedAt >= lobbyPunchMillis) {
                punch(w, now, out);
            }
            return;
        case LobbyStage::ready:
        case LobbyStage::failed: return;
    }
}

double lobbyWalkWithinMillis(const LobbyWalk& w, double now) {
    double within = 1000;
    if (w.stage == LobbyStage::punching || (w.host && now - w.punchFrom < hostPunchMillis))
        within = std::min(within, lobbyPunchMillis - (now - w.punchedAt));
    if (w.stage == LobbyStage::probing || w.stage == LobbyStage::asking)
        within = std::min(within, lobbyRetryMillis - (now - w.sentAt));
    if (w.stage == LobbyStage::waiting) within = std::min(within, w.refreshAt - now);
    return std::max(within, 0.0);
}

void lobbyHostEnd(LobbyWalk& w, std::vector<LobbyDatagram>& out) {
    if (w.host && w.registered) out.push_back({w.lobby, encodeLobbyUnregister({w.code, w.key})});
    w.registered = false;
    w.stage = LobbyStage::failed;
}

void lobbyHostGuestIn(LobbyWalk& w) { w.punchFrom = -1e18; }
