/*
 * Computes each sound sample by sample from its cue and position alone, so the same Sound gives
 * the same samples. mixVoice steps a voice through soundSample, which shapes a wave at soundPitch
 * with an envelope over soundLength; the two tunes go through tuneSample note by note. The only
 * state that moves is the position in the caller's Voice.
 */
#include "sound/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Note {
    double pitch;   // hertz
    double millis;  // how long it sounds
};

// The tunes, note by note.
constexpr Note raceTune[] = {{523.25, 110}, {659.25, 110}, {783.99, 110}, {1046.50, 320}};
constexpr Note matchTune[] = {{523.25, 140}, {659.25, 140}, {783.99, 140}, {1046.50, 280}, {783.99, 140},
                              {1046.50, 140}, {1318.51, 140}, {1567.98, 600}};
// A crash buzzes in its worm's pitch: player 1 highest, computer 2 lowest.
constexpr double crashPitch[wormCount + 1] = {0, 392.00, 329.63, 261.63, 220.00};

// Rounds to the nearest sample: 60 ms gives 2646, 2 ms gives 88 (from 88.2).
uint32_t samples(double millis) { return uint32_t(std::lround(millis * soundRate / 1000.0)); }

double sine(double pitch, uint32_t i) { return std::sin(2 * std::numbers::pi * pitch * i / soundRate); }
double square(double pitch, uint32_t i) { return std::fmod(pitch * i / soundRate, 1.0) < 0.5 ? 1.0 : -1.0; }
double triangle(double pitch, uint32_t i) {
    const double phase = std::fmod(pitch * i / soundRate, 1.0);
    // Runs from 1 at phase 0 down to -1 at phase 0.5 and back up; phase 0.25 gives 0.
    return 4 * std::abs(phase - 0.5) - 1;
}

// Rises over the first 2 ms, falls to nothing at `length`, exponentially with `decay` per second.
double envelope(uint32_t i, uint32_t length, double decay) {
    // Sample 0 gets 0, so a wave that starts at its peak, as triangle does, still begins without a
    // jump.
    const double attack = std::min(1.0, double(i) / samples(2));
    // Fades over the last 176 samples. `i` must not exceed `length`: the unsigned difference would
    // wrap to a huge value.
    const double release = std::min(1.0, double(length - i) / samples(4));
    return attack * release * std::exp(-decay * i / soundRate);
}

// A little noise for the crash's bang, the same every time.
double noise(uint32_t i) {
    uint32_t x = i * 2654435761u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // The low 16 bits, 0 to 65535, map onto -1 to 1.
    return double(x & 0xFFFF) / 32767.5 - 1.0;
}

template <size_t n>
double tuneMillis(const Note (&tune)[n]) {
    double total = 0;
    for (const Note& note : tune) total += note.millis;
    return total;
}

template <size_t n>
double tuneSample(const Note (&tune)[n], uint32_t i) {
    for (const Note& note : tune) {
        const uint32_t length = samples(note.millis);
        if (i < length) return triangle(note.pitch, i) * envelope(i, length, 3);
        // Makes `i` count from the next note's start: in raceTune, 5000 is past the first note's
        // 4851 samples and becomes 149 in the second.
        i -= length;
    }
    return 0;
}

}  // namespace

uint32_t soundLength(const Sound& sound) {
    switch (sound.cue) {
        case SoundCue::tick: return samples(60);
        case SoundCue::go: return samples(220);
        case SoundCue::crash: return samples(320);
        case SoundCue::shieldOn:
        case SoundCue::shieldOff: return samples(18);
        case SoundCue::raceWon: return samples(tuneMillis(raceTune));
        case SoundCue::matchWon: return samples(tuneMillis(matchTune));
    }
    return 0;
}

double soundPitch(const Sound& sound) {
    switch (sound.cue) {
        case SoundCue::tick: return 880;
        case SoundCue::go: return 1760;
        // A worm number above wormCount takes the last worm's pitch instead of reading past the
        // table.
        case SoundCue::crash: return crashPitch[std::min<int>(sound.worm, wormCount)];
        case SoundCue::shieldOn: return 2400;
        case SoundCue::shieldOff: return 1600;
        case SoundCue::raceWon: return raceTune[0].pitch;
        case SoundCue::matchWon: return matchTune[0].pitch;
    }
    return 0;
}

float soundSample(const Sound& sound, uint32_t i) {
    const uint32_t length = soundLength(sound);
    // Also keeps the envelope's unsigned subtraction from wrapping.
    if (i >= length) return 0;
    const double pitch = soundPitch(sound);
    double value = 0;
    switch (sound.cue) {
        case SoundCue::tick:
        case SoundCue::go: value = sine(pitch, i) * envelope(i, length, 8); break;
        case SoundCue::crash: {
            // A square buzz with a short bang of noise at its start.
            const double bang = std::max(0.0, 1.0 - double(i) / samples(25));
            // The weights of buzz and noise add up to at most 1 while the bang fades out over 25
            // ms, so the mix stays within -1 to 1.
            value = (square(pitch, i) * 0.7 * (1 - bang) + noise(i) * bang) * envelope(i, length, 6);
            break;
        }
        case SoundCue::shieldOn:
        case SoundCue::shieldOff: value = sine(pitch, i) * envelope(i, length, 60); break;
        case SoundCue::raceWon: value = tuneSample(raceTune, i); break;
        case SoundCue::matchWon: value = tuneSample(matchTune, i); break;
    }
    return float(value * soundVolume);
}

bool mixVoice(Voice& voice, float* out, int count) {
    const uint32_t length = soundLength(voice.sound);
    // Adds to what `out` holds, so the caller must clear it before the first voice.
    for (int k = 0; k < count && voice.at < length; ++k) out[k] += soundSample(voice.sound, voice.at++);
    return voice.at < length;
}
