// Network play's session: two machines, one race. The host keeps its menu
// and settings and steers player 1; the guest has only the race window and
// steers player 2. At each race's start the host sends everything the race
// depends on (the settings, the gauge marks, the seed, the input delay); then
// both run it in lockstep (net/lockstep.h), pass for pass.
//
// The session is pure policy over the transport it is handed
// (net/transport.h): the game gives it the ENet link, the tests an in-memory
// one. It knows nothing of the game above it: the game hands in what it
// needs (the pace, the font, the surface's fingerprint, the score) and the
// session reports what happened as events, which the game words, rings the
// bell for and follows. It never ends the program and says nothing itself.
//
// Its parts: session.cpp (serving the link, the other side gone, leaving),
// host_door.cpp (the host's door: hellos, codes, refusals), guest_side.cpp
// (the guest's way in and its races' starts), race_lockstep.cpp (a race's
// keys, holds, fingerprints and end).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/lockstep.h"
#include "net/net_messages.h"
#include "net/transport.h"
#include "platform/key_codes.h"
#include "race/worms.h"

enum class NetRole : uint8_t {
    none,   // a game of one machine (or a guest still knocking)
    host,   // --host: the menu here, a guest may join
    guest,  // --join: the window only, the host's races
};

// What happened, in the order it happened. The first group ends a guest's
// knocking; the host hears of its door; then the other side gone or out of
// step; the last group asks something of the race here.
enum class NetEventKind : uint8_t {
    none,
    joined,         // guest: the host let this guest in
    refused,        // guest: the host turned this guest away (`refusal` says why)
    noConnection,   // guest: the link to the host broke before an answer
    noAnswer,       // guest: the host did not answer within the join's time
    guestJoined,    // host: a guest is in
    otherFont,      // host: a guest was turned away, it draws with `font`, this machine not
    wrongCodes,     // host: `pass` wrong join codes have come from `address`
    otherAway,      // the other side's link broke: it is waited for (the guest knocks again by itself)
    otherBack,      // the other side is back after a break: the race goes on where it stood
    otherLeft,      // the other side said it leaves
    otherLost,      // the other side was not heard of (or sent no keys for the pass waited for) too long
    otherBroke,     // the other side broke the protocol; it is dropped
    outOfStep,      // the races' fingerprints differ after `pass`; the race ends
    endsDiffer,     // both races ended, but not at the same pass with the same picture
    hold,           // the other side paused the race
    goOn,           // the other side let it go on
    cutStart,       // the other side ended the start pause by Escape
    skipCountdown,  // the other side skipped the start pause's wait to its countdown
    endRace,        // the race cannot go on: the other side is gone, or the races are out of step
    nextRace,       // guest: the host has started the next race
};

struct NetEvent {
    NetEventKind kind;
    uint32_t pass;        // outOfStep: the pass after which the fingerprints differ; wrongCodes: how many
    NetRefuse refusal;    // refused: the host's answer (why, its version, its font)
    NetFont font;         // otherFont: what the guest draws with
    std::string address = {};  // wrongCodes: the address they came from
};

// A peer at the host's door: connected, its hello not yet answered.
struct NetKnocker {
    int peer;             // the link's peer
    std::string address;  // where it knocks from
    double knockedAt;     // when it connected
    std::string hello;    // its first message, "" until it came
};

// An address that gave wrong join codes: its next hello waits, longer with each.
struct NetWrongCodes {
    std::string address;  // where the codes came from
    uint32_t count;       // how many were wrong
    double waitUntil;     // its next hello is not looked at before this
    double lastAt;        // when the last wrong one came
};

// What the game hands the session as it starts.
struct NetSetup {
    NetTransport link;            // the wire: ENet in the game, the in-memory link in the tests
    NetFont font;                 // what this machine draws the winner's name with
    double passesPerSecond;       // the race's pace
    double frameMillis;           // the time between two frames, for the input delay
    uint16_t startPauseMillis;    // the race's start pause, as the host's start says it
    uint32_t (*fingerprint)();    // the surface's fingerprint, when one is due (after every fingerprintPasses passes)
};

// The score as a race begins, which the host's start carries to the guest.
struct NetScore {
    uint16_t wins[wormCount + 1];  // each worm's race wins in this match (entry 0 unused)
    uint16_t firstTo;              // the match's target, 0 for none
};

// What a race in lockstep cost, as its passes end (the game's figures hook).
struct NetRaceFigures {
    uint32_t race;          // the host's race number
    uint32_t passes;        // the passes it ran
    double millis;          // from its seed to its end
    double stalledMillis;   // the passes waited this long for the other side
    uint32_t bytesSent;     // the link's bytes during the race
    uint32_t bytesReceived;
    uint32_t inputDelay;    // D, in passes
};

struct NetSession {
    NetSetup setup;                  // what the game handed in
    NetRole role;                    // what this side is
    // The host.
    uint16_t port;                   // where it listens
    uint32_t code;                   // this run's join code
    uint32_t inviteCheck;            // the check value of the lobby's invite code, let in as well (0: none)
    int guest = -1;                  // the joined guest's peer, -1 for none
    std::string guestAddress;        // its address
    std::string guestName;           // its player's name, as its first hello said it (code page 437)
    std::vector<NetKnocker> knockers;      // peers that connected and have not yet been answered, in order
    std::vector<NetWrongCodes> wrongCodes; // addresses that gave wrong join codes, and their waits
    double codeChecks;               // join codes that may be checked now (refilled at netCodeChecksPerSecond)
    double codeChecksAt;             // when codeChecks was last refilled
    uint32_t races;                  // races started with a guest
    uint64_t token;                  // the joined guest's token, which it comes back with after a break
    // The guest.
    bool joining;                    // knocking at the host's door, not yet answered
    uint32_t joinCode;               // the code it knocks with
    std::string ownName;             // its player's name, which its hellos carry (code page 437; set before netJoinStart)
    double giveUpAt;                 // when it stops waiting for an answer
    int host = -1;                   // the host's peer (-1 while its link is gone)
    std::string hostAddress;         // where the host is, to knock again after a break
    uint16_t hostPort;
    bool rejoining;                  // the link to the host broke: knocking again with the token
    bool knockOn;                    // knocking goes on until the host answers (the user chose to wait)
    double retryAt;                  // a knock that could not start is tried again then (0: none waits)
    bool startWaiting;               // a race's start has come and not been run yet
    NetStart start;                  // the latest race's start
    double startCameAt;              // when it came
    // The race.
    bool inLockstep;                 // the current race runs in lockstep
    Lockstep lockstep;               // its keys
    double lastSentAt;               // when this side's keys went out last
    bool ended;                      // this side's passes of the race are over
    double endedAt;                  // since when
    NetRaceEnd ownEnd;               // how the race ended here
    bool otherEnded;                 // the other side's end has come
    NetRaceEnd otherEnd;             // and how it ended there
    bool outOfStepSent;              // this side told the other the races differ
    bool startCut;                   // the other side's Escape has ended the start pause here
    double escapeTypedAt;            // when an Escape was typed here for the race (0: none)
    uint8_t heldBy;                  // the player whose pause the pass just taken holds the race at (0: none)
    uint32_t holdsIgnoredUpTo;       // pauses stamped before the last one took effect are not taken again
    bool raceCut;                    // the race was ended by an Escape while it waited: its ends are not compared
    double raceBeganAt;              // when the race's seed was drawn
    double stalledMillis;            // the race's passes waited this long for the other side
    uint32_t sentBefore;             // the link's bytes as the race began
    uint32_t receivedBefore;
    // Breaks.
    bool paired;                     // the other side is joined (also while its link is gone in a break)
    double keysCameAt;               // when the other side's keys last went further
    double passWaitedFrom;           // since when the pass asked for waits for the other side's keys (0: none waits)
    // For the game.
    std::deque<NetEvent> events;     // what happened, not yet taken
    NetEvent latest;                 // what the host's menu or the guest's window says (none: nothing)
    double lastHeardAt;              // when the other side was last heard of
    double lastSentAnyAt;            // when this side last sent it anything
};

// ---- Starting

// Called by the game for --host: listens on `port` and makes this run's join
// code. False with `error` (the link's words) set if it cannot listen.
bool netHostStart(NetSession& session, const NetSetup& setup, uint16_t port, std::string& error);
// Called by the game for --join: starts knocking at `host`:`port` with the
// join `code`. False with `error` (the link's words) set if it cannot start;
// otherwise the game serves the session until joined, refused, noConnection
// or noAnswer comes.
bool netJoinStart(NetSession& session, const NetSetup& setup, const std::string& host, uint16_t port, uint32_t code,
                  std::string& error);
NetRole netRole(const NetSession& session);
// Whether the other side is there: the host has a guest, the guest its host.
bool netJoined(const NetSession& session);

// ---- Waiting

// The descriptor the game's waits poll with the terminal and the window, -1 if none.
int netFd(const NetSession& session);
// The longest a wait may last before the next netServe, or -1 for no limit.
int netServeWithinMillis(const NetSession& session);
// Called after every wait: takes the link's events and messages, answers
// guests, sends what is due; what happened waits in the events.
void netServe(NetSession& session);
// Called by the game after serving (and after a race's calls): the next
// event, taken; false if there is none.
bool netTakeEvent(NetSession& session, NetEvent& event);
// How long the session still waits for the other side, in milliseconds, if
// it waits for it now: nothing was heard of it for a while (or no keys came
// for the pass waited for); -1 if it does not wait. After netHoldMillis the
// other side is given up (otherLost).
double netWaitLeftMillis(const NetSession& session);
// The guest, once the session with the host has ended: knocks at the same
// host with the same code again, until it answers (joined) or turns it away.
void netJoinAgain(NetSession& session);
// The host: the smoothed round trip to the guest in milliseconds, and the
// input delay a race would have now, in passes.
double netRoundTrip(const NetSession& session);
uint32_t netInputDelay(const NetSession& session);

// ---- A race

// Called as a race draws its seed, with the seed the clock gives and the
// score as it stands: the seed the race draws (the host's for the guest),
// and the host sends the race's start when a guest is joined. From now on
// the race is in lockstep.
uint64_t netRaceSeed(NetSession& session, uint64_t clockSeed, const NetScore& score);
// Whether the current race runs in lockstep with the other side.
bool netInLockstep(const NetSession& session);
// The guest: the race's start the host sent, waiting to be run (nullptr if none yet).
const NetStart* netPendingStart(const NetSession& session);
// The guest: how much of the host's start pause is left now, in milliseconds.
double netStartPauseLeft(const NetSession& session);
// A key typed here for the race: the host's player 2 keys are dropped, the
// guest's player 1 keys become player 2's; the rest is stamped for the other
// side too. Only in lockstep.
void netTypeKey(NetSession& session, KeyStroke key);
// Escape in the start pause, for both sides.
void netEscapeInStartPause(NetSession& session);
// The user here paused the race: in lockstep the pause is stamped for a
// pass, and both sides hold the race before it (netPassHeldBy); or let it go on.
void netHold(NetSession& session);
// After netPassKeys: the player whose pause holds the race before this pass (0: none).
uint8_t netPassHeldBy(const NetSession& session);
// The user here skipped the start pause's wait: the other side is told.
void netSkipCountdown(NetSession& session);
void netGoOn(NetSession& session);
// As `pass` is about to begin: whether its keys are all here (if not, the
// game waits, serving, and asks again). An Escape typed here ends a race
// that waits for the other side at once (endRace), whatever it sends; the
// other side is told.
bool netPassReady(NetSession& session, uint32_t pass);
// Once ready: the pass's keys to queue (both sides' in the same order); the
// surface's fingerprint is taken when one is due.
void netPassKeys(NetSession& session, uint32_t pass, std::vector<KeyStroke>& keys);
// Once a frame (and every few milliseconds while waiting for the other side's
// keys): sends this side's keys.
void netFrameEnds(NetSession& session, bool stalled);
// The game waited `millis` for the other side's keys before a pass.
void netStalled(NetSession& session, double millis);
// The race's passes are over (crashes, Escape): its end and last picture go
// to the other side, which compares them; the lockstep ends. True, with the
// race's figures, if the race was in lockstep.
bool netRaceEnds(NetSession& session, uint32_t passes, uint32_t picture, NetRaceFigures& figures);

// ---- Leaving

// The guest leaves (Escape or its window closed between races), or either
// side ends: the other side is told, and the link closed.
void netLeave(NetSession& session);
// A guest turned away: the link is closed without a word.
void netClose(NetSession& session);
