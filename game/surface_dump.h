// A test hook, not a feature: with QUIRLZUG_DUMP_SURFACE=FILE in the
// environment, the game appends the raw graphics surface (640 x 480 colour
// codes, row by row) to FILE as each race closes its screen, so that the
// end-to-end tests can compare the race the window showed with the
// simulator's. Without the variable nothing happens.
#pragma once

// Called by the game backend (and the replay viewer) as a race closes its screen.
void dumpSurfaceForTests();
