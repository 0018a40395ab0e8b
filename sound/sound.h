// The race's sounds through SDL's audio: the device runs with the race
// window, its own thread mixes the sounds asked for, and asking never waits
// (a lock-free queue between the game and the device). Without an audio
// device (a server, a CI machine) the game plays silently and says nothing.
#pragma once

#include <cstdint>

#include "sound/sound_cues.h"

// Called by the window as it opens (with the libraries' messages kept off
// the terminal) and as it closes: opens and closes the audio device.
void soundStart();
void soundStop();
// Called by the game's backend: plays `sound` at once, unless sound is off;
// `pass` is the race pass it belongs to (for the test log).
void playSound(const Sound& sound, uint32_t pass);
// Called by the game's backend for "m" and --mute: sound off or on. Sounds
// playing stop.
void setSoundMuted(bool muted);
bool soundMuted();
