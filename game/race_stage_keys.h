// What a key typed in the race window does at each stage of a race. The
// pauses listen: Escape ends the start pause and the race with it (as closing
// the window does), Escape, Enter or space end the end pause. While the passes
// run, "p" and the Pause key pause the race; a paused race drops every key but
// those two (going on) and Escape (going on to end the race). Held down, the
// two pause or go on once. Every other key
// goes to the key queue, where the race or the menu reads it. Pure: the
// game's backend asks, then acts.
#pragma once

#include <cstdint>

#include "game/window.h"
#include "platform/key_codes.h"

enum class RaceStage : uint8_t {
    startPause,  // the ten seconds before the first pass
    racing,      // the passes run
    paused,      // the passes wait for the user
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
};

constexpr uint8_t keyPause = 'p';  // the letter that pauses a race

inline WindowKeyEffect windowKeyEffect(RaceStage stage, const WindowKey& key) {
    const bool plain = !key.pauseKey && !key.code.extended;
    const bool pauseKey = key.pauseKey || (plain && key.code.code == keyPause);
    const bool escape = plain && key.code.code == keyEscape;
    switch (stage) {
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
