// The audio device: SDL's callback takes the sounds the game asked for from
// a small single-producer, single-consumer ring and mixes the voices into
// 16-bit mono. The game writes the ring, the callback reads it; neither waits.
//
// A test hook, not a feature: with QUIRLZUG_SOUND_LOG=FILE in the
// environment, each sound played is appended to FILE as the device closes,
// one line each: "pass P SOUND worm W sample S", S being where the sound
// begins in the device's output (what SDL's disk driver writes, say).
#include "sound/sound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <vector>

#include "sound/sound_synth.h"

namespace {

constexpr uint32_t ringSize = 64;   // sounds asked for and not yet taken by the device
constexpr int maxVoices = 16;       // sounds playing at once; more are dropped
constexpr int bufferFrames = 512;   // samples per callback: about 12 ms
constexpr uint32_t loggedSounds = 4096;

struct Asked {
    Sound sound;    // what to play
    uint32_t seq;   // its number, for the log
};

struct Logged {
    Sound sound;    // what was asked for
    uint32_t pass;  // the race pass it belongs to
};

struct AudioDevice {
    SDL_AudioDeviceID id;                // 0 while no device is open
    Asked ring[ringSize];                // written by the game, read by the callback
    std::atomic<uint32_t> written;       // sounds put in the ring
    std::atomic<uint32_t> taken;         // sounds the callback has taken
    std::atomic<bool> muted;             // sound is off: the callback plays silence
    Voice voices[maxVoices];             // the callback's own: what plays
    int voiceCount;                      // the callback's own
    uint64_t played;                     // the callback's own: samples written to the device
    uint64_t startedAt[loggedSounds];    // the callback's: where each sound began, by seq
    std::vector<Logged> log;             // the game's: what it asked for, by seq
    const char* logPath;                 // QUIRLZUG_SOUND_LOG, or null
};

AudioDevice audio{};

const char* cueName(SoundCue cue) {
    switch (cue) {
        case SoundCue::tick: return "tick";
        case SoundCue::go: return "go";
        case SoundCue::crash: return "crash";
        case SoundCue::shieldOn: return "shield-on";
        case SoundCue::shieldOff: return "shield-off";
        case SoundCue::raceWon: return "race-won";
        case SoundCue::matchWon: return "match-won";
    }
    return "?";
}

void SDLCALL fillBuffer(void*, Uint8* stream, int bytes) {
    const int frames = bytes / int(sizeof(int16_t));
    float mix[bufferFrames * 4] = {};
    const int count = std::min(frames, int(std::size(mix)));
    const bool muted = audio.muted.load(std::memory_order_relaxed);
    const uint32_t written = audio.written.load(std::memory_order_acquire);
    for (uint32_t t = audio.taken.load(std::memory_order_relaxed); t != written; ++t) {
        const Asked& asked = audio.ring[t % ringSize];
        if (asked.seq < loggedSounds) audio.startedAt[asked.seq] = audio.played;
        if (!muted && audio.voiceCount < maxVoices) audio.voices[audio.voiceCount++] = {asked.sound, 0};
    }
    audio.taken.store(written, std::memory_order_release);
    if (muted) audio.voiceCount = 0;
    for (int v = 0; v < audio.voiceCount;) {
        if (mixVoice(audio.voices[v], mix, count)) {
            ++v;
        } else {
            audio.voices[v] = audio.voices[--audio.voiceCount];
        }
    }
    auto* out = reinterpret_cast<int16_t*>(stream);
    for (int k = 0; k < frames; ++k) {
        const float value = k < count ? std::clamp(mix[k], -1.0f, 1.0f) : 0.0f;
        out[k] = int16_t(std::lround(value * 32767.0f));
    }
    audio.played += uint64_t(frames);
}

void writeLog() {
    if (audio.logPath == nullptr || audio.log.empty()) return;
    FILE* file = std::fopen(audio.logPath, "a");
    if (file == nullptr) return;
    for (uint32_t seq = 0; seq < audio.log.size() && seq < loggedSounds; ++seq) {
        const Logged& entry = audio.log[seq];
        std::fprintf(file, "pass %u %s worm %u sample %llu\n", entry.pass, cueName(entry.sound.cue),
                     unsigned(entry.sound.worm), static_cast<unsigned long long>(audio.startedAt[seq]));
    }
    std::fclose(file);
}

}  // namespace

void soundStart() {
    if (audio.id != 0) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = soundRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = bufferFrames;
    wanted.callback = fillBuffer;
    SDL_AudioSpec got{};
    audio.written = 0;
    audio.taken = 0;
    audio.voiceCount = 0;
    audio.played = 0;
    audio.log.clear();
    audio.logPath = std::getenv("QUIRLZUG_SOUND_LOG");
    audio.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (audio.id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(audio.id, 0);
}

void soundStop() {
    if (audio.id == 0) return;
    SDL_CloseAudioDevice(audio.id);  // the callback has ended once this returns
    audio.id = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    writeLog();
}

void playSound(const Sound& sound, uint32_t pass) {
    if (audio.id == 0 || audio.muted.load(std::memory_order_relaxed)) return;
    const uint32_t written = audio.written.load(std::memory_order_relaxed);
    if (written - audio.taken.load(std::memory_order_acquire) >= ringSize) return;  // the device is behind: dropped
    const uint32_t seq = uint32_t(audio.log.size());
    audio.ring[written % ringSize] = {sound, seq};
    audio.log.push_back({sound, pass});
    audio.written.store(written + 1, std::memory_order_release);
}

void setSoundMuted(bool muted) { audio.muted.store(muted, std::memory_order_relaxed); }

bool soundMuted() { return audio.muted.load(std::memory_order_relaxed); }
