// The datagrams between a game and a lobby, and their bytes. Each starts with
// the lobby's mark "QZLB", the protocol version (16 bits) and the type; numbers
// are little-endian, an address is IPv4 (32 bits) and a port 16 bits. The mark
// keeps them apart from ENet's datagrams on the same socket: ENet's first two
// bytes would read as peer 346 with compression on, which the game never uses.
// Every request is at least as long as the answer it asks for (zero bytes pad
// it), so that nobody gets more bytes sent to a forged address than they sent.
// The reader trusts nothing: a datagram cut short, too long, of an unknown
// type or with a value out of range is refused whole.
//
// A relayed match's datagrams carry no mark: whatever comes from one of its
// two endpoints without the mark is forwarded unchanged to the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Raised whenever a message changes its form or meaning.
constexpr uint16_t lobbyProtocolVersion = 1;
// The port a lobby listens on unless told otherwise; its probe port is the next one.
constexpr uint16_t lobbyDefaultPort = 47380;
// No lobby message is longer.
constexpr size_t lobbyMessageLimit = 64;
// No relayed datagram is longer (a UDP payload on a 1500-byte link).
constexpr size_t lobbyRelayLimit = 1472;

enum class LobbyType : uint8_t {
    probe = 1,        // game to lobby, on either port: where do you see me from?
    probed = 2,       // lobby to game: the endpoint the probe came from, and on which port
    hostRegister = 3, // host to lobby: give me a code
    refresh = 4,      // host to lobby, every ten seconds or so: keep my code
    registered = 5,   // lobby to host: the code, its life, the host's public endpoint
    unregister = 6,   // host to lobby: I am leaving, drop my code and its relay (no answer)
    join = 7,         // guest to lobby: the code the friend typed
    matched = 8,      // lobby to the guest and to the host: the other side, and which way to go
    error = 9,        // lobby to game: a request refused, and why
    punch = 10,       // host to guest and back, on the punch way: opens the routers (the lobby drops it)
};

// What a side's router does to its source port, as the lobby saw it.
enum class LobbyNat : uint8_t {
    unknown = 0,    // no probe was answered
    keepsPort = 1,  // one public port for every destination: punching works
    symmetric = 2,  // a new port for each destination: punching cannot work
};

// Which way the guest reaches the host.
enum class LobbyPath : uint8_t {
    direct = 1,  // the host is reachable (a mapped port, a public address): the guest connects to `peer`
    punch = 2,   // both punch at `peer`; the guest connects on the first datagram from the host
    relay = 3,   // both send to the lobby's main port, which forwards between them
};

enum class LobbyRole : uint8_t {
    host = 1,
    guest = 2,
};

// Why the lobby refuses a request.
enum class LobbyRefusal : uint8_t {
    unknownCode = 1,   // no host has this code
    expired = 2,       // the code's host stopped refreshing it
    hostLeft = 3,      // the code's host has left
    lobbyFull = 4,     // no more codes now (detail: seconds to wait)
    rateLimited = 5,   // too many requests from this address (detail: seconds to wait)
    busy = 6,          // the host has a relayed guest already, or the endpoint is in another relay
    relayFull = 7,     // the way is the relay, and the lobby relays all it can
    relayLimit = 8,    // the relayed match reached its byte cap and is ended
    otherVersion = 9,  // the lobby speaks another protocol version (detail: the lobby's)
};
constexpr uint8_t lobbyRefusalLast = 9;

// Join flags.
constexpr uint8_t lobbyJoinRelay = 1;      // the guest asks for the relay (its punching failed)
constexpr uint8_t lobbyJoinReachable = 2;  // the guest is reachable where the lobby sees it (no NAT)

struct LobbyEndpoint {
    uint32_t address;  // IPv4, 0 for none
    uint16_t port;
    friend bool operator==(const LobbyEndpoint&, const LobbyEndpoint&) = default;
};

struct LobbyProbe {
    uint64_t key;  // the sender's own random number, echoed in the answer
};

struct LobbyProbed {
    uint64_t key;        // the probe's
    LobbyEndpoint seen;  // where it came from
    uint8_t port;        // 0: the main port saw it, 1: the probe port
};

struct LobbyRegister {
    uint64_t hostKey;         // the host's random secret for this code: refreshes must show it
    LobbyEndpoint probeSeen;  // what the probe port answered (none: 0)
    uint16_t openPort;        // a port the host is reachable on at the address the lobby sees (a mapping
                              // whose external address is that one, or its own on a public address), 0: none
};

struct LobbyRefresh {
    uint32_t code;
    uint64_t hostKey;
    uint32_t sequence;        // grows with each refresh: an older one is ignored
    LobbyEndpoint probeSeen;
    uint16_t openPort;
};

struct LobbyRegistered {
    uint64_t hostKey;         // the request's
    uint32_t code;
    LobbyEndpoint seen;       // the host's public endpoint
    LobbyNat nat;             // the host's router, as the lobby judged it
    uint16_t expirySeconds;   // the code lives this long after the last refresh
    uint16_t refreshSeconds;  // refresh this often
};

struct LobbyUnregister {
    uint32_t code;
    uint64_t hostKey;
};

struct LobbyJoin {
    uint32_t code;            // as typed
    uint64_t guestKey;        // the guest's random number: a repeated join is the same join
    LobbyEndpoint probeSeen;  // what the probe port answered (none: 0)
    uint8_t flags;            // lobbyJoinRelay, lobbyJoinReachable
};

struct LobbyMatched {
    uint32_t code;
    uint32_t match;      // the lobby's number of this match: a repeated answer has the same
    LobbyRole role;      // the receiver's side
    LobbyPath path;
    LobbyEndpoint peer;  // the other side's public endpoint (direct: the host's open port)
    LobbyNat hostNat;
    LobbyNat guestNat;
};

struct LobbyError {
    uint8_t about;        // the type of the request refused (as sent)
    LobbyRefusal reason;
    uint32_t code;        // the code concerned, 0 for none
    uint16_t detail;      // see LobbyRefusal
};

struct LobbyPunch {
    uint32_t match;   // the match's number, as the lobby gave it: a stranger's datagram is not a punch
    LobbyRole from;   // the sender's side
};

// A message of any type, as read; only the record of its type is filled.
struct LobbyMessage {
    LobbyType type;
    uint16_t version;  // as sent (a message of another version is not read further)
    LobbyProbe probe;
    LobbyProbed probed;
    LobbyRegister hostRegister;
    LobbyRefresh refresh;
    LobbyRegistered registered;
    LobbyUnregister unregister;
    LobbyJoin join;
    LobbyMatched matched;
    LobbyError error;
    LobbyPunch punch;
};

// Each message's whole length in bytes.
size_t lobbyMessageSize(LobbyType type);

std::string encodeLobbyProbe(const LobbyProbe& m);
std::string encodeLobbyProbed(const LobbyProbed& m);
std::string encodeLobbyRegister(const LobbyRegister& m);
std::string encodeLobbyRefresh(const LobbyRefresh& m);
std::string encodeLobbyRegistered(const LobbyRegistered& m);
std::string encodeLobbyUnregister(const LobbyUnregister& m);
std::string encodeLobbyJoin(const LobbyJoin& m);
std::string encodeLobbyMatched(const LobbyMatched& m);
std::string encodeLobbyError(const LobbyError& m);
std::string encodeLobbyPunch(const LobbyPunch& m);
// Any message, by its type. Called by the tests and the fuzzing.
std::string encodeLobbyMessage(const LobbyMessage& m);

// Whether a datagram bears the lobby's mark. Called by the lobby to tell
// relayed datagrams apart, and by the game's ENet intercept hook.
bool isLobbyDatagram(std::string_view bytes);

enum class LobbyRead : uint8_t {
    ok = 1,            // one well-formed message of this version
    notLobby = 2,      // no mark: not a lobby message at all
    otherVersion = 3,  // the mark, another version: `version` and `type` are set, nothing else
    malformed = 4,     // the mark and this version, but not a well-formed message (`why` says)
};

// Reads one datagram. Called by the lobby for every datagram, and by the game
// for every datagram with the mark.
LobbyRead readLobbyMessage(std::string_view bytes, LobbyMessage& message, std::string& why);
