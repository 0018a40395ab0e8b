// Sleeping until something happens: the game's waits wake for the terminal's
// bytes, the race window's events and network play's datagrams, not at a
// frame rate.
#pragma once

// Called by the game's backend in its waits, after it has pumped and drawn
// the window (also in the sleep between two frames, so that a key typed in
// the window is taken at once): sleeps until the terminal, the window or the
// network has input or `millis` have passed (negative: no limit), then posts
// the terminal's keys. The
// window's events are left for windowPumpEvents, the network's for netServe,
// which must come within netServeWithinMillis. A window with nothing to watch
// is looked at again after a frame.
void waitForInput(int millis);
