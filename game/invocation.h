// How a user starts this game again: the name typed where the running
// program is the one installed on the PATH, else the path it was started by.
#pragma once

#include <string>

// "quirlzug" when the PATH's first "quirlzug" is the running program (an
// installed game), else the absolute path of the program as it was started
// (a game run from its build folder). The host's join line calls it, so that
// the command shown is one the user can type.
std::string commandName();

// The same for given facts, so that tests need no second program: the
// program's file (runningBinary), the argv[0] it was started by (startedAs)
// and the PATH (nullptr: unset). Relative PATH entries, which depend on the
// folder the command is typed in, never count. commandName() calls it.
std::string commandNameOf(const std::string& runningBinary, const std::string& startedAs, const char* path);
