// The user's folders the game reads from and writes to, by the XDG conventions.
#pragma once

#include <string>

// The path without "." and ".." steps and without a slash at the end.
std::string tidied(const std::string& path);
// The environment variable's value if it is an absolute path (tidied); a
// relative one is ignored, as the conventions ask, and gives "".
std::string absoluteVariable(const char* name);
// The user's home folder: an absolute $HOME, else the password database's;
// "" if neither says.
std::string homeFolder();
// Where the user's settings files go: an absolute $XDG_CONFIG_HOME, else
// ~/.config; "" without a home folder.
std::string userConfigFolder();
