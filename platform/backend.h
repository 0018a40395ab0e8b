// The seam between the game and the machine. Each executable starts from the
// null backend (no window, no pause, no keys) and sets in the one `platform`
// record only the entries it changes, at its entry point; the portable
// services in platform/ call it, the shell and the race never do.
#pragma once

#include <cstdint>
#include <string>

struct PlatformBackend {
    // Console, before it waits or the program ends: bring the shown text screen up to date.
    // Optional; the null backend shows nothing.
    void (*showText)();
    // Console, for character code 7. Optional; the null backend rings nothing.
    void (*ringBell)();
    // readKey, when the key queue is empty: block until at least one key has been posted.
    // Optional; the null backend has no keys to come and ends the program (status 0).
    void (*waitForKey)();
    // readKey, with the code it returns: every key the program reads passes here
    // (the game records the race's keys). Optional; the null backend watches nothing.
    void (*keyRead)(uint8_t code);
    // waitMillis: let `millis` pass; keys arriving meanwhile are posted (the queue caps them).
    // Optional; the null backend returns at once.
    void (*pause)(uint16_t millis);
    // seedRandom: the seed for the generator, once per race. Optional; the null backend gives 1.
    uint64_t (*randomSeed)();
    // randomBelow: a scripted value in place of the generator's; nullptr (the
    // null backend's) uses the generator.
    uint16_t (*scriptedRandom)(uint16_t n);
    // initgraph: open the window that shows the graphics surface; false if it cannot be opened.
    // Optional; the null backend opens the surface alone, with no window.
    bool (*openWindow)();
    // closegraph: close the window again. Optional; the null backend has none to close.
    void (*closeWindow)();
    // The race, at the start of every pass (1 = the first): pace the race, show the surface, take keys.
    // Optional; the null backend lets the passes run back to back.
    void (*beginRacePass)(uint32_t pass);
    // endProgram: restore the machine (terminal modes, window) and end the process; never returns.
    // Optional; the null backend ends the process with `status`.
    void (*exitProgram)(int status);
    // The main menu: a line of the backend's own to show under it (network
    // play's address and join code), code page 437. Optional; the null backend has none ("").
    std::string (*menuNote)();
};

// The harmless defaults every backend starts from.
extern const PlatformBackend nullBackend;

extern PlatformBackend platform;
