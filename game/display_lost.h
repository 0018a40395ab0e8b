// A display that goes away during a race (the X server ends, its connection
// breaks): Xlib would print its own message over the terminal still in raw
// mode and exit. The game gives the terminal back first and says it in a line
// of its own.
#pragma once

// Called by the window each time SDL's video has started: takes Xlib's
// handler of a lost connection.
void watchForLostDisplay();
