// The program from start-up to the farewell screen.
#pragma once

// Sets the defaults, runs the main menu until "3" or Escape, shows the
// farewell screen; returns the exit status (0). The backend is already set up.
int runProgram();
