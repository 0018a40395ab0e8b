// The one interface each port mapping protocol implements (natpmp_mapping.cpp,
// upnp_mapping.cpp), and the decision port_mapping.cpp makes from their
// answers. The tests put fake backends in their place.
#pragma once

#include <cstdint>
#include <string>

#include "net/port_mapping.h"

enum class BackendStatus : uint8_t {
    idle,     // not started, or called off
    pending,  // asking
    mapped,   // holds a mapping (renewing it as due)
    refused,  // gave up: see refusal
};

struct BackendAnswer {
    BackendStatus status = BackendStatus::idle;
    uint32_t publicAddress = 0;  // host byte order
    uint16_t publicPort = 0;
    MappingRefusal refusal = MappingRefusal::none;
    std::string detail;  // the router's own answer, for a log
};

struct MappingBackend {
    MappingProtocol protocol;
    // Starts asking for a mapping of the UDP port `localPort` (the same port
    // outside if the router allows). Never blocks.
    void (*start)(uint16_t localPort, uint32_t leaseSeconds, uint64_t nowMs);
    // Takes in what arrived, renews when due; never blocks.
    BackendAnswer (*poll)(uint64_t nowMs);
    // Gives up without waiting: a mapping made is undone as soon as it can be.
    void (*cancel)();
    // Undoes the mapping and releases everything; waits a bounded time.
    void (*remove)();
};

extern const MappingBackend natpmpBackend;
extern const MappingBackend upnpBackend;

// Which backend's answer stands, given both: the first that maps wins
// (`winner` says which, once one has); refused only when both are.
struct MappingDecision {
    MappingState state;
    MappingProtocol protocol;       // the winner, when mapped
    MappingRefusal refusal;         // when refused
};
MappingDecision decidePortMapping(const BackendAnswer& natpmp, const BackendAnswer& upnp, MappingProtocol winner);
// Of two refusals, the one that tells the user more.
MappingRefusal tellingRefusal(MappingRefusal a, MappingRefusal b);
// What a NAT-PMP result code (libnatpmp's, negative) means.
MappingRefusal natpmpRefusal(int code);
// What a UPnP error code (a SOAP errorCode, or miniupnpc's negative codes) means.
MappingRefusal upnpRefusal(int code);

// The tests' seam: the backends the front asks (the real ones by default).
void usePortMappingBackends(const MappingBackend& natpmp, const MappingBackend& upnp);
