// The game's command line. Read once by main before anything else starts, so
// that --help and --version work without a terminal.
#pragma once

#include <string>

struct GameOptions {
    bool classic;             // --classic: no overlay of any kind on the race window
    std::string screenshots;  // --screenshots DIR: where F12 saves pictures ("" = the current folder)
    std::string replays;      // --replays DIR: where races are saved ("" = the default folder)
    bool noReplays;           // --no-replays: races are not saved
    std::string replayFile;   // --replay FILE: watch this race instead of playing
    int firstTo;              // --first-to N: a match of races, won by the first worm to N wins; 0 for none
    bool mute;                // --mute: no sound
    std::string keysFile;     // --keys-file FILE: the key file to read ("" = the default one)
};
extern GameOptions gameOptions;

// Reads the arguments into gameOptions. --help and --version print and end the
// program with status 0; a wrong argument gets a message and status 2.
void readGameOptions(int argc, char** argv);
