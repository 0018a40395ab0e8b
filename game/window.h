// The window that shows the graphics surface during a race.
#pragma once

#include <cstdint>
#include <string>

#include "platform/key_codes.h"

// Opens the window (SDL); false if there is no display or video device. It
// opens in full screen if the last window was left in full screen.
bool windowOpen();
void windowClose();
bool windowIsOpen();
// Why the last windowOpen failed, for a person to act on ("DISPLAY is not
// set (...)", "no X display answers at DISPLAY=:5", SDL's own error).
const std::string& windowOpenError();
// Called by the replay viewer and network play: a lasting note in the
// window's title (code page 437), after its name, until the window closes or
// another comes (a screenshot's note shows in its place for a few seconds).
void windowShowStatus(const std::string& status);
// Shows the surface as it is now, with the race overlay over it.
void windowPresent();
// Takes the window's events without waiting: keys go to the key handler,
// resizing, full screen and screenshots are handled. Returns false from the
// call that sees the user close the window; the window is then gone already
// (windowIsOpen is false, windowClose does nothing).
bool windowPumpEvents();
// Milliseconds between two frames: the display's refresh interval, at least 1000 / 60.
double windowFrameMillis();

// A key typed in the window.
struct WindowKey {
    bool pauseKey;     // the Pause key, which has no code of its own
    KeyStroke code;  // otherwise the key's code, as the terminal would give it
    bool repeat;       // the key is held down and comes again
};
using WindowKeyHandler = void (*)(const WindowKey& key);
// Called by the game's backend at start-up: where the window's keys go.
// Without a handler the codes are posted to the key queue and the Pause key
// gives nothing.
void windowSetKeyHandler(WindowKeyHandler handler);

// For waiting without waking: the file descriptor that becomes readable when
// the window has events, or -1 if there is none to watch (the caller then
// looks again every frame).
int windowEventFd();
// Called just before the caller sleeps on windowEventFd: true if events are
// already waiting inside SDL, so that it must not sleep but pump them.
bool windowEventsWaiting();
// Milliseconds until the window wants a pump and a present although no event
// came (a note in its title runs out), or -1 if it never does.
int windowMillisToNextChange();
