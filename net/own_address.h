// The addresses of this machine a friend on the same network joins at.
#pragma once

#include <string>
#include <vector>

// Called by the game as it starts hosting: the IPv4 address of every
// interface that is up and not the loopback, in the order the system lists
// them, each once ("127.0.0.1" alone if there is none).
std::vector<std::string> netOwnAddresses();
