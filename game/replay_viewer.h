// quirlzug --replay FILE: a saved race played again in the race window, at
// the game's pace with its start and end pauses. Needs no terminal.
#pragma once

#include <string>

// Called by main instead of the game when --replay is given. Exit status 0
// when the race is over (a race cut short: after its end pause) or the viewer
// closed it, 2 for a file that is not a good replay or whose race does not end
// as it says (nothing is opened then), 1 when the window cannot be opened or
// the display is lost.
[[noreturn]] void watchReplay(const std::string& path);
