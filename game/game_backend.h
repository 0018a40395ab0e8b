// The game's backend: the user's terminal for text and keys, an SDL window
// for the race, real time for pauses and the race's pace.
#pragma once

// Called by main: fills in the platform record for the game.
void useGameBackend();
// Called by the replay viewer after useGameBackend: the races in the window
// are watched, not played. No window key reaches the key queue and nothing is
// drawn over the picture; p or Pause holds the race at any stage, f switches
// between the game's pace and double it, Escape or closing the window end the
// program (platform.exitProgram(0)); Enter or space end the end pause.
void watchInGameWindow();
// Called by main for --join once the host has let this guest in: the race
// window stays open and shows the wait for the host's races, and runs each
// as it comes, until Escape or the close button between races leaves (status
// 0), or the host is gone (status 1). Never returns.
void playAsGuest();
