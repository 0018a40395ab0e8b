// The lobby's logic, without sockets: a record fed each datagram with the
// port it came in on, its sender and the time, which says what to send. The
// socket loop (lobby_main.cpp) is a thin file around it; the tests and the
// fuzzing feed it directly.
//
// A host registers and gets a code; it refreshes it (the code dies two
// minutes after the last refresh). A guest joins by the code: the lobby
// tells both sides the other's public endpoint, both routers' kinds (judged
// from a probe to the second port) and the way to go (direct, punch, relay).
// A relayed match forwards each side's datagrams to the other. Everything is
// bounded: codes, relays, a relay's bytes and rate, requests and joins per
// address. The lobby keeps an address only while a code or relay needs it;
// the requests per address are counted in a table of hashed slots, which
// holds no address at all.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lobby/lobby_messages.h"

enum class LobbyPort : uint8_t {
    main = 0,   // requests, answers and relayed datagrams
    probe = 1,  // the main port's number + 1: probes only
};

struct LobbyLimits {
    uint32_t maxCodes = 20000;                // live codes at once (a full lobby refuses new ones)
    uint32_t maxCodesPerAddress = 32;         // live codes per source address
    uint32_t maxTombstones = 20000;           // ended codes remembered, to say "expired" (no address kept)
    uint32_t maxRelays = 2000;                // relayed matches at once
    uint64_t codeLifeMillis = 120000;         // a code lives this long after the host's last refresh
    uint64_t refreshMillis = 10000;           // the host is told to refresh this often
    uint64_t tombstoneMillis = 600000;        // an ended code is remembered this long
    uint64_t matchKeptMillis = 30000;         // a match's guest is remembered this long (a repeated join is answered alike)
    uint64_t relayIdleMillis = 20000;         // a relay nobody sent through for this long ends
    uint64_t relayByteCap = 256ull << 20;     // a relayed match's bytes, both ways together, before it is ended
    uint32_t relayBytesPerSecond = 32768;     // each way, bursts of twice as much; more is dropped
    uint32_t requestsPerSecond = 20;          // lobby messages per source address, bursts of twice as much
    uint32_t joinsPerSecond = 4;              // joins per source address, bursts of twice as much
    uint32_t rateSlots = 16384;               // the slots source addresses are hashed to (a power of two)
};

// A datagram to send.
struct LobbySend {
    LobbyPort port;      // the socket that sends it
    LobbyEndpoint to;
    bool relay;          // true: the datagram received, unchanged (`bytes` is empty)
    std::string bytes;
};

// What the counts line shows: gauges, then totals since the start.
struct LobbyCounts {
    uint64_t registered;        // codes given out
    uint64_t refreshed;
    uint64_t left;              // codes whose host unregistered
    uint64_t expired;           // codes whose host stopped refreshing
    uint64_t matched[4];        // new matches by LobbyPath (entry 0 unused)
    uint64_t answeredAgain;     // repeated joins answered alike
    uint64_t refused[lobbyRefusalLast + 1];  // refusals sent, by reason
    uint64_t probes;
    uint64_t relayedDatagrams;
    uint64_t relayedBytes;
    uint64_t relayOverRate;     // relayed datagrams dropped for a match's rate
    uint64_t relaysIdled;
    uint64_t relaysCapped;
    uint64_t dropped;           // garbage, strangers' data, forged senders, requests over the rate
};

struct LobbyCode {
    uint32_t code;
    bool live;                 // false: ended (expired or left), kept without its address
    bool left;                 // ended by the host's unregister
    uint64_t hostKey;
    LobbyEndpoint host;        // where its refreshes come from
    LobbyNat hostNat;
    uint16_t openPort;
    uint32_t sequence;         // the last refresh's
    uint64_t since;            // live: the last refresh; ended: when it ended
    uint32_t slot;             // its address's rate slot
    // The latest match (kept matchKeptMillis, or while its relay lives).
    bool matched;
    uint64_t matchedAt;
    uint32_t match;
    uint64_t guestKey;
    LobbyEndpoint guest;
    LobbyNat guestNat;
    LobbyPath path;
    int32_t relay;             // its relay's index, -1 for none
};

struct LobbyRelay {
    bool live;
    uint32_t code;
    LobbyEndpoint side[2];     // the host, the guest
    uint64_t bytes;            // both ways, so far
    uint64_t lastAt;           // the last datagram either way
    uint64_t tokens[2];        // bytes each side may still send now
    uint64_t refilledAt[2];
};

// A source address's rate slot (addresses hashed with a secret key; two
// addresses may share one).
struct LobbyRateSlot {
    uint64_t requestTokens;    // in thousandths of a request
    uint64_t joinTokens;
    uint64_t refilledAt;
    uint64_t refusedAt;        // the last "rate limited" answer: at most one a second
    uint32_t codes;            // live codes registered from here
};

struct Lobby {
    LobbyLimits limits;
    uint16_t port;             // its main port (datagrams "from" it on loopback are refused)
    uint64_t now;              // the latest time seen, in milliseconds (never goes back)
    uint64_t random;           // 0: the kernel's random source; else the state of a seeded generator (tests)
    uint64_t slotKey;          // the secret of the rate slots' hash
    uint32_t liveCodes;
    std::unordered_map<uint32_t, LobbyCode> codes;       // live and ended, by code
    std::unordered_map<uint64_t, uint32_t> codeByHostKey; // live codes only
    std::deque<std::pair<uint64_t, uint32_t>> ended;     // (when, code), oldest first
    std::vector<LobbyRelay> relays;
    std::vector<uint32_t> freeRelays;
    uint32_t liveRelays;
    std::unordered_map<uint64_t, uint32_t> relayByEndpoint;
    std::vector<LobbyRateSlot> slots;
    LobbyCounts counts;
};

// Called once by the program (seed 0) or a test (a seed for repeatable
// codes and keys), before anything else.
void lobbyStart(Lobby& lobby, const LobbyLimits& limits, uint16_t mainPort, uint64_t testSeed);

// Called by the socket loop for every datagram received: appends what to
// send to `out`.
void lobbyReceive(Lobby& lobby, LobbyPort port, LobbyEndpoint from, std::string_view bytes, uint64_t nowMillis,
                  std::vector<LobbySend>& out);

// Called by the socket loop about once a second: ends the codes, the matches
// and the relays whose time is up.
void lobbyTick(Lobby& lobby, uint64_t nowMillis);

// The counts, one line. Called by the socket loop every few minutes and on SIGUSR1.
std::string lobbyCountsLine(const Lobby& lobby);

// How the lobby judges a router: the endpoint the main port saw against what
// the probe port saw (none given: unknown).
LobbyNat lobbyJudgeNat(LobbyEndpoint seenByMain, LobbyEndpoint seenByProbe);

// The way a guest reaches a host, from both routers' kinds, the host's open
// port (0: none) and the join's flags.
LobbyPath lobbyChoosePath(LobbyNat hostNat, uint16_t hostOpenPort, LobbyNat guestNat, uint8_t joinFlags);
