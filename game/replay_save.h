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

// The folder replays are saved in: --replays DIR, else
// $XDG_STATE_HOME/quirlzug/replays, else ~/.local/state/quirlzug/replays.
// Empty, with `error` set, when there is no home folder to put it in.
std::string replayFolder(std::string& error);
// Writes `text` as a new file in `folder` (created when needed), named after
// the local time `when` ("2026-12-23_21-04-05.qzr", "..._2.qzr" for a second
// race in that second), never over an existing file and never partly under
// its final name. The file's path, or "" with `error` set.
std::string writeReplayFile(const std::string& folder, const std::string& text, std::time_t when, std::string& error);
