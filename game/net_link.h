// The network connection of network play (ENet over UDP): a host listening
// for guests, or a guest connected to a host. Two channels: keys go on an
// unreliable, sequenced one (a lost datagram is made good by the next, which
// repeats what is not confirmed), everything else on a reliable, ordered one.
// Datagrams are checksummed, and none longer than netMessageLimit is taken.
// Nothing here waits: the caller polls netLinkFd with its other inputs and
// services the link at least every netLinkServiceMillis.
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

// Called by the host at start-up: listens on `port` of every address; false
// with `error` set if it cannot.
bool netLinkListen(uint16_t port, std::string& error);
// Called by the guest at start-up: starts connecting to `host`:`port`,
// sending `data`; the outcome comes as an event. False with `error` set if
// the host's name cannot be resolved or no socket can be made.
bool netLinkConnect(const std::string& host, uint16_t port, uint32_t data, std::string& error);
// The socket to poll for reading, or -1 while there is no link.
int netLinkFd();
// Takes the next event without waiting; false if there is none.
bool netLinkService(NetLinkEvent& event);
// Queues a datagram for `peer`; it goes out at the next service or flush.
void netLinkSend(int peer, const std::string& bytes, bool reliable);
// Sends what is queued now.
void netLinkFlush();
// What is known of a connected peer.
NetLinkPeer netLinkPeer(int peer);
// Ends a peer's connection once what is queued for it is sent.
void netLinkDisconnect(int peer);
// Datagram bytes sent and received so far (ENet's own headers included).
uint32_t netLinkBytesSent();  // wraps at 2^32
uint32_t netLinkBytesReceived();
// Closes the link: every peer is told, as far as one last flush gets it out.
void netLinkClose();
