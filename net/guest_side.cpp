// The guest's side: knocking at the host's door with the join code until it
// is let in, turned away, or the host does not answer; then the host's races'
// starts, each waiting until the game runs it.
#include "net/session.h"
#include "net/session_steps.h"

namespace {

// An event of the link while knocking.
void knockEvent(NetSession& s, const NetLinkEvent& e) {
    if (e.kind == NetLinkEvent::connected) {
        s.host = e.peer;
        netSendTo(s, e.peer, encodeHello({netProtocolVersion, s.joinCode, s.setup.font}));
        return;
    }
    if (e.kind == NetLinkEvent::disconnected) {
        s.joining = false;
        netReport(s, {NetEventKind::noConnection, 0, {}, {}}, true);
        return;
    }
    NetMessage m{};
    std::string why;
    if (!decodeMessage(e.bytes, m, why)) return;
    if (m.type == NetType::refuse) {
        s.joining = false;
        netReport(s, {NetEventKind::refused, 0, m.refuse, {}}, true);
    } else if (m.type == NetType::welcome) {
        s.joining = false;
        s.role = NetRole::guest;
        s.lastHeardAt = s.setup.link.now();
        netReport(s, {NetEventKind::joined, 0, {}, {}}, true);
    }
}

}  // namespace

bool netJoinStart(NetSession& s, const NetSetup& setup, const std::string& host, uint16_t port, uint32_t code,
                  std::string& error) {
    s.setup = setup;
    if (!s.setup.link.connect(host, port, netProtocolVersion, error)) return false;
    s.joining = true;
    s.joinCode = code;
    s.giveUpAt = s.setup.link.now() + netJoinMillis;
    return true;
}

void netGuestLinkEvent(NetSession& s, const NetLinkEvent& e) {
    if (s.joining) {
        knockEvent(s, e);
        return;
    }
    if (s.role != NetRole::guest || e.peer != s.host) return;
    if (e.kind == NetLinkEvent::received) {
        s.lastHeardAt = s.setup.link.now();
        netReceive(s, e.bytes);
    }
    if (e.kind == NetLinkEvent::disconnected) netLose(s, NetEventKind::otherLost);
}

void netTendKnock(NetSession& s, double now) {
    if (!s.joining || now < s.giveUpAt) return;
    s.joining = false;
    netReport(s, {NetEventKind::noAnswer, 0, {}, {}}, true);
}

void netStartCame(NetSession& s, const NetStart& start) {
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
