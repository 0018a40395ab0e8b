// The host's door. A guest connects with its protocol version and then says
// hello with the join code, its font and its player's name (one the settings
// editor takes, else the hello is broken); the host lets one guest in and
// turns every other away with the reason: busy, another version, a wrong
// code, another font, or a first message that is no hello.
//
// No stranger can block the door for the friend: any number may knock at
// once, and each is answered on its own. One that says no hello within a
// second is sent away. A wrong code makes only that address wait: its next
// hello is looked at a second later, then two, four, ... up to a minute.
// All addresses together have their codes checked at most ten times a
// second (hellos beyond that wait their turn: those from addresses with
// fewer wrong codes first, then in the order they came), so that many
// addresses guess no faster than that and the friend is not kept waiting.
// Wrong codes are news for the host's menu, as is a guest with another font.
//
// A joined guest whose link broke comes back with the token of its welcome
// and takes its place again, wherever it knocks from; no other hello is
// read while the guest is paired (busy), and an unknown token is refused.
#include <algorithm>
#include <random>
#include <utility>

#include "net/session.h"
#include "net/session_steps.h"

namespace {

void refuse(NetSession& s, int peer, NetRefusal why) {
    netSendTo(s, peer, encodeRefuse({why, netProtocolVersion, s.setup.font}));
    s.setup.link.disconnect(peer);
}

NetWrongCodes* wrongCodesOf(NetSession& s, const std::string& address) {
    for (NetWrongCodes& w : s.wrongCodes)
        if (w.address == address) return &w;
    return nullptr;
}

// A wrong code from `address`: its next hello waits, twice as long as the last time.
void countWrongCode(NetSession& s, const std::string& address, double now) {
    NetWrongCodes* w = wrongCodesOf(s, address);
    if (w == nullptr) {
        if (s.wrongCodes.size() >= netWrongCodeAddresses) {
            // The one heard of longest ago makes room.
            const auto oldest = std::min_element(s.wrongCodes.begin(), s.wrongCodes.end(),
                                                 [](const NetWrongCodes& a, const NetWrongCodes& b) { return a.lastAt < b.lastAt; });
            s.wrongCodes.erase(oldest);
        }
        s.wrongCodes.push_back({address, 0, now, now});
        w = &s.wrongCodes.back();
    }
    ++w->count;
    double wait = netWrongCodeMillis;
    for (uint32_t i = 1; i < w->count && wait < netWrongCodeMostMillis; ++i) wait *= 2;
    w->waitUntil = now + std::min(wait, netWrongCodeMostMillis);
    w->lastAt = now;
    netReport(s, {NetEventKind::wrongCodes, w->count, {}, {}, address}, true);
}

// Answers one knocker's hello; false if it must wait (its address's wait, or
// no code check left for now).
bool answerHello(NetSession& s, const NetKnocker& k, double now) {
    NetMessage m{};
    std::string why;
    if (!decodeMessage(k.hello, m, why) || m.type != NetType::hello || m.hello.protocol != netProtocolVersion) {
        // A hello of this version that is not well formed (a name no editor takes, say) is broken.
        const bool otherVersion = m.type == NetType::hello && m.hello.protocol != netProtocolVersion;
        refuse(s, k.peer, otherVersion ? NetRefusal::otherVersion : NetRefusal::brokenHello);
        return true;
    }
    if (s.paired && m.hello.token == 0) {
        // Once a guest is in, no code is read any more.
        refuse(s, k.peer, NetRefusal::busy);
        return true;
    }
    if (const NetWrongCodes* w = wrongCodesOf(s, k.address); w != nullptr && now < w->waitUntil) return false;
    if (s.codeChecks < 1) return false;
    s.codeChecks -= 1;
    if (m.hello.code != s.code && (s.inviteCheck == 0 || m.hello.code != s.inviteCheck)) {
        refuse(s, k.peer, NetRefusal::wrongCode);
        countWrongCode(s, k.address, now);
        return true;
    }
    if (m.hello.token != 0 && (!s.paired || m.hello.token != s.token)) {
        refuse(s, k.peer, NetRefusal::unknownGuest);
        return true;
    }
    if (s.paired) {
        // The guest is back after a break: its old link, if the host still has one, goes.
        if (s.guest >= 0 && s.guest != k.peer) s.setup.link.disconnect(s.guest);
        s.guest = k.peer;
        s.lastHeardAt = s.keysCameAt = now;
        if (s.passWaitedFrom > 0) s.passWaitedFrom = now;
        s.guestAddress = k.address;
        netSendTo(s, k.peer, encodeWelcome(s.token));
        netReport(s, {NetEventKind::otherBack, 0, {}, {}}, false);
        netSendAgain(s);
        return true;
    }
    if (m.hello.font != s.setup.font) {
        refuse(s, k.peer, NetRefusal::otherFont);
        netReport(s, {NetEventKind::otherFont, 0, {}, m.hello.font, {}}, true);
        return true;
    }
    s.guest = k.peer;
    s.paired = true;
    s.lastHeardAt = s.keysCameAt = now;
    s.guestAddress = k.address;
    s.guestName = m.hello.name;
    std::random_device entropy;
    s.token = (uint64_t(entropy()) << 32 | entropy()) | 1;
    netReport(s, {NetEventKind::guestJoined, 0, {}, {}, {}}, true);
    netSendTo(s, k.peer, encodeWelcome(s.token));
    return true;
}

NetKnocker* knockerOf(NetSession& s, int peer) {
    for (NetKnocker& k : s.knockers)
        if (k.peer == peer) return &k;
    return nullptr;
}

void forgetKnocker(NetSession& s, int peer) {
    std::erase_if(s.knockers, [&](const NetKnocker& k) { return k.peer == peer; });
}

}  // namespace

bool netHostStart(NetSession& s, const NetSetup& setup, uint16_t port, std::string& error) {
    s.setup = setup;
    if (!s.setup.link.listen(port, error)) return false;
    s.role = NetRole::host;
    s.port = port;
    std::random_device entropy;
    s.code = 100000 + entropy() % 900000;
    s.codeChecks = netCodeChecksAtOnce;
    s.codeChecksAt = s.setup.link.now();
    return true;
}

void netHostLinkEvent(NetSession& s, const NetLinkEvent& e) {
    switch (e.kind) {
        case NetLinkEvent::connected:
            // A paired guest's hello is still awaited: the guest itself may
            // come back after a break. Strangers are told "busy" once they say hello.
            if (e.data != netProtocolVersion) {
                refuse(s, e.peer, NetRefusal::otherVersion);
            } else {
                forgetKnocker(s, e.peer);
                s.knockers.push_back({e.peer, s.setup.link.peer(e.peer).address, s.setup.link.now(), {}});
            }
            return;
        case NetLinkEvent::received:
            if (e.peer == s.guest) {
                s.lastHeardAt = s.setup.link.now();
                netReceive(s, e.bytes);
            } else if (NetKnocker* k = knockerOf(s, e.peer); k != nullptr && k->hello.empty()) {
                k->hello = e.bytes.empty() ? std::string(1, '\0') : e.bytes;
            }
            return;
        case NetLinkEvent::disconnected:
            if (e.peer == s.guest) {
                // Held: the guest knocks again by itself.
                s.guest = -1;
                netReport(s, {NetEventKind::otherAway, 0, {}, {}, {}}, false);
            }
            forgetKnocker(s, e.peer);
            return;
    }
}

void netTendDoor(NetSession& s, double now) {
    s.codeChecks = std::min(netCodeChecksAtOnce, s.codeChecks + (now - s.codeChecksAt) * netCodeChecksPerSecond / 1000);
    s.codeChecksAt = now;
    std::erase_if(s.wrongCodes, [&](const NetWrongCodes& w) { return now - w.lastAt > netWrongCodeMemoryMillis; });
    // Answered, waiting, or sent away for saying nothing: those from
    // addresses with fewer wrong codes first, each group in the order they
    // knocked. Strangers whose codes were wrong before wait behind the
    // friend's first hello, however many there are: they cannot keep the
    // code checks to themselves.
    std::vector<NetKnocker> waiting;
    std::vector<std::pair<uint32_t, NetKnocker>> knockers;
    for (NetKnocker& k : s.knockers) {
        const NetWrongCodes* w = wrongCodesOf(s, k.address);
        knockers.emplace_back(w == nullptr ? 0 : w->count, std::move(k));
    }
    s.knockers.clear();
    std::stable_sort(knockers.begin(), knockers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [wrong, k] : knockers) {
        if (!k.hello.empty()) {
            if (!answerHello(s, k, now)) waiting.push_back(k);
        } else if (now - k.knockedAt > netKnockMillis) {
            s.setup.link.disconnect(k.peer);
        } else {
            waiting.push_back(k);
        }
    }
    // Peers that knocked while these were answered (none can: the link's
    // events come in netServe) stay after them.
    waiting.insert(waiting.end(), s.knockers.begin(), s.knockers.end());
    s.knockers = std::move(waiting);
}
