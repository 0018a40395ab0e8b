// The user's folders the game reads from, by the XDG conventions.
#pragma once

#include <string>

// The user's home folder: $HOME, else the password database's; "" if neither says.
std::string homeFolder();
// Where the user's settings files go: $XDG_CONFIG_HOME, else ~/.config; "" without a home folder.
std::string userConfigFolder();
