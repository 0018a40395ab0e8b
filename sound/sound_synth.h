// The race's sounds, made by the program itself: short tones, a buzz for a
// crash in each worm's own pitch, clicks and little tunes, as samples at
// soundRate, mono, from -1 to 1. A voice is one sound playing; the mixer adds
// the voices up. Pure: the audio device's callback asks for samples.
#pragma once

#include <cstdint>

#include "sound/sound_cues.h"

constexpr int soundRate = 44100;  // samples a second
constexpr double soundVolume = 0.3;  // one voice's peak

struct Voice {
    Sound sound;   // what plays
    uint32_t at;   // how many of its samples have played
};

// How many samples a sound lasts.
uint32_t soundLength(const Sound& sound);
// The pitch a sound starts with, in hertz (a crash's is its worm's).
double soundPitch(const Sound& sound);
// Sample `i` of a sound (0 up to soundLength).
float soundSample(const Sound& sound, uint32_t i);
// Adds the voice's next `count` samples to `out` and moves it on; false once
// it has ended (what is left of `out` gets nothing from it).
bool mixVoice(Voice& voice, float* out, int count);
