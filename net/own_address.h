// The address of this machine a friend on the same network joins at.
#pragma once

#include <string>

// Called by the game as it starts hosting: the first IPv4 address of an
// interface that is up and not the loopback ("127.0.0.1" if there is none).
std::string netOwnAddress();
