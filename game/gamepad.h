// Game controllers in the race: SDL's game-controller subsystem runs while the
// race window is open; the controllers plugged in then or later type their
// players' keys as if typed in the window (see gamepad_keys.h for what gives which key).
#pragma once

#include <cstdint>

union SDL_Event;

// The window, once it is open: starts the subsystem; the keys the controllers
// give go to `typeKey` (the window's own key handling, as keys typed in it).
// The controllers already plugged in arrive as events, like those plugged in later.
void gamepadsStart(void (*typeKey)(uint8_t code));
// The window, as it closes: closes the controllers and stops the subsystem.
void gamepadsStop();
// The window's event pump, for every event: takes the controllers' arrivals,
// removals, buttons and axes; ignores all other events.
void gamepadEvent(const SDL_Event& event);
// The window's event pump, after its events (every frame and in pauses):
// posts the repeats of held turns that are due. Costs nothing while no turn is held.
void gamepadRepeats();
