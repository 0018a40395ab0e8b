// The window that shows the graphics surface during a race.
#pragma once

#include <cstdint>
#include <string>

#include "controls/window_key.h"

// Opens the window (SDL); false if there is no display or video device. It
// opens in full screen if the last window was left in full screen.
bool windowOpen();
void windowClose();
bool windowIsOpen();
// Why the last windowOpen failed, for a person to act on ("DISPLAY is not
// set (...)", "no X display answers at DISPLAY=:5", SDL's own error).
const std::string& windowOpenError();
// Shows the surface as it is now, with the race overlay over it.
void windowPresent();
// Takes the window's events without waiting: keys go to the key handler,
// resizing, full screen and screenshots are handled. Returns false from the
// call that sees the user close the window; the window is then gone already
// (windowIsOpen is false); windowClose then stops what ran with it.
bool windowPumpEvents();
// Milliseconds between two frames: the display's refresh interval, at least 1000 / 60.
double windowFrameMillis();
// Called by the game's backend: what the title says after the game's name,
// for this window and the next ("Ton aus", the replay watched); "" for nothing.
void windowSetTitleText(const std::string& text);

// Called by the game's backend at start-up: where the window's keys go.
// Without a handler the codes are posted to the key queue and the keys
// without a code give nothing.
void windowSetKeyHandler(WindowKeyHandler handler);

// For waiting without waking: the file descriptor that becomes readable when
// the window has events, or -1 if there is none to watch (the caller then
// looks again every frame).
int windowEventFd();
// Called just before the caller sleeps on windowEventFd: true if events are
// already waiting inside SDL, so that it must not sleep but pump them.
bool windowEventsWaiting();
// Milliseconds until the window wants a pump and a present although no event
// came (a note in its title runs out, a held key or a controller's turn
// repeats, a controller is open and must be looked at every frame), or -1 if
// it never does.
int windowMillisToNextChange();
