// The host's door. A guest connects with its protocol version and then says
// hello with the join code and its font; the host lets one guest in at a
// time and turns every other away with the reason: busy, another version, a
// wrong code (and the next try is looked at a second later), another font,
// or a first message that is no hello. A guest that says nothing is sent
// away after a while. Only the font's refusal is news for the host's menu.
// A joined guest whose link broke comes back with the token of its welcome
// and takes its place again, wherever it knocks from.
#include <random>

#include "net/session.h"
#include "net/session_steps.h"

namespace {

void refuse(NetSession& s, int peer, NetRefusal why) {
    netSendTo(s, peer, encodeRefuse({why, netProtocolVersion, s.setup.font}));
    s.setup.link.disconnect(peer);
}

void answerHello(NetSession& s) {
    const int peer = s.knocking;
    NetMessage m{};
    std::string why;
    s.knocking = -1;
    if (!decodeMessage(s.hello, m, why) || m.type != NetType::hello || m.hello.protocol != netProtocolVersion) {
        refuse(s, peer, m.type == NetType::hello ? NetRefusal::otherVersion : NetRefusal::brokenHello);
        return;
    }
    if (m.hello.code != s.code) {
        // Not a word on the host's screen; the next try waits a while.
        refuse(s, peer, NetRefusal::wrongCode);
        s.wrongCodeUntil = s.setup.link.now() + netWrongCodeMillis;
        return;
    }
    const NetLinkPeer about = s.setup.link.peer(peer);
    if (m.hello.token != 0 && (!s.paired || m.hello.token != s.token)) {
        refuse(s, peer, NetRefusal::unknownGuest);
        return;
    }
    if (s.paired) {
        if (m.hello.token == 0) {
            refuse(s, peer, NetRefusal::busy);
            return;
        }
        // The guest is back after a break: its old link, if the host still has one, goes.
        if (s.guest >= 0 && s.guest != peer) s.setup.link.disconnect(s.guest);
        s.guest = peer;
        s.lastHeardAt = s.keysCameAt = s.setup.link.now();
        if (s.passWaitedFrom > 0) s.passWaitedFrom = s.lastHeardAt;
        s.guestAddress = about.address;
        netSendTo(s, peer, encodeWelcome(s.token));
        netReport(s, {NetEventKind::otherBack, 0, {}, {}}, false);
        netSendAgain(s);
        return;
    }
    if (m.hello.font != s.setup.font) {
        refuse(s, peer, NetRefusal::otherFont);
        netReport(s, {NetEventKind::otherFont, 0, {}, m.hello.font}, true);
        return;
    }
    s.guest = peer;
    s.paired = true;
    s.lastHeardAt = s.keysCameAt = s.setup.link.now();
    s.guestAddress = about.address;
    std::random_device entropy;
    s.token = (uint64_t(entropy()) << 32 | entropy()) | 1;
    netReport(s, {NetEventKind::guestJoined, 0, {}, {}}, true);
    netSendTo(s, peer, encodeWelcome(s.token));
}

}  // namespace

bool netHostStart(NetSession& s, const NetSetup& setup, uint16_t port, std::string& error) {
    s.setup = setup;
    if (!s.setup.link.listen(port, error)) return false;
    s.role = NetRole::host;
    s.port = port;
    std::random_device entropy;
    s.code = 100000 + entropy() % 900000;
    return true;
}

void netHostLinkEvent(NetSession& s, const NetLinkEvent& e) {
    switch (e.kind) {
        case NetLinkEvent::connected:
            if (s.knocking >= 0) {
                refuse(s, e.peer, NetRefusal::busy);
            } else if (e.data != netProtocolVersion) {
                refuse(s, e.peer, NetRefusal::otherVersion);
            } else {
                s.knocking = e.peer;
                s.knockedAt = s.setup.link.now();
                s.hello.clear();
            }
            return;
        case NetLinkEvent::received:
            if (e.peer == s.guest) {
                s.lastHeardAt = s.setup.link.now();
                netReceive(s, e.bytes);
            } else if (e.peer == s.knocking && s.hello.empty()) {
                s.hello = e.bytes;
                if (s.hello.empty()) s.hello = std::string(1, '\0');
            }
            return;
        case NetLinkEvent::disconnected:
            if (e.peer == s.guest) {
                // Held: the guest knocks again by itself.
                s.guest = -1;
                netReport(s, {NetEventKind::otherAway, 0, {}, {}}, false);
            }
            if (e.peer == s.knocking) s.knocking = -1;
            return;
    }
}

void netTendDoor(NetSession& s, double now) {
    if (s.knocking < 0) return;
    if (!s.hello.empty() && now >= s.wrongCodeUntil) {
        answerHello(s);
    } else if (now - s.knockedAt > netKnockMillis) {
        s.setup.link.disconnect(s.knocking);
        s.knocking = -1;
    }
}
