// Network play as the game runs it: the game's one session over the ENet
// link, hosting and joining with their exit statuses, the session served in
// every wait (its news worded, the bell rung, its requests followed), and the
// figures hook of the tests.
#pragma once

#include <cstdint>
#include <string>

#include "net/session.h"
#include "state/settings.h"

extern NetSession netSession;

// Called by main for --host, once the terminal is set up: listens on `port`.
// False with `error` set if it cannot.
bool hostNetworkGame(uint16_t port, std::string& error);
// Called by main for --join: asks for the code on the terminal if `code` is
// empty, knocks at `host`:`port` and waits for the answer. On a refusal or a
// failure it says why on standard error and ends the program (status 2 for a
// wrong code or a refusal, 1 otherwise).
void joinNetworkGame(const std::string& host, uint16_t port, const std::string& code);
// Called by the game's backend after every wait: serves the session, rings
// the bell for the other side gone or out of step, shows the host's changed
// menu note, and hands each request of the other side to `follow`.
void serveNetworkGame(void (*follow)(NetEventKind request));
// The race's seed as it is drawn, with the score as it stands (netRaceSeed).
uint64_t networkRaceSeed(uint64_t clockSeed);
// The race's passes are over: the other side is told (netRaceEnds); with
// QUIRLZUG_NET_STATS=FILE a race in lockstep appends a line of figures to FILE.
void endNetworkRace(uint32_t passes, uint32_t picture);
// The host's line under the menu, "" when not hosting (code page 437).
std::string networkMenuNote();
// What the guest's window says between races and why a race ended.
std::string networkGuestNotice();
// What the race's notice says while it waits for the other side's keys.
std::string networkWaitNotice();
// Whether the session's end was the other side gone (lost, left, broken):
// a race it ends is saved as ended by the connection.
bool networkConnectionEnded();
// The name of the side that is waited for, or that paused (code page 437).
std::string otherPlayerName();

// Called by main for --join before it knocks: the name of the guest's player,
// which its hellos carry.
void nameThisGuest(const std::string& name);
// Called by the game's backend as a race draws its seed: in the host's race
// with a guest, player 2 goes by the guest's name (the race's start, its
// replay, its result and both windows); the host's own name for player 2
// waits aside.
void nameTheGuestsPlayer();
// Called as that race's window closes: the host's own name again.
void ownNamesAgain();
// The settings as the user here set them, for keeping: the host's own name
// for player 2 also while a race calls player 2 by the guest's.
GameSettings settingsSetHere();
