// Asking the home router to forward a UDP port to this machine, so that a
// friend outside can join the host at the router's public address. Two
// protocols are asked at once: NAT-PMP (an answer in milliseconds) and UPnP
// IGD (a second or two of discovery, on a thread of its own). The first to
// map wins and the other is called off; the mapping is renewed as its lease
// requires while the game polls, and removed at the end. Nothing here
// blocks the game's loop but removePortMapping, which waits a bounded time.
#pragma once

#include <cstdint>
#include <string>

enum class MappingState : uint8_t {
    off,      // not asked (or removed)
    pending,  // asked, no answer yet
    mapped,   // the router forwards publicAddress:publicPort to the local port
    refused,  // no mapping: see refusal
};

enum class MappingProtocol : uint8_t {
    none,
    natpmp,  // NAT Port Mapping Protocol
    upnp,    // UPnP Internet Gateway Device
};

// Why there is no mapping, in words the game can put in one line.
enum class MappingRefusal : uint8_t {
    none,
    noRouter,    // no router answered either protocol (none there, or both switched off)
    carrierNat,  // the router has no public address of its own (a carrier's NAT): a mapping would not be reachable
    denied,      // the router refused this mapping (not allowed, port taken, table full)
    lost,        // a mapping held before could not be renewed
    failed,      // this machine could not ask (no network, no socket)
};

struct PortMapping {
    MappingState state = MappingState::off;
    MappingProtocol protocol = MappingProtocol::none;  // which protocol mapped, when mapped
    uint32_t publicAddress = 0;                        // IPv4, host byte order, when mapped
    uint16_t publicPort = 0;                           // when mapped
    MappingRefusal refusal = MappingRefusal::none;     // when refused
    std::string detail;  // what each protocol answered, for a log ("NAT-PMP: network failure (-52); UPnP: ...")
};

// The lease asked for unless told otherwise, in seconds; renewed at its half.
constexpr uint32_t portMappingLease = 3600;

// The game's host calls this once its socket listens on `localPort`: asks
// both protocols for a UDP mapping of the same public port. A mapping held
// before is removed first.
void startPortMapping(uint16_t localPort, uint32_t leaseSeconds = portMappingLease);
// The game calls this on every turn of its loop (cheap, never blocks): takes
// in the routers' answers, renews the lease when due, and says where it stands.
PortMapping pollPortMapping();
// The game calls this when the host ends: removes the mapping from the router
// and stops asking; waits for the router at most a few seconds (UPnP's
// discovery, when still running, ends first).
void removePortMapping();

// The one-line English name of a refusal, for logs and tests (the game words
// its own message).
const char* portMappingRefusalName(MappingRefusal refusal);
// "NAT-PMP" or "UPnP".
const char* portMappingProtocolName(MappingProtocol protocol);
// An IPv4 address (host byte order) as "a.b.c.d".
std::string ipv4Text(uint32_t address);
// Whether a router's address can be reached from the internet: not private,
// shared (a carrier's 100.64/10), loopback, link-local or unspecified.
bool isPublicAddress(uint32_t address);
