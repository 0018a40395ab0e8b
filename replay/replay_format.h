// The replay file: a small versioned text that people can read, diff and mail.
// The first line names the format and its version, the inputs follow as
// "name = value" lines, then the keys as "@P KEYS" lines in the notation of
// the simulator's key scripts, then an end line with the race's outcome, so
// that a file cut short is always recognised. README.md describes it in full.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input_file.h"
#include "replay/replay.h"

constexpr const char* replayFormatName = "quirlzug-replay";
constexpr int replayFormatVersion = 1;
// Larger files are not read: no race comes near it.
constexpr size_t replayFileLimit = inputFileLimit;

// The file's text for `replay`; `comments` become "# ..." lines below the first.
// Called by whoever saves a replay (the game at a race's end, the simulator).
std::string replayText(const Replay& replay, const std::vector<std::string>& comments = {});

struct ReplayError {
    int line;         // the line at fault, from 1 (one past the last line for a file cut short)
    std::string why;  // what is wrong with it
};

// Reads a replay's text into `replay`; false with `error` naming the line at
// fault. Called by the replay's players (the game's window, the simulator).
bool readReplay(std::string_view text, Replay& replay, ReplayError& error);


// Reads the replay file at `path` to play it here; false with `message`
// saying what is wrong and where ("FILE line N: ..."), or that its race drew
// with the stroked font and this machine has no font file. Called by the
// window's replay viewer and the simulator.
bool readReplayFile(const std::string& path, Replay& replay, std::string& message);
