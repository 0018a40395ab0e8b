// The network link of network play over ENet (UDP): a host listening for
// guests, or a guest connected to a host. Keys go on an unreliable,
// sequenced channel (a lost datagram is made good by the next, which repeats
// what is not confirmed), everything else on a reliable, ordered one.
// Datagrams are checksummed, and none longer than netMessageLimit is taken.
// The game hands `enetTransport` to its session; the functions are the
// record's entries, also called as they are by the link's own test.
#pragma once

#include <cstdint>
#include <string>

#include "net/transport.h"

// Called by the host at start-up: listens on `port` of every address; false
// with `error` set if it cannot.
bool netLinkListen(uint16_t port, std::string& error);
// Called by the guest at start-up: starts connecting to `host`:`port`,
// sending `data`; the outcome comes as an event. False with `error` set if
// the host's name cannot be resolved or no socket can be made.
bool netLinkConnect(const std::string& host, uint16_t port, uint32_t data, std::string& error);
// Called by the guest that meets its host through the lobby, before it
// connects: opens the guest's socket, which every later connect (and knock
// again) uses, so that the routers opened for it stay open. False with
// `error` set if no socket can be made.
bool netLinkOpen(std::string& error);
// The ENet host of the link (nullptr while there is none), for the lobby's
// datagrams on its socket (net/lobby_path.h).
struct _ENetHost* netLinkEnetHost();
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

// The ENet link as the session's transport; its clock is the game's (steady, in milliseconds).
extern const NetTransport enetTransport;
