// The window that shows the graphics surface during a race.
#pragma once

#include <cstdint>

// Opens the window (SDL); false if there is no display or video device.
bool windowOpen();
void windowClose();
bool windowIsOpen();
// Shows the surface as it is now.
void windowPresent();
// Takes the window's events without waiting: keys are posted to the key
// queue, resizing and full screen are handled. Returns false from the call
// that sees the user close the window; the window is then gone already
// (windowIsOpen is false, windowClose does nothing).
bool windowPumpEvents();
// Milliseconds between two frames: the display's refresh interval, at least 1000 / 60.
double windowFrameMillis();

// Set by the replay viewer: every key pressed in the window (SDL's keycode,
// repeats left out) goes to this function and none to the key queue, so that
// the race reads only the replay's keys. Full screen still switches.
extern void (*windowKeyWatcher)(int32_t keycode);
