// The in-memory transport: a few ends of a simulated network in this one
// process, on a simulated clock that only the caller moves, with a delay,
// jitter, loss and a break in which nothing gets through. Each end is a
// NetTransport of its own, so that a host's session, a guest's and a hostile
// peer talk to each other in one test, without sockets or ENet.
//
// Like ENet: a connect reaches a listening end after the delay and is
// answered after another (an end that does not answer ends the try after
// 3 s); the unreliable channel loses datagrams and drops one older than the
// newest taken; the reliable one loses none and keeps their order (a lost
// datagram comes a round trip later, one sent during a break once it is
// over); a break longer than 8 s ends the connection on both ends (ENet's
// pings go unanswered). An end's address may change under its connections,
// as a guest's does when it moves to another network.
#pragma once

#include <cstdint>
#include <string>

#include "net/transport.h"

// The ends there are: the first is usually the host, the others guests (or
// strangers at its door).
constexpr int memoryEndCount = 128;

struct MemoryLinkConditions {
    double delayMillis;    // one way, each direction
    double jitterMillis;   // plus or minus, uniform, on each datagram
    double lossPercent;    // of the datagrams (reliable ones come again a round trip later)
    double breakFrom;      // nothing gets through from this time (ms of the simulated clock) ...
    double breakTo;        // ... until this one
    uint32_t seed;         // of the jitter's and the loss's draws
};

// Called by a test before it starts: no end is open, the clock stands at 0.
void memoryNetReset(const MemoryLinkConditions& conditions);
// A break from `from` to `to` (simulated milliseconds), in place of the one set before.
void memoryNetBreak(double from, double to);
// End `end` is known by a new address from now on: its connections are gone
// for it at once, while the other ends hear nothing more of them.
void memoryNetMoveEnd(int end);
// Moves the simulated clock on; what falls due meanwhile waits to be received.
void memoryNetAdvance(double millis);
double memoryNetNow();
// End `end`'s transport (0 to memoryEndCount - 1) and the address the others connect to it by.
const NetTransport& memoryTransport(int end);
std::string memoryEndAddress(int end);
