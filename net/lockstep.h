// The lockstep of one race between two machines. A key typed on either side
// is stamped for a pass `delay` passes ahead and sent to the other side; a
// pass runs only when both sides' keys for it are known, and then both sides
// queue them in the same order, the host's first, then the guest's. So both
// races read the same key in every pass, and run the very same race.
//
// Every key message says how far the sender's keys go and repeats those the
// other side has not confirmed, so a lost or late message only delays; it
// never loses a key. Both sides also exchange a fingerprint of the surface
// every fingerprintPasses passes: if they differ, the races are out of step.
// Pure: the caller sends and receives the messages, runs the passes and
// keeps the time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/net_messages.h"

enum class NetSide : uint8_t {
    host,   // the side with the menu: its keys are queued first
    guest,  // the side that joined
};

// Keys of one side a lockstep keeps at most (not yet confirmed, or not yet
// queued); a side typing more has them dropped, as a full keyboard buffer does.
constexpr size_t lockstepKeyLimit = 4096;
// Keys of one side queued in one pass at most, as the PC's keyboard buffer
// held 15 (keys typed while the race stalls all go to one pass).
constexpr size_t lockstepKeysPerPass = 15;
// How often the surface's fingerprints are compared: after every pass that is
// a multiple of this (a second of the game's pace).
constexpr uint32_t fingerprintPasses = 3000;
// How many of its own fingerprints a side keeps to compare with the other's.
constexpr size_t fingerprintsKept = 16;

struct Fingerprint {
    uint32_t pass;  // taken after this pass
    uint32_t hash;  // the surface's fingerprint then
};

struct Lockstep {
    NetSide side;                    // which side this is
    uint32_t race;                   // the race both sides run
    uint32_t delay;                  // passes between typing a key and reading it
    // This side's keys.
    uint32_t nextStamp;              // the pass a key typed now is queued in
    uint32_t localFinal;             // every key of this side up to this pass is stamped
    std::deque<NetKey> unconfirmed;  // those the other side has not confirmed, in pass order
    std::deque<NetKey> ownWaiting;   // those not yet queued here, in pass order
    uint32_t confirmed;              // the other side has this side's keys up to this pass
    // The other side's keys.
    uint32_t remoteFinal;            // every key of the other side up to this pass is here
    std::deque<NetKey> remoteWaiting;  // those not yet queued, in pass order
    uint32_t queuedUpTo;             // the passes whose keys are queued
    // Fingerprints.
    Fingerprint own[fingerprintsKept];  // this side's latest, the newest at ownNext - 1
    size_t ownNext;                  // where the next one goes
    Fingerprint remoteLatest;        // the other side's latest (pass 0: none yet)
    bool outOfStep;                  // a fingerprint of the other side differs from this side's
    uint32_t outOfStepPass;          // the pass after which they differ
};

// As the race begins (its seed drawn, the start pause ahead): nothing stamped,
// nothing known of the other side.
void lockstepStart(Lockstep& lockstep, NetSide side, uint32_t race, uint32_t delay);
// A key typed on this side: queued on both sides in pass nextStamp. False if
// it is dropped (too many keys waiting, or lockstepKeysPerPass for that pass).
bool lockstepType(Lockstep& lockstep, KeyStroke key);
// Escape in the start pause: both races read an Escape before any other key
// in their first pass. Only while nothing of the passes is stamped.
void lockstepEscapeFirst(Lockstep& lockstep);
// As `pass` is about to begin (pass 1 ends the start pause): keys typed from
// now on are for pass + delay, and this side's keys up to the pass before are final.
void lockstepPassBegins(Lockstep& lockstep, uint32_t pass);
// Whether every key of both sides for `pass` is known here.
bool lockstepReady(const Lockstep& lockstep, uint32_t pass);
// Once ready: the keys to queue before `pass` runs, in the order both sides
// queue them (an Escape first if either side ended the start pause by it,
// then the host's keys, then the guest's).
void lockstepTake(Lockstep& lockstep, uint32_t pass, std::vector<KeyStroke>& keys);
// The key message to send now: this side's unconfirmed keys (as many as one
// message holds), how far they go, what this side has of the other's.
NetKeys lockstepMessage(const Lockstep& lockstep, bool stalled);
// A key message from the other side. Old, repeated and reordered messages add
// nothing; false, with `why` set, if it breaks the protocol (keys skipped,
// passes that leap, too many keys, confirmations of keys never sent).
bool lockstepReceive(Lockstep& lockstep, const NetKeys& message, std::string& why);
// This side's fingerprint after `pass` (a multiple of fingerprintPasses).
void lockstepFingerprint(Lockstep& lockstep, uint32_t pass, uint32_t hash);

// How often a side in lockstep sends its key message: at each frame's end
// and evenly between, this many times a frame. The other side learns how far
// this side's keys go a fraction of a frame after it does, and a message
// lost costs that fraction, not a frame.
constexpr int lockstepMessagesPerFrame = 3;
// The input delay for a race, in passes, from the link's smoothed round trip
// and its mean deviation (milliseconds): how far this side's keys go reaches
// the other side within half a round trip and two deviations, in the next
// message (a fraction of a frame later, lockstepMessagesPerFrame), with a few
// milliseconds for a message lost. Chosen from the stalls measured against
// the delay on a lossy link (bench/net_lockstep_bench.cpp). Between 25 and
// 400 ms.
uint32_t lockstepDelayPasses(double roundTrip, double deviation, double frameMillis, double passesPerSecond);
// The input delay in milliseconds that `passes` passes make at the game's pace.
double lockstepDelayMillis(uint32_t passes, double passesPerSecond);
