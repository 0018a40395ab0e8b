// What the simulator writes into its output folder.
#pragma once

#include <string>

// The text screen as it is now, appended to the screens.txt and colours.txt texts.
void appendScreenSnapshot(std::string& screens, std::string& colours);
// race-N.pix, race-N.png and race-N.json of the race on the surface now;
// `endedBy` is "escape", "crashes" or "stopped".
void writeRaceFiles(const std::string& folder, int raceNumber, const char* endedBy);
// The worm table and race result as JSON.
std::string raceJson(const char* endedBy);
