// The steps the session's own files share (session.cpp, host_door.cpp,
// guest_side.cpp, race_lockstep.cpp); the game never calls these.
#pragma once

#include <string>

#include "net/session.h"

// Timings of the session, in milliseconds.
constexpr double netKnockMillis = 1000;      // a guest that connected must say hello within this
constexpr double netWrongCodeMillis = 1000;  // after an address's first wrong join code, its next is looked at this much later; doubling
constexpr double netWrongCodeMostMillis = 60000;     // but never more than this
constexpr double netWrongCodeMemoryMillis = 600000;  // an address's wrong codes are forgotten this long after its last
constexpr size_t netWrongCodeAddresses = 1024;       // at most this many addresses are remembered
constexpr double netCodeChecksPerSecond = 10;        // join codes checked at most, from all addresses together
constexpr double netCodeChecksAtOnce = 10;           // and at most this many in a burst
constexpr double netHoldMillis = 30000;      // a side not heard of (or sending no keys for the pass waited for) this long is gone
constexpr double netQuietMillis = 2500;      // a side not heard of this long is waited for, and the wait is shown
constexpr double netAliveMillis = 250;       // a side that has sent nothing for this long says it is there
constexpr double netLingerMillis = 40000;    // after a race, its last keys are sent again until the other side has ended it too
constexpr double netResendMillis = 20;       // a stalled side sends its keys again this often
constexpr double netJoinMillis = 10000;      // a guest waits this long for the host's answer
constexpr double netHelloMillis = 30000;     // once connected, this long for the answer to its hello (strangers may be ahead of it)
constexpr double netEscapeMillis = 300;      // an Escape typed here ends the race here once its pass has waited this long

// session.cpp
int netOtherPeer(const NetSession& s);
// To the other side, on the reliable or the unreliable channel.
void netSend(NetSession& s, const std::string& bytes, bool reliable);
// To `peer` on the reliable channel, at once.
void netSendTo(NetSession& s, int peer, const std::string& bytes);
// Something happened: the game hears of it; a `standing` event is also what
// the host's menu or the guest's window says from now on.
void netReport(NetSession& s, const NetEvent& event, bool standing);
// The other side is gone (it left, it was silent, it broke the protocol).
void netLose(NetSession& s, NetEventKind why);
// A message from the joined other side.
void netReceive(NetSession& s, const std::string& bytes);

// host_door.cpp
void netHostLinkEvent(NetSession& s, const NetLinkEvent& e);
// Once a serve: the held hello is answered, a silent knocker sent away.
void netTendDoor(NetSession& s, double now);

// guest_side.cpp
void netGuestLinkEvent(NetSession& s, const NetLinkEvent& e);
// Once a serve while knocking: gives up once the join's time is over.
void netTendKnock(NetSession& s, double now);
// The host's link broke: the guest knocks again with its token.
void netKnockAgain(NetSession& s);
void netStartCame(NetSession& s, const NetStart& start);

// race_lockstep.cpp
// The race cannot go on with the other side: the game ends it here.
void netEndLockstep(NetSession& s);
// False if the keys break the protocol.
bool netKeysCame(NetSession& s, const NetKeys& keys);
// False for a race out of range: one the host has not started.
bool netRaceInRange(const NetSession& s, uint32_t race);
bool netHoldCame(NetSession& s, NetType type, uint32_t race);
bool netRaceEndCame(NetSession& s, const NetRaceEnd& end);
void netOutOfStepCame(NetSession& s, uint32_t race);
void netRaceCutCame(NetSession& s, uint32_t race);
// Once a serve: after the race its last keys go again until the other side has ended it too.
void netLinger(NetSession& s, double now);
// The other side is back after a break: what of the race it may have missed goes again.
void netSendAgain(NetSession& s);
