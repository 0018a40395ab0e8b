// Saving every race the game runs as a replay file. A replay that cannot be
// written never disturbs the game: the failure is counted and told on
// standard error once the game has ended, however it ends.
#pragma once

#include <ctime>
#include <string>

#include "replay/replay.h"

// Called by the game backend as a race's passes end, or as the game is ended
// during them, with the race's recording (nullptr: none): saves it unless
// --no-replays was given.
void saveRaceReplay(const Replay* replay);
// Called by the game backend after each save: the line for standard error at
// the end if replays could not be saved, saying how many, where and why; ""
// while every one was saved.
std::string unsavedReplaysLine();

// Where replays are saved: the folder, and the part of its path that must
// exist already, below which the game makes the rest.
struct ReplayPlace {
    std::string folder;  // where the replays go
    std::string root;    // must exist already; "" for --replays DIR, which is made whole when needed
};
// The place: --replays DIR, else $XDG_STATE_HOME/quirlzug/replays, else
// ~/.local/state/quirlzug/replays. Relative paths in HOME and XDG_STATE_HOME
// are ignored (HOME then comes from the password database). Below the home
// folder the game makes what is missing, never the home itself; a state
// folder elsewhere is made only in a folder that exists. An empty folder,
// with `error` set, when there is no home folder to put it in.
ReplayPlace replayPlace(std::string& error);
// The game's own state folder ($XDG_STATE_HOME/quirlzug, or
// ~/.local/state/quirlzug), which holds the replays' folder, the kept
// settings and the results, placed as replayPlace places the replays'.
ReplayPlace gameStatePlace(std::string& error);
// Makes the folders of `place` that are missing below its root (private ones,
// as the state folders are); false with `error` set if the root is not there
// or a folder cannot be made.
bool makeReplayFolder(const ReplayPlace& place, std::string& error);
// Writes `text` as a new file in `folder`, named after the local time `when`
// ("2026-12-23_21-04-05.qzr", then "..._02.qzr" to "..._99.qzr" for further
// races in that second, each after every name of that second already there),
// never over an existing file and never partly under its final name. The
// file's path, or "" with `error` set.
std::string writeReplayFile(const std::string& folder, const std::string& text, std::time_t when, std::string& error);
