// A display that goes away during a race (the X server ends, its connection
// breaks): Xlib would print its own message over the terminal still in raw
// mode and exit. The game first saves what the race has (the backend's hook),
// gives the terminal back and says it in a line of its own: on the terminal
// below the text screen, or on standard error for the replay viewer, which
// has no terminal. Then the exit note, and status 1.
#pragma once

// Called by the window each time SDL's video has started: takes Xlib's
// handler of a lost connection.
void watchForLostDisplay();
// Called once by the game's backend: what runs first once the display is
// lost. It runs inside Xlib, in normal context, and must make no X call.
void setLostDisplayHook(void (*hook)());
