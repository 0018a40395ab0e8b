// What the simulator writes into its output folder, and the folder's clean-up
// before a run. Each file is written as sim/output_file.h says: whole under
// its name, never over what is not a regular file.
#pragma once

#include <string>
#include <vector>

// The text screen as it is now, appended to the screens.txt and colours.txt texts.
void appendScreenSnapshot(std::string& screens, std::string& colours);
// An input file of the run, as its messages name it.
struct SimInput {
    const char* what;  // "key script", "random", "replay"
    std::string path;  // as given
};
// Called once the inputs are read, before the clean-up: false after reporting
// if the clean-up or an output (in `folder`, or the GIF at `gif` unless "")
// would remove or write over one of `inputs`, or the GIF over an output.
bool outputsSpareInputs(const std::string& folder, const std::string& gif, const std::vector<SimInput>& inputs);
// Called for --record before the clean-up: false after reporting the first
// replay (race-N.qzr) the folder already holds; a replay is never replaced.
bool folderHoldsNoReplays(const std::string& folder);
// Called at start-up, once every input has been read and checked: creates
// the output folder if needed. False after reporting if it cannot be made,
// or if a folder stands under an output's name (nothing is removed then).
bool makeOutputFolder(const std::string& folder);
// Called before the run's first output: removes the regular files an earlier
// run left in the folder under the simulator's own names (and their
// temporaries), never a replay (race-N.qzr). A symlink, FIFO or device under
// such a name stays and is written into. False after reporting.
bool removeEarlierOutputs(const std::string& folder);
// Called for every output: writes `bytes` as folder/name, never over a file
// already there if `neverReplace` (the replays). False after reporting on
// standard error the file and the system's reason.
bool writeOutputFile(const std::string& folder, const std::string& name, const std::string& bytes,
                     bool neverReplace = false);
// race-N.pix, race-N.png and race-N.json of the race on the surface now;
// `endedBy` is "escape", "crashes" or "stopped". False if one of them could
// not be written (each one reported).
bool writeRaceFiles(const std::string& folder, int raceNumber, const char* endedBy);
// The worm table and race result as JSON.
std::string raceJson(const char* endedBy);
