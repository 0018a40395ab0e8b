// Meeting the friend through the lobby, without sockets: the host's walk
// (probe, register, refresh every ten seconds, punch at the guest the lobby
// names) and the guest's (probe, join by the code, then the way the lobby
// says: connect to the host's open port, punch until the host's punch comes,
// or go through the lobby's relay). A record fed the lobby's datagrams (and
// the punches) with their sender and the time, which says what to send and,
// for the guest, where to connect once the way is clear. The game runs it on
// ENet's own socket (net/lobby_path.h); the tests run it against the lobby's
// own logic behind simulated routers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lobby/lobby_messages.h"

// How often a side punches, and how long the guest punches before it asks
// for the relay.
constexpr double lobbyPunchMillis = 25;
constexpr double lobbyPunchGiveUpMillis = 2000;
// A request unanswered this long is sent again; after this many tries the lobby does not answer.
constexpr double lobbyRetryMillis = 400;
constexpr int lobbyTries = 6;

struct LobbyDatagram {
    LobbyEndpoint to;
    std::string bytes;
};

enum class LobbyStage : uint8_t {
    probing,     // asking the probe port where it sees this side from
    asking,      // the register or the join is out, its answer not yet in
    waiting,     // the host: the code is live, no guest (or one that came in)
    punching,    // punching at the other side's public endpoint
    ready,       // the guest: the way is clear, connect to `connectTo`
    failed,      // no further: `silent` (the lobby did not answer) or `refusal`
};

struct LobbyWalk {
    bool host;                 // the host's walk, or the guest's
    LobbyEndpoint lobby;       // the lobby's main port (its probe port is the next one)
    uint64_t key;              // this side's random key (the host's secret for its code)
    std::vector<uint32_t> ownAddresses;  // this machine's addresses: seen at one of them, it is reachable
    uint16_t localPort;        // the port of the socket it all runs on
    uint16_t openPort;         // the host: a port mapped at the address the lobby sees (0: none)
    LobbyStage stage;
    double sentAt;             // when the request waited for went out
    int tries;                 // how often it went out
    LobbyEndpoint probeSeen;   // what the probe port saw (none: 0)
    // The host's code.
    uint32_t code;             // the host's code once registered; the guest's as typed
    bool registered;           // the host has a live code
    LobbyEndpoint seen;        // the host's public endpoint, as the lobby saw it
    LobbyNat nat;              // the host's router, as the lobby judged it
    double refreshAt;          // when the next refresh is due
    double refreshMillis;      // the lobby's refresh interval
    uint32_t sequence;         // the refreshes' count
    bool silent;               // the lobby did not answer (the host's walk tries again at the next refresh)
    bool refused;              // the lobby refused: `refusal` and `detail` say why
    LobbyRefusal refusal;
    uint16_t detail;
    // The match.
    bool matched;
    LobbyMatched match;        // the latest, for this side
    double punchFrom;          // when punching began
    double punchedAt;          // the last punch sent
    bool askedRelay;           // the guest's punch failed: it asked for the relay
    LobbyEndpoint connectTo;   // the guest: where to connect (the host, or the relay)
};

// Called as the host starts: the walk registers at `lobby`.
void lobbyHostBegin(LobbyWalk& walk, LobbyEndpoint lobby, uint64_t key, const std::vector<uint32_t>& ownAddresses,
                    uint16_t localPort, double now, std::vector<LobbyDatagram>& out);
// Called as the guest starts, with the code typed: the walk joins it at `lobby`.
void lobbyGuestBegin(LobbyWalk& walk, LobbyEndpoint lobby, uint32_t code, uint64_t key,
                     const std::vector<uint32_t>& ownAddresses, uint16_t localPort, double now,
                     std::vector<LobbyDatagram>& out);
// Called for every datagram with the lobby's mark that came to the socket.
void lobbyWalkReceive(LobbyWalk& walk, LobbyEndpoint from, const std::string& bytes, double now,
                      std::vector<LobbyDatagram>& out);
// Called at least every lobbyPunchMillis: resends, refreshes, punches and gives up when due.
void lobbyWalkTick(LobbyWalk& walk, double now, std::vector<LobbyDatagram>& out);
// The longest the caller may wait before the next tick.
double lobbyWalkWithinMillis(const LobbyWalk& walk, double now);
// Called by the host as its game ends: the lobby forgets the code.
void lobbyHostEnd(LobbyWalk& walk, std::vector<LobbyDatagram>& out);
// Called by the host once the guest is in: no more punching.
void lobbyHostGuestIn(LobbyWalk& walk);
