// The messages two games exchange over the network, and their bytes. Every
// message starts with its type; numbers are little-endian, texts a length
// byte and code page 437 bytes. The reader trusts nothing: a message that is
// cut short, too long, out of range or of an unknown type is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_codes.h"
#include "race/race_start.h"
#include "state/settings.h"

// Raised whenever a message changes its form or meaning; both sides must agree.
constexpr uint16_t netProtocolVersion = 3;
// The port a host listens on unless told otherwise.
constexpr uint16_t netDefaultPort = 47360;
// No message is longer: larger datagrams are refused before they are read.
constexpr size_t netMessageLimit = 4096;
// Keys one key message carries at most; more wait for the next.
constexpr size_t netKeysPerMessage = 160;

enum class NetType : uint8_t {
    hello = 1,      // guest to host, first: the join code, what the guest draws with and its player's name
    welcome = 2,    // host to guest: joined, with the token a guest comes back with after a break
    refuse = 3,     // host to guest: not joined, and why
    start = 4,      // host to guest: a race begins, with everything it depends on
    keys = 5,       // both ways, unreliable: the sender's keys of a race so far
    pause = 6,      // both ways: the sender holds the race
    resume = 7,     // both ways: the race goes on
    raceEnd = 8,    // both ways: the sender's race ended, with its last picture's fingerprint
    outOfStep = 9,  // both ways: the fingerprints differ, the race is ended
    leave = 10,     // both ways: the sender leaves
    alive = 11,     // both ways, unreliable: the sender is there (sent when nothing else has gone for a while)
    raceCut = 12,   // both ways: the sender's user ended the race while it waited for the receiver's keys
    skip = 13,      // both ways: the sender's user skipped the start pause's wait to its countdown
};

// Why a host refuses a guest.
enum class NetRefusal : uint8_t {
    wrongCode = 1,    // the join code is not this run's
    busy = 2,         // another guest is joined
    otherVersion = 3, // the guest speaks another protocol version
    otherFont = 4,    // the two games draw the winner's name with different fonts
    brokenHello = 5,  // the first message was not a hello
    unknownGuest = 6, // a guest coming back after a break that the host has given up (or never knew)
};

// Which font the winner's name is drawn with on a machine.
enum class NetFont : uint8_t {
    stroked = 1,  // the stroked font file is installed
    builtin = 2,  // it is not: the built-in font
};

struct NetHello {
    uint16_t protocol;        // the guest's netProtocolVersion
    uint32_t code;            // the join code the user typed
    NetFont font;             // what the guest draws with
    uint64_t token;           // 0 for a first join; coming back after a break, the welcome's token
    std::string name = {};    // the guest's player's name (code page 437), one the settings editor takes (typableName)
};

struct NetRefuse {
    NetRefusal why;           // the reason
    uint16_t protocol;        // the host's netProtocolVersion
    NetFont font;             // what the host draws with
};

struct NetStart {
    uint32_t race;                 // the host's race number in this run, from 1
    RaceStart begins;              // what the host's race begins with: settings, marks, seed, font, roster
    uint16_t inputDelay;           // D: a key typed before pass P is read from pass P + D
    uint16_t startPauseMillis;     // how long the host's start pause still lasts as it sends this
    uint16_t wins[5];              // the host's count of each worm's wins (entry 0 unused)
    uint16_t firstTo;              // the match's target, 0 for none
};

// One key in the lockstep: read by the races of both sides from pass `pass` on.
struct NetKey {
    uint32_t pass;       // the pass it is queued in
    KeyStroke key;       // the key
    bool escapeFirst;    // pass 1 only: an Escape read before every other key (the start pause ended by Escape)
    friend bool operator==(const NetKey&, const NetKey&) = default;
};

struct NetKeys {
    uint32_t race;             // the race they belong to
    uint32_t ack;              // the sender has all of the receiver's keys up to this pass
    uint32_t from;             // the keys listed are those after this pass (the receiver's last ack)
    uint32_t final;            // every key of the sender up to this pass is listed or was confirmed
    uint32_t hashPass;         // the sender's latest fingerprint was taken after this pass (0: none yet)
    uint32_t hash;             // that fingerprint
    bool stalled;              // the sender waits for the receiver's keys
    std::vector<NetKey> keys;  // in pass order, each after `from` and up to `final`
};

struct NetRaceEnd {
    uint32_t race;     // the race
    uint32_t passes;   // the passes it ran
    uint32_t hash;     // the fingerprint of its last picture
};

// A message of any type, as read; only the record of its type is filled.
struct NetMessage {
    NetType type;
    NetHello hello;
    NetRefuse refuse;
    NetStart start;
    NetKeys keys;
    NetRaceEnd raceEnd;
    uint32_t race;     // pause, resume, outOfStep: the race they are about
    uint64_t token;    // welcome: the guest's token
};

std::string encodeHello(const NetHello& hello);
std::string encodeWelcome(uint64_t token);
std::string encodeRefuse(const NetRefuse& refuse);
std::string encodeStart(const NetStart& start);
std::string encodeKeys(const NetKeys& keys);
std::string encodeRaceEnd(const NetRaceEnd& end);
// pause, resume, outOfStep, raceCut, skip, leave and alive: the type and the race (0 for leave and alive).
std::string encodeSignal(NetType type, uint32_t race);

// Reads one message; false (and `why` says what is wrong) if the bytes are
// not exactly one well-formed message of a known type with values in range.
bool decodeMessage(std::string_view bytes, NetMessage& message, std::string& why);
