// Sleeping until something happens: the game's waits wake for the terminal's
// bytes and the race window's events, not at a frame rate.
#pragma once

// Called by the game's backend in its waits, after it has pumped and drawn
// the window: sleeps until the terminal or the window has input or `millis`
// have passed (negative: no limit), then posts the terminal's keys. The
// window's events are left for windowPumpEvents. A window with nothing to
// watch is looked at again after a frame.
void waitForInput(int millis);
