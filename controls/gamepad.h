// Game controllers in the race: SDL's game-controller subsystem runs while the
// race window is open; the controllers plugged in then or later type their
// players' keys as if typed in the window (see gamepad_keys.h for what gives which key).
#pragma once

#include <cstdint>
#include <string>

#include "controls/window_key.h"

union SDL_Event;

// The window, once it is open: starts the subsystem; the keys the controllers
// give go to `typeKey` (the window's own key handling, as keys typed in it).
// The controllers already plugged in arrive as events, like those plugged in later.
void gamepadsStart(void (*typeKey)(const WindowKey& key));
// The window, as it closes: closes the controllers and stops the subsystem.
void gamepadsStop();
// The window's event pump, for every event: takes the controllers' arrivals,
// removals, buttons and axes; ignores all other events.
void gamepadEvent(const SDL_Event& event);
// The window's event pump, after its events (every frame and in pauses):
// posts the repeats of held turns that are due, and a held Back's Escape.
// Costs nothing while nothing is held.
void gamepadRepeats();
// The window, before it sleeps: when gamepadRepeats next has work (nowMillis), negative for never.
double gamepadNextRepeat();
// The window, before it sleeps: whether a controller is open. Its events
// wake nobody (SDL reads the devices as the window pumps its events), so the
// window must look again every frame.
bool gamepadsOpen();
// The start's overlay: the name of the controller that drives player 1 or 2, "" if none does.
std::string gamepadDriving(uint8_t player);
