// The game's backend: the user's terminal for text and keys, an SDL window
// for the race, real time for pauses and the race's pace.
#pragma once

#include <string>

// Called by main: fills in the platform record for the game.
void useGameBackend();
// Called by main after useGameBackend (and loadKeptSettings), unless
// --defaults: the settings are kept between runs. The kept settings replace
// the defaults as the shell draws its first menu; the settings as they stand
// are written as each race starts and as the game ends.
void keepSettings();
// Called by main after useGameBackend, before the menu: a notice for the
// user (a key file that could not be used), shown below the menu until the
// first race begins, a row for each of its lines, and again on standard
// error, in one line, once the game has ended.
void showBelowMenu(const std::string& notice);
// Called by the replay viewer after useGameBackend, with the replay's file
// name for the title: the races in the window are watched, not played. No window key reaches the key queue and nothing is
// drawn over the picture but the start's names and arrows, the pause notice
// and a mark of the double pace; p or Pause holds the race at any stage, f switches
// between the game's pace and double it, Escape or closing the window end the
// program (platform.exitProgram(0)); Enter or space end the end pause.
void watchInGameWindow(const std::string& name);
// Called by the replay viewer: what else the window's title says from now on
// (why a watched race stopped), after the replay's name; "" for nothing.
void showInTitle(const std::string& status);
// Called by main for --join once the host has let this guest in: the race
// window stays open and shows the wait for the host's races, and runs each
// as it comes, until Escape or the close button between races leaves (status
// 0), or the host is gone (status 1). Never returns.
void playAsGuest();
