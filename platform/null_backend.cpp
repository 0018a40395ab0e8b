// The null backend: what the program does on a machine with nothing behind
// the seam. Every backend (the game, the replay viewer, the simulator and its
// replay run, the tests' fixtures and tools) starts from it and sets only what
// it changes.
#include <cstdlib>

#include "platform/backend.h"

namespace {

void nothing() {}
void noKeyRead(uint8_t) {}
void noPause(uint16_t) {}
uint64_t fixedSeed() { return 1; }
bool surfaceOnly() { return true; }
void noPacing(uint32_t) {}
[[noreturn]] void endProcess(int status) { std::exit(status); }
std::string noNote() { return {}; }
// No key will ever come: the program ends as after its farewell.
void noKeyToCome() { platform.exitProgram(0); }

}  // namespace

constexpr PlatformBackend nullBackend{
    .showText = nothing,
    .ringBell = nothing,
    .waitForKey = noKeyToCome,
    .keyRead = noKeyRead,
    .pause = noPause,
    .randomSeed = fixedSeed,
    .scriptedRandom = nullptr,
    .openWindow = surfaceOnly,
    .closeWindow = nothing,
    .beginRacePass = noPacing,
    .exitProgram = endProcess,
    .menuNote = noNote,
};

PlatformBackend platform = nullBackend;
