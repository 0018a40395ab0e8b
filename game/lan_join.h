// The guest's --join without an address: the hosts on the local network are
// asked who is there; one is joined at once, several are listed on the
// terminal to choose from, none ends the game with a message.
#pragma once

#include <cstdint>
#include <string>

// Called by main for --join without HOST, before the code is asked for:
// searches the local network and sets `host` and `port` to the host found
// or chosen. Ends the program when none answered or none was chosen (status
// 1), or when several answered and there is no terminal to choose on
// (status 2), saying why on standard error.
void findHostOnLan(std::string& host, uint16_t& port);
