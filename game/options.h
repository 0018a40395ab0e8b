// The game's command line. Read once by main before anything else starts, so
// that --help and --version work without a terminal.
#pragma once

#include <cstdint>
#include <string>

#include "net/net_messages.h"

struct GameOptions {
    bool classic;             // --classic: no overlay of any kind on the race window
    std::string screenshots;  // --screenshots DIR: where F12 saves pictures ("" = the current folder)
    std::string replays;      // --replays DIR: where races are saved ("" = the default folder)
    bool noReplays;           // --no-replays: races are not saved
    std::string replayFile;   // --replay FILE: watch this race instead of playing
    int firstTo;              // --first-to N: a match of races, won by the first worm to N wins; 0 for none
    bool mute;                // --mute: no sound
    std::string keysFile;     // --keys-file FILE: the key file to read ("" = the default one)
    bool host;                // --host [PORT]: a friend on another machine may join as player 2
    uint16_t port = netDefaultPort;  // the port to listen on or join at
    std::string join;         // --join HOST[:PORT]: play the host's races as player 2 ("" = not joining)
    std::string code;         // --code CODE: the host's join code ("" = ask on the terminal)
    std::string name;         // --name NAME: the guest's player's name, code page 437 ("" = the kept one)
    bool findHost;            // --join without HOST: find the host on the local network
    bool noPortMapping;       // --no-port-mapping (with --host): ask the router for nothing
    std::string lobby;        // --lobby HOST[:PORT] (or QUIRLZUG_LOBBY): where friends meet by an invite code ("" = none)
    bool joinByCode;          // --join CODE: `join` is the lobby's invite code, not a host
    bool defaults;            // --defaults: start from the default settings and keep none
    bool results;             // --results: print the standings from the results file
    bool today;               // --today (with --results): only today's races
};
extern GameOptions gameOptions;

// Called by main first of all: the texts' language from --lang, else from
// the environment (a --lang that names neither leaves it to the environment,
// and readGameOptions then says so).
void chooseGameLanguage(int argc, char** argv);
// Reads the arguments into gameOptions. --help and --version print and end the
// program with status 0; a wrong argument gets a message and status 2.
void readGameOptions(int argc, char** argv);
