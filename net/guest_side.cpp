// The guest's side: knocking at the host's door with the join code until it
// is let in, turned away, or the host does not answer; then the host's races'
// starts, each waiting until the game runs it. When the link to the host
// breaks, the guest knocks again by itself with the token the host's welcome
// gave it, try after try, until the host lets it back in or the session's
// wait is over; the race goes on where it stood.
#include <algorithm>

#include "net/session.h"
#include "net/session_steps.h"

namespace {

constexpr double retryMillis = 1000;  // a knock that cannot even start is tried again this much later

void knock(NetSession& s) {
    std::string error;
    s.host = -1;
    s.retryAt = 0;
    if (!s.setup.link.connect(s.hostAddress, s.hostPort, netProtocolVersion, error))
        s.retryAt = s.setup.link.now() + retryMillis;
}

// An event of the link while knocking.
void knockEvent(NetSession& s, const NetLinkEvent& e) {
    if (e.kind == NetLinkEvent::connected) {
        s.host = e.peer;
        netSendTo(s, e.peer, encodeHello({netProtocolVersion, s.joinCode, s.setup.font, 0, s.ownName}));
        // The host's door answers hellos a few a second: a crowd of
        // strangers at it may keep this one waiting for a while.
        s.giveUpAt = std::max(s.giveUpAt, s.setup.link.now() + netHelloMillis);
        return;
    }
    if (e.kind == NetLinkEvent::disconnected) {
        // Let in, then sent away unanswered: the door drops a knocker whose
        // hello has not come within a second, as a lossy link may delay it.
        // The next try, until the join's time is up.
        const bool wasIn = s.host >= 0;
        if (s.knockOn || (wasIn && s.setup.link.now() < s.giveUpAt)) {
            knock(s);
            return;
        }
        s.joining = false;
        netReport(s, {NetEventKind::noConnection, 0, {}, {}}, true);
        return;
    }
    NetMessage m{};
    std::string why;
    if (!decodeMessage(e.bytes, m, why)) return;
    if (m.type == NetType::refuse) {
        s.joining = false;
        s.knockOn = false;
        netReport(s, {NetEventKind::refused, 0, m.refuse, {}}, true);
    } else if (m.type == NetType::welcome) {
        s.joining = false;
        s.knockOn = false;
        s.role = NetRole::guest;
        s.paired = true;
        s.token = m.token;
        s.lastHeardAt = s.keysCameAt = s.setup.link.now();
        netReport(s, {NetEventKind::joined, 0, {}, {}}, true);
    }
}

// An event of the link while knocking again after a break.
void rejoinEvent(NetSession& s, const NetLinkEvent& e) {
    if (e.kind == NetLinkEvent::connected) {
        s.host = e.peer;
        netSendTo(s, e.peer, encodeHello({netProtocolVersion, s.joinCode, s.setup.font, s.token, s.ownName}));
        return;
    }
    if (e.kind == NetLinkEvent::disconnected) {
        knock(s);  // not answered (yet): the next try
        return;
    }
    NetMessage m{};
    std::string why;
    if (e.peer != s.host || !decodeMessage(e.bytes, m, why)) return;
    if (m.type == NetType::refuse && m.refuse.why == NetRefusal::unknownGuest) {
        // The host no longer knows this guest: it has given it up.
        netLose(s, NetEventKind::otherLost);
    } else if (m.type == NetType::refuse) {
        // Busy with another knocker, or at its wrong code's pause: the next try.
        s.setup.link.disconnect(e.peer);
    } else if (m.type == NetType::welcome) {
        s.rejoining = false;
        s.lastHeardAt = s.keysCameAt = s.setup.link.now();
        if (s.passWaitedFrom > 0) s.passWaitedFrom = s.lastHeardAt;
        netReport(s, {NetEventKind::otherBack, 0, {}, {}}, false);
        netSendAgain(s);
    }
}

}  // namespace

bool netJoinStart(NetSession& s, const NetSetup& setup, const std::string& host, uint16_t port, uint32_t code,
                  std::string& error) {
    s.setup = setup;
    if (!s.setup.link.connect(host, port, netProtocolVersion, error)) return false;
    s.joining = true;
    s.joinCode = code;
    s.hostAddress = host;
    s.hostPort = port;
    s.giveUpAt = s.setup.link.now() + netJoinMillis;
    return true;
}

void netJoinAgain(NetSession& s) {
    if (s.paired || s.joining || s.hostAddress.empty()) return;
    s.joining = true;
    s.knockOn = true;
    s.latest = NetEvent{};
    knock(s);
}

void netKnockAgain(NetSession& s) {
    s.rejoining = true;
    netReport(s, {NetEventKind::otherAway, 0, {}, {}}, false);
    knock(s);
}

void netGuestLinkEvent(NetSession& s, const NetLinkEvent& e) {
    if (s.joining) {
        knockEvent(s, e);
        return;
    }
    if (s.rejoining) {
        rejoinEvent(s, e);
        return;
    }
    if (s.role != NetRole::guest || e.peer != s.host) return;
    if (e.kind == NetLinkEvent::received) {
        s.lastHeardAt = s.setup.link.now();
        netReceive(s, e.bytes);
    }
    if (e.kind == NetLinkEvent::disconnected && s.paired) netKnockAgain(s);
}

void netTendKnock(NetSession& s, double now) {
    if ((s.joining || s.rejoining) && s.host < 0 && s.retryAt > 0 && now >= s.retryAt) knock(s);
    if (!s.joining || s.knockOn || now < s.giveUpAt) return;
    s.joining = false;
    netReport(s, {NetEventKind::noAnswer, 0, {}, {}}, true);
}

void netStartCame(NetSession& s, const NetStart& start) {
    // The host sends a race's start again when the guest comes back after a break.
    if (s.start.race != 0 && start.race <= s.start.race) return;
    s.start = start;
    s.startWaiting = true;
    s.startCameAt = s.setup.link.now();
    netReport(s, {NetEventKind::nextRace, 0, {}, {}}, false);
}

const NetStart* netPendingStart(const NetSession& s) { return s.startWaiting ? &s.start : nullptr; }

double netStartPauseLeft(const NetSession& s) {
    // The host's pause began half a round trip before its start came here.
    return s.start.startPauseMillis - netRoundTrip(s) / 2 - (s.setup.link.now() - s.startCameAt);
}
