// Finding the hosts on the local network: a guest broadcasts a small query
// on the discovery port, each host's responder answers with its name and its
// game port, and the guest collects the answers for a bounded time. The
// datagrams have a magic, a version and bounded sizes; the readers trust
// nothing, and an answer is never larger than the query that asked for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The UDP port hosts listen on for queries.
constexpr uint16_t lanDiscoveryPort = 47358;
// Raised whenever the datagrams change their form.
constexpr uint8_t lanDiscoveryVersion = 1;
// The first bytes of every datagram.
constexpr char lanDiscoveryMagic[4] = {'Q', 'Z', 'L', 'D'};
// A query's size, padded; an answer is at most this long.
constexpr size_t lanQuerySize = 64;
// A host's name is cut to this many bytes (code page 437, no control characters).
constexpr size_t lanNameLimit = 32;
// How long a guest collects answers, and how many hosts it lists at most.
constexpr int lanSearchMs = 400;
constexpr size_t lanHostsLimit = 16;

struct LanHost {
    uint32_t address = 0;   // where the answer came from: IPv4, host byte order
    uint16_t port = 0;      // the host's game port there
    uint16_t protocol = 0;  // the host's network protocol version
    uint32_t hostId = 0;    // the responder's own random number (one host answering on two links is one host)
    std::string name;       // the host's name
};

// ---- The datagrams (pure)

// The guest's query; `nonce` comes back in each answer.
std::string writeLanQuery(uint32_t nonce);
// A query's nonce; false when the bytes are not a query of this version.
bool readLanQuery(std::string_view bytes, uint32_t& nonce);
// A host's answer to the query `nonce` (the name cut to its limit).
std::string writeLanAnswer(uint32_t nonce, const LanHost& host);
// An answer to the query `nonce`, its address left 0; false when the bytes are
// not such an answer (another nonce, version or form, a name out of bounds).
bool readLanAnswer(std::string_view bytes, uint32_t nonce, LanHost& host);
// Adds a host to a list unless it is there already (by its id) or the list is full.
void addLanHost(std::vector<LanHost>& hosts, const LanHost& host);

// ---- The guest

// The guest calls this to find the hosts: broadcasts the query on every
// interface that can, collects answers for `waitMs` and returns the hosts
// found (at most lanHostsLimit), in the order they answered.
std::vector<LanHost> findLanHosts(uint16_t discoveryPort = lanDiscoveryPort, int waitMs = lanSearchMs);

// ---- The host's responder

// The host calls this once its game listens: opens the responder on the
// discovery port (shared with other hosts on this machine); false when it
// cannot (the host is then not found, nothing else changes).
bool openLanResponder(const std::string& name, uint16_t gamePort, uint16_t protocol,
                      uint16_t discoveryPort = lanDiscoveryPort);
// The descriptor for the host's poll (readable when a query came); -1 when closed.
int lanResponderDescriptor();
// The host calls this when the descriptor is readable (or on any turn):
// answers the queries that arrived, a bounded number per call; never blocks.
void answerLanQueries();
// The host calls this when it ends.
void closeLanResponder();
