// The settings kept from one run of the game to the next: GameSettings as the
// game ended, in the file "settings" of the game's state folder
// ($XDG_STATE_HOME/quirlzug, ~/.local/state/quirlzug), read once as the game
// starts and written whole as it ends. Within a run nothing is read again:
// the menu, the editor and the races see only gameSettings. A file that
// cannot be read or holds a mistake is not used at all (the defaults are),
// and the menu says so. --defaults starts from the defaults and keeps
// nothing. The simulator never comes here.
//
//   quirlzug-settings 1
//   turnStep = 30
//   baseSpeed = 6
//   reserveRate = 7
//   computerSkill = 5
//   shieldBudget = 100
//   wormColour = 11 14 10 12
//   playerName1 = Spieler 1
//   playerName2 = Jörg\s          (UTF-8, with the escapes of game/state_text.h)
//   guestName = Anna               (may be left out: the name this machine's
//                                   player goes by as a network guest)
//
// The guest's name is this machine's alone: a host keeps its own name for
// player 2 whatever its guest is called, and keeps the line as it found it.
#pragma once

#include <string>
#include <string_view>

#include "state/settings.h"

constexpr const char* keptSettingsFormat = "quirlzug-settings";
constexpr int keptSettingsVersion = 1;

// The file's text for `settings`, with the guest's name if it is not "".
std::string keptSettingsText(const GameSettings& settings, const std::string& guestName = "");
// Reads the file's text into `settings` and the guest's name ("" if the file
// keeps none) into `guestName` unless it is null (only if all of it is good);
// false with `why` ("line N: ...") at the first mistake.
bool readKeptSettings(std::string_view text, GameSettings& settings, std::string& why, std::string* guestName = nullptr);

// Called by main as the game starts (not with --defaults, nor for a replay;
// for a network guest only for its name): reads the kept settings, which the shell takes over the
// defaults when it starts (platform.startSettings). Returns "" when there is
// no file or it is good; otherwise the menu's notice (the file, then what is
// wrong, on two lines).
std::string loadKeptSettings();
// The shell's start, right after the defaults: the kept settings over them, if any were read.
void applyKeptSettings();
// Called by the game's backend as the game ends and as each race starts:
// writes gameSettings whole, if the shell ran and they changed since the file
// was read or last written. Never with --defaults. False with `error` set.
bool saveKeptSettings(std::string& error);
// The same with `settings` in place of gameSettings: the settings as the user
// here set them (a host's race with a guest calls player 2 by the guest's name).
bool saveKeptSettings(const GameSettings& settings, std::string& error);
// The network guest's own name as the file read keeps it, "" for none.
std::string keptGuestName();
// Called by main for --join --name: keeps `name` as the guest's name, the
// rest of the file as it was read (the defaults where there was none). Not
// where the file was there but not good (it is left for the user to mend).
// False with `error` set.
bool keepGuestName(const std::string& name, std::string& error);
// Where the file is; "" without a home folder.
std::string keptSettingsPath();
