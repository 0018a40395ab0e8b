// How a friend reaches the host: found on the local network (the host
// answers the guests' search while it waits for one), and from outside
// through a port mapping the home router is asked for. The host's menu says
// where each stands; the mapping is renewed while the host runs and removed
// as it ends, whichever way it ends.
#pragma once

#include <cstdint>
#include <string>

#include "net/port_mapping.h"

// Called by hostNetworkGame once the host listens on `port`: opens the local
// network's responder and, unless `askRouter` is false, asks the router for
// a mapping of the port (never waiting for it).
void startHostReach(uint16_t port, bool askRouter);
// Called after every wait while hosting: answers the local network's
// searches while no guest is joined (`guestJoined`), takes in the router's
// answers and renews the mapping when due. Never blocks.
void serveHostReach(bool guestJoined);
// The responder's descriptor for the game's waits (readable when a search
// came; serveHostReach answers it), -1 while none is open.
int hostReachFd();
// The address a friend outside joins at while the router forwards the port
// ("a.b.c.d:port"); "" otherwise.
std::string hostPublicAddress();
// The host's lines below its join lines while it waits for a guest (code
// page 437, "" for none): that it can be found on the local network, and
// what the router said.
std::string hostReachNote();
// What the router said, as the menu's one line for it (code page 437, ""
// for nothing); hostReachNote calls it.
std::string hostRouterText(const PortMapping& mapping);
// Whether the guest at `address` came in through the router's mapping: a
// mapping is held and the address is on none of this machine's networks.
bool cameThroughRouter(const std::string& address);
// Called as the host's game ends, every way it ends (the menu, a signal, a
// lost display): removes the mapping from the router, waiting a second or
// two at most, and closes the responder. Once only; later calls do nothing.
void endHostReach();
