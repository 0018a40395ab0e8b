// The game at the lobby: the host's invite code (registered, refreshed, shown
// under the menu, and punched through for the guest the lobby sends), and
// the guest's meeting with its host by the code the friend typed. The walk
// is net/lobby_walk, on ENet's own socket (net/lobby_path); what the menu and
// the terminal say of it is here.
#pragma once

#include <cstdint>
#include <string>

// Called by main for --host with a lobby, once the host listens: registers
// at `lobby` (HOST[:PORT]). False with `error` set if the lobby's name
// cannot be resolved; a lobby that does not answer is said under the menu.
bool hostAtLobby(const std::string& lobby, std::string& error);
// Called by joinNetworkGame for --join CODE: meets the host through `lobby`
// and gives where to connect and the code's check value for the hello. On
// a fault it says so in one line on standard error and ends the program
// (status 2 for a code the lobby does not know, or that expired; 1 otherwise).
void meetAtLobby(const std::string& lobby, const std::string& codeText, std::string& host, uint16_t& port,
                 uint32_t& check);
// Called by the host's port mapping once the router forwards `port` to it at
// the address the lobby sees (0: no longer): the guest then joins directly.
void lobbyHostOpenPort(uint16_t port);
// Called by serveNetworkGame after every serve: the lobby's answers, the
// refreshes, the punches.
void serveLobby();
// The longest the game's waits may last before serveLobby is due (-1: no lobby).
int lobbyServeWithinMillis();
// The host's lines about the lobby under the menu, "" for none (code page 437).
std::string lobbyMenuNote();
// Whether the host's guest came through the lobby's relay.
bool guestCameThroughLobby();
// Called as the game ends, before the link closes: the lobby forgets the code.
void leaveLobby();
