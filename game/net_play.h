// Network play: two machines, one race. The host keeps its terminal menu and
// settings and steers player 1; the guest has only the race window and steers
// player 2. At each race's start the host sends everything the race depends
// on (the settings, the gauge marks, the seed, the input delay); then both
// run it in lockstep (net/lockstep.h), pass for pass, and both save its
// replay. The game's backend calls these at its stages and in its waits; what
// the other side asks of it (hold the race, go on, end it) it reads back here.
#pragma once

#include <cstdint>
#include <string>

#include "net/net_messages.h"
#include "platform/key_codes.h"

enum class NetRole : uint8_t {
    none,   // a game of one machine
    host,   // --host: the menu here, a guest may join
    guest,  // --join: the window only, the host's races
};

// What the other side has asked for since the backend last looked.
enum class NetRequest : uint8_t {
    none,
    hold,      // the other side paused the race
    goOn,      // the other side let it go on
    cutStart,  // the other side ended the start pause by Escape
    endRace,   // the race cannot go on: the other side is gone, or the races are out of step
    nextRace,  // guest: the host has started the next race
};

// ---- Starting

// Called by main for --host: listens on `port` and makes this run's join
// code. False with `error` set if it cannot listen.
bool netHostStart(uint16_t port, std::string& error);
// Called by main for --join: connects to `host`:`port` with the join code
// and waits for the host's answer. On a refusal or a failure it says why on
// standard error and ends the program (status 2 for a refusal, 1 otherwise).
void netGuestJoin(const std::string& host, uint16_t port, const std::string& code);
NetRole netRole();
// Whether the other side is there: the host has a guest, the guest its host.
bool netJoined();

// ---- Waiting

// The socket the backend's waits poll with the terminal and the window, -1 if none.
int netFd();
// The longest a wait may last before the next netServe, or -1 for no limit.
int netServeWithinMillis();
// Called after every wait: takes the link's events and messages, answers
// guests, sends what is due. True if the host's menu note has changed.
bool netServe();
// The next request of the other side, taken; none if there is none.
NetRequest netTakeRequest();
// The host's line under the menu: where to join and the code, who joined,
// the round trip and input delay, or what went wrong; "" when not hosting.
std::string netMenuNote();
// Something happened that the user should hear (the other side is gone): the
// backend rings the bell. True once per event.
bool netTakeBell();
// What the guest's window says between races and why a race ended (German, code page 437).
std::string netGuestNotice();
// The name of the side that is waited for, or that paused (code page 437).
std::string netOtherName();

// ---- A race

// Called as a race draws its seed, with the seed the clock gives: the seed
// the race draws (the host's for the guest), and the host sends the race's
// start when a guest is joined. From now on the race is in lockstep.
uint64_t netRaceSeed(uint64_t clockSeed);
// Whether the current race runs in lockstep with the other side.
bool netInLockstep();
// The guest: the race's start the host sent, waiting to be run (nullptr if none yet).
const NetStart* netPendingStart();
// The guest: how much of the host's start pause is left now, in milliseconds.
double netStartPauseLeft();
// A key typed here for the race: the host's player 2 keys are dropped, the
// guest's player 1 keys become player 2's; the rest is stamped for the other
// side too. Only in lockstep.
void netTypeKey(KeyStroke key);
// Escape in the start pause, for both sides.
void netEscapeInStartPause();
// The user here paused the race, or let it go on.
void netHold();
void netGoOn();
// As `pass` is about to begin: whether its keys are all here (if not, the
// backend waits, serving, and asks again).
bool netPassReady(uint32_t pass);
// Once ready: queues the pass's keys (both sides' in the same order) and
// takes the surface's fingerprint when one is due.
void netPassKeys(uint32_t pass);
// Once a frame (and every few milliseconds while waiting for the other side's
// keys): sends this side's keys.
void netFrameEnds(bool stalled);
// The backend waited `millis` for the other side's keys before a pass.
void netStalled(double millis);
// The race's passes are over (crashes, Escape): its end and last picture go
// to the other side, which compares them; the lockstep ends.
void netRaceEnds(uint32_t passes, uint32_t picture);

// ---- Leaving

// The guest leaves (Escape or its window closed between races), or either
// side ends: the other side is told.
void netLeave();
