// F12 in the race window: the graphics surface as it is, 640 x 480 in its
// palette, saved as a PNG file named by the date and time in the folder of
// --screenshots (the current folder without it). An existing file is never
// overwritten: the name gets -2, -3, ... instead.
#pragma once

#include <string>

struct Screenshot {
    bool saved;        // the file is written completely
    std::string name;  // the file's name, without the folder
    std::string why;   // when not saved: what went wrong, for the user
};

// Where F12 saves its pictures (--screenshots DIR): set by main at start-up;
// "" for the current folder.
extern std::string screenshotFolder;

// Called by the race window for F12: saves the surface now.
Screenshot saveScreenshot();
