// The session's common ground: serving the link, the other side's silence
// and its going, the messages of a joined session, leaving. Whatever the
// other side sends is checked: a message that breaks the protocol ends the
// connection, a side that is silent for 2.5 s is taken for gone.
#include "net/session.h"

#include <algorithm>

#include "net/session_steps.h"

// Runs the session on both sides of a two-player link. Netserve empties the link into the host's
// or guest's handler, then does the timed work and flushes what was queued. A joined side's
// messages pass through netReceive to the race steps, and every breach ends in netLose. What
// happened reaches the game only through the event queue. A peer of -1 with `paired` still set
// means a break being waited out; netLose clears both.
int netOtherPeer(const NetSession& s) { return s.role == NetRole::host ? s.guest : s.host; }

void netSend(NetSession& s, const std::string& bytes, bool reliable) {
    // In a break whose link is gone it goes nowhere; what matters goes again once the other side is back.
    if (netOtherPeer(s) >= 0) s.setup.link.send(netOtherPeer(s), bytes, reliable);
    // Stamped even when no peer is there; each call puts off the next alive signal by
    // netAliveMillis.
    s.lastSentAnyAt = s.setup.link.now();
}

void netSendTo(NetSession& s, int peer, const std::string& bytes) {
    s.setup.link.send(peer, bytes, true);
    s.setup.link.flush();
}

void netReport(NetSession& s, const NetEvent& event, bool standing) {
    s.events.push_back(event);
    if (standing) s.latest = event;
}

// The role stays, so netServe goes on tending this side's door or knock. The peer becomes -1 at
// once, although the link reports the disconnect only later, as an event.
void netLose(NetSession& s, NetEventKind why) {
    netEndLockstep(s);
    s.ended = false;
    s.paired = false;
    s.rejoining = false;
    s.passWaitedFrom = 0;
    s.raceCut = false;
    if (s.role == NetRole::host) {
        if (s.guest >= 0) s.setup.link.disconnect(s.guest);
        s.guest = -1;
        netReport(s, {why, 0, {}, {}}, true);
    } else {
        if (s.host >= 0) s.setup.link.disconnect(s.host);
        s.host = -1;
        netReport(s, {why, 0, {}, {}}, true);
        // Not standing, so `latest` keeps the reason while the queue tells the game to end its
        // race.
        netReport(s, {NetEventKind::endRace, 0, {}, {}}, false);
    }
}

void netReceive(NetSession& s, const std::string& bytes) {
    NetMessage m{};
    std::string why;
    if (!decodeMessage(bytes, m, why)) {
        netLose(s, NetEventKind::otherBroke);
        return;
    }
    const bool host = s.role == NetRole::host;
    // A case that returns has dealt with its message; one that breaks falls to the netLose below.
    switch (m.type) {
        case NetType::keys:
            if (!netKeysCame(s, m.keys)) netLose(s, NetEventKind::otherBroke);
            return;
        case NetType::start:
            if (host) break;
            netStartCame(s, m.start);
            return;
        case NetType::pause:
        case NetType::resume:
            if (!netHoldCame(s, m.type, m.race)) break;
            return;
        case NetType::raceEnd:
            if (!netRaceEndCame(s, m.raceEnd)) break;
            return;
        case NetType::outOfStep:
        case NetType::raceCut:
        case NetType::skip:
            // The range is checked before the race number is used; a skip in range but for another
            // race is dropped without penalty.
            if (!netRaceInRange(s, m.race)) break;
            if (m.type == NetType::outOfStep) netOutOfStepCame(s, m.race);
            else if (m.type == NetType::raceCut) netRaceCutCame(s, m.race);
            else if (s.inLockstep && m.race == s.lockstep.race) netReport(s, {NetEventKind::skipCountdown, 0, {}, {}}, false);
            return;
        case NetType::leave: netLose(s, NetEventKind::otherLeft); return;
        case NetType::alive: return;
        case NetType::hello:
        case NetType::welcome:
        case NetType::refuse: break;
    }
    netLose(s, NetEventKind::otherBroke);
}

NetRole netRole(const NetSession& s) { return s.role; }

bool netJoined(const NetSession& s) { return s.paired; }

namespace {

// How long the other side has not been heard of, or has sent no keys for the pass waited for.
double quietMillis(const NetSession& s, double now) {
    double quiet = now - s.lastHeardAt;
    // Alive signals cannot hide missing keys. With now 10000, last heard at 9900, a pass waiting
    // since 4000 and keys last at 6000, the quiet is 4000, not 100.
    if (s.passWaitedFrom > 0) quiet = std::max(quiet, now - std::max(s.passWaitedFrom, s.keysCameAt));
    return quiet;
}

}  // namespace

double netWaitLeftMillis(const NetSession& s) {
    if (!s.paired) return -1;
    const double now = s.setup.link.now();
    const double quiet = quietMillis(s, now);
    // A broken link or a waiting pass counts as waiting at once; only plain silence has to reach
    // netQuietMillis first.
    if (netOtherPeer(s) >= 0 && s.passWaitedFrom <= 0 && quiet < netQuietMillis) return -1;
    // Never below 0, since -1 means no wait: a quiet of 4000 leaves 26000.
    return std::max(netHoldMillis - quiet, 0.0);
}

int netFd(const NetSession& s) { return s.role == NetRole::none && !s.joining ? -1 : s.setup.link.fd(); }

int netServeWithinMillis(const NetSession& s) {
    // Asked before the role, which is still none while a guest knocks.
    if (s.joining) return netLinkServiceMillis;
    if (s.role == NetRole::none) return -1;
    // The shorter wait lets netLinger resend the last keys on time.
    if (s.ended && !s.otherEnded) return int(netResendMillis);
    return netLinkServiceMillis;
}

void netServe(NetSession& s) {
    if (s.role == NetRole::none && !s.joining) return;
    NetLinkEvent e{};
    while (s.setup.link.receive(e)) {
        if (s.role == NetRole::host) netHostLinkEvent(s, e);
        else netGuestLinkEvent(s, e);
    }
    // Read after the events are drained, so datagrams that queued up during a long wait count
    // before the silence is judged.
    const double now = s.setup.link.now();
    if (s.joining) {
        netTendKnock(s, now);
        s.setup.link.flush();
        return;
    }
    if (s.role == NetRole::none) return;  // turned away while serving
    if (s.role == NetRole::host) netTendDoor(s, now);
    else netTendKnock(s, now);
    if (s.paired && quietMillis(s, now) > netHoldMillis) netLose(s, NetEventKind::otherLost);
    // Unreliable is enough: at 250 ms apart, several must be lost in a row before the other side
    // sees 2500 ms of quiet.
    if (netOtherPeer(s) >= 0 && now - s.lastSentAnyAt >= netAliveMillis) netSend(s, encodeSignal(NetType::alive, 0), false);
    netLinger(s, now);
    s.setup.link.flush();
}

bool netTakeEvent(NetSession& s, NetEvent& event) {
    if (s.events.empty()) return false;
    event = s.events.front();
    s.events.pop_front();
    return true;
}

double netRoundTrip(const NetSession& s) { return s.setup.link.peer(netOtherPeer(s)).roundTrip; }

uint32_t netInputDelay(const NetSession& s) {
    const NetLinkPeer about = s.setup.link.peer(netOtherPeer(s));
    return lockstepDelayPasses(about.roundTrip, about.deviation, s.setup.frameMillis, s.setup.passesPerSecond);
}

void netLeave(NetSession& s) {
    if (s.role == NetRole::none) return;
    // Queued before the close, whose last flush is its only chance to get out.
    if (netOtherPeer(s) >= 0) netSend(s, encodeSignal(NetType::leave, 0), true);
    s.setup.link.close();
    s.role = NetRole::none;
    s.paired = false;
    s.rejoining = false;
    s.joining = false;
}

// Unlike netLeave it does not look at the role, so it also closes the link of a guest still
// knocking.
void netClose(NetSession& s) {
    s.setup.link.close();
    s.joining = false;
    s.role = NetRole::none;
}
