// The seam between network play's session and the wire: one record of
// function pointers, as small as the platform's. The session calls only
// these; the game hands it the ENet link (net/enet_transport.h), the tests
// and the fuzzing an in-memory one on a simulated clock
// (net/memory_transport.h). Two channels: an unreliable, sequenced one (a
// datagram older than the newest taken is dropped) and a reliable, ordered
// one. Nothing here waits: the caller polls `fd` with its other inputs and
// takes the events at least every netLinkServiceMillis.
#pragma once

#include <cstdint>
#include <string>

// The link must be serviced at least this often (ENet's pings and resends).
constexpr int netLinkServiceMillis = 50;

struct NetLinkEvent {
    enum Kind : uint8_t {
        connected,     // a peer has connected (host: a guest knocked; guest: the host answered)
        received,      // a datagram came from a peer
        disconnected,  // a peer is gone: it left, or it was not heard for too long
    } kind;
    int peer;            // which peer, a small number
    uint32_t data;       // connected: the number the peer connected with
    std::string bytes;   // received: the datagram
    bool reliable;       // received: it came on the reliable channel
};

struct NetLinkPeer {
    std::string address;   // its IP address
    uint16_t port;         // and port
    double roundTrip;      // the smoothed round trip in milliseconds
    double deviation;      // its mean deviation in milliseconds
};

struct NetTransport {
    // The host, at start-up: listen on `port` for guests. False with `error` set if it cannot.
    bool (*listen)(uint16_t port, std::string& error);
    // The guest, at start-up: start connecting to `host`:`port`, sending `data`;
    // the outcome comes as an event. False with `error` set if it cannot even start.
    bool (*connect)(const std::string& host, uint16_t port, uint32_t data, std::string& error);
    // The game's waits: the descriptor to poll for reading, -1 if there is none.
    int (*fd)();
    // Serving the link: the next event, without waiting; false if there is none.
    bool (*receive)(NetLinkEvent& event);
    // Queues a datagram for a connected `peer`, on the reliable or the unreliable channel.
    void (*send)(int peer, const std::string& bytes, bool reliable);
    // Sends what is queued now.
    void (*flush)();
    // Ends a peer's connection once what is queued for it is sent; its end comes as an event.
    void (*disconnect)(int peer);
    // What is known of a connected peer: its address and the round trip to it.
    NetLinkPeer (*peer)(int peer);
    // Datagram bytes sent and received so far, headers included; both wrap at 2^32.
    uint32_t (*bytesSent)();
    uint32_t (*bytesReceived)();
    // Closes the link: every peer is told, as far as one last flush gets it out.
    void (*close)();
    // The session's one clock: milliseconds of monotonic time, from an arbitrary start.
    double (*now)();
};
