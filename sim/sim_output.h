// What the simulator writes into its output folder. Every file is written
// under a temporary name beside it and renamed once complete, so a file that
// has its real name is always whole.
#pragma once

#include <string>

// The text screen as it is now, appended to the screens.txt and colours.txt texts.
void appendScreenSnapshot(std::string& screens, std::string& colours);
// Called at start-up: creates the output folder if needed and removes what an
// earlier run left in it, by the simulator's own file names only. False after
// reporting what could not be done.
bool prepareOutputFolder(const std::string& folder);
// Called for every output: writes `bytes` as folder/name. False after
// reporting on standard error the file and the system's reason.
bool writeOutputFile(const std::string& folder, const std::string& name, const std::string& bytes);
// race-N.pix, race-N.png and race-N.json of the race on the surface now;
// `endedBy` is "escape", "crashes" or "stopped". False if one of them could
// not be written (each one reported).
bool writeRaceFiles(const std::string& folder, int raceNumber, const char* endedBy);
// The worm table and race result as JSON.
std::string raceJson(const char* endedBy);
