// The seam between the game and the machine. Each executable fills in the one
// `platform` record at its entry point (terminal + window for the game,
// in-memory for the simulator); the portable services in platform/ call it,
// the shell and the race never do.
#pragma once

#include <cstdint>

struct PlatformBackend {
    // Console, before it waits or the program ends: bring the shown text screen up to date.
    void (*showText)();
    // Console, for character code 7.
    void (*ringBell)();
    // readKey, when the key queue is empty: block until at least one key has been posted.
    void (*waitForKey)();
    // readKey, with the code it returns: every key the program reads passes here
    // (the game records the race's keys); nullptr: nobody watches.
    void (*keyRead)(uint8_t code);
    // waitMillis: let `millis` pass; keys arriving meanwhile are posted (the queue caps them).
    void (*pause)(uint16_t millis);
    // seedRandom: the seed for the generator, once per race.
    uint64_t (*randomSeed)();
    // randomBelow: a scripted value in place of the generator's; nullptr uses the generator.
    uint16_t (*scriptedRandom)(uint16_t n);
    // initgraph: open the window that shows the graphics surface; false if it cannot be opened.
    bool (*openWindow)();
    // closegraph: close the window again.
    void (*closeWindow)();
    // The race, at the start of every pass (1 = the first): pace the race, show the surface, take keys.
    void (*beginRacePass)(uint32_t pass);
    // endProgram: restore the machine (terminal modes, window) and end the process; never returns.
    void (*exitProgram)(int status);
};

extern PlatformBackend platform;
