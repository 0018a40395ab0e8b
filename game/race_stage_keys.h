// What a key typed in the race window does at each stage of a race. The
// pauses listen: Escape ends the start pause and the race with it (as closing
// the window does), Escape, Enter or space end the end pause. While the passes
// run, "p" and the Pause key pause the race; a paused race drops every key but
// those two (going on) and Escape (going on to end the race). Held down, the
// two pause or go on once. Every other key goes to the key queue, where the
// race or the menu reads it. A race that is watched (the replay viewer) takes
// no key at all: there "p" and Pause hold it at any stage, "f" switches
// between the normal and the double pace, Escape leaves. Pure: the game's
// backend asks, then acts.
#pragma once

#include <cstdint>

#include "game/window.h"
#include "platform/key_codes.h"

enum class RaceStage : uint8_t {
    none,        // no race: the window is closed
    startPause,  // the ten seconds before the first pass
    racing,      // the passes run
    paused,      // the user holds the race (a watched race also in its pauses)
    endPause,    // the winner is shown
};

enum class WindowKeyEffect : uint8_t {
    queue,     // posted to the key queue
    endRace,   // the start pause ends and the first pass reads an Escape first
    endPause,  // the end pause ends; the key is used up
    pause,     // the race pauses before its next pass
    resume,    // the paused race goes on
    escape,    // the paused race goes on, and its next pass reads the Escape
    drop,      // the key is used up
    leave,     // a watched race: the watching ends
    switchPace,  // a watched race: the normal pace becomes double, or back
};

constexpr uint8_t keyPause = 'p';       // the letter that pauses a race
constexpr uint8_t keyDoublePace = 'f';  // the letter that doubles a watched race's pace

inline WindowKeyEffect windowKeyEffect(RaceStage stage, const WindowKey& key) {
    const bool plain = !key.pauseKey && !key.code.extended;
    const bool pauseKey = key.pauseKey || (plain && key.code.code == keyPause);
    const bool escape = plain && key.code.code == keyEscape;
    switch (stage) {
        case RaceStage::none: break;
        case RaceStage::startPause:
            if (escape) return WindowKeyEffect::endRace;
            break;
        case RaceStage::racing:
            if (pauseKey) return key.repeat ? WindowKeyEffect::drop : WindowKeyEffect::pause;
            break;
        case RaceStage::paused:
            if (pauseKey) return key.repeat ? WindowKeyEffect::drop : WindowKeyEffect::resume;
            return escape ? WindowKeyEffect::escape : WindowKeyEffect::drop;
        case RaceStage::endPause:
            if (escape || (plain && (key.code.code == keyEnter || key.code.code == keySpace)))
                return WindowKeyEffect::endPause;
            break;
    }
    return key.pauseKey ? WindowKeyEffect::drop : WindowKeyEffect::queue;
}

// The same for a race that is watched, not played: no key reaches the race.
inline WindowKeyEffect watchedKeyEffect(RaceStage stage, const WindowKey& key) {
    const bool plain = !key.pauseKey && !key.code.extended;
    const bool pauseKey = key.pauseKey || (plain && key.code.code == keyPause);
    if (plain && key.code.code == keyEscape) return WindowKeyEffect::leave;
    if (key.repeat) return WindowKeyEffect::drop;
    if (pauseKey) return stage == RaceStage::paused ? WindowKeyEffect::resume : WindowKeyEffect::pause;
    if (plain && key.code.code == keyDoublePace) return WindowKeyEffect::switchPace;
    if (stage == RaceStage::endPause && plain && (key.code.code == keyEnter || key.code.code == keySpace))
        return WindowKeyEffect::endPause;
    return WindowKeyEffect::drop;
}
