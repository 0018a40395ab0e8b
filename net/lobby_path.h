// The lobby's datagrams on ENet's own socket: ENet's intercept hook takes
// every datagram with the lobby's mark (the lobby's answers, the other
// side's punches) out of ENet's stream, and they go out by enet_socket_send
// on the same socket, so that the routers open for the very socket the race
// then runs on. Called by the game's lobby code (game/lobby_game.cpp), which
// feeds them to its walk (net/lobby_walk.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/lobby_walk.h"

// Called once the link has its ENet host (the host listening, the guest's
// socket opened): lobby datagrams are taken off its socket from now on.
void lobbyPathAttach();
// The next lobby datagram taken off the socket; false if none waits.
bool lobbyPathTake(LobbyEndpoint& from, std::string& bytes);
// Sends each datagram on the link's socket.
void lobbyPathSend(const std::vector<LobbyDatagram>& out);
// The guest before it connects: lets ENet read its socket (no peer is there
// yet), so that the lobby's datagrams are taken.
void lobbyPathPump();
// The port of the link's socket (0 without one).
uint16_t lobbyPathLocalPort();
// HOST[:PORT] (the lobby's default port if none) as an IPv4 endpoint; false
// with `error` set if the name cannot be resolved.
bool lobbyPathResolve(const std::string& where, LobbyEndpoint& endpoint, std::string& error);
// Dotted IPv4 of an endpoint's address, as the link names peers.
std::string lobbyPathAddressText(uint32_t address);
// This machine's addresses (net/own_address.h) as numbers.
std::vector<uint32_t> lobbyPathOwnAddresses();
