// What a key typed in the race window does at each stage of a race, by its
// role (window.h). The pauses listen: Escape ends the start pause and the
// race with it (as closing the window does), Enter or space skip down to the
// start's countdown; Escape, Enter or space end the end pause, and "n" starts
// the next race from it. While the passes run, "p" and the Pause key pause the
// race; a paused race drops every key but those two (going on) and Escape
// (going on to end the race). A controller's Start pauses and goes on, and
// in the pauses does what Enter does; its south button starts the next race
// from the end pause. "m" switches the sound at every stage. Every other key
// goes to the key queue, where the race reads it. A race that is watched (the
// replay viewer) takes no key at all: there "p", Pause and Start hold it at
// any stage, "f" switches between the normal and the double pace, Escape
// leaves. Pure: the game's backend asks, then acts.
#pragma once

#include <cstdint>

#include "controls/window_key.h"
#include "platform/key_codes.h"

enum class RaceStage : uint8_t {
    none,        // no race: the window is closed
    startPause,  // the ten seconds before the first pass
    racing,      // the passes run
    paused,      // the user holds the race (a watched race also in its pauses)
    endPause,    // the winner is shown
};

enum class WindowKeyEffect : uint8_t {
    queue,          // posted to the key queue
    endRace,        // the start pause ends and the first pass reads an Escape first
    endPause,       // the end pause ends; the key is used up
    skipCountdown,  // the start pause goes on from its countdown; the key is used up
    rematch,        // the end pause ends and the menu starts the next race at once
    pause,          // the race pauses before its next pass
    resume,         // the paused race goes on
    escape,         // the paused race goes on, and its next pass reads the Escape
    drop,           // the key is used up
    switchSound,    // sound off, or on again; the key is used up
    leave,          // a watched race: the watching ends
    switchPace,     // a watched race: the normal pace becomes double, or back
};

constexpr uint8_t keyPause = 'p';       // the letter that pauses a race
constexpr uint8_t keyNextRace = 'n';    // the letter that starts the next race from the end pause
constexpr uint8_t keyMute = 'm';        // the letter that switches the sound
constexpr uint8_t keyDoublePace = 'f';  // the letter that doubles a watched race's pace

inline WindowKeyEffect windowKeyEffect(RaceStage stage, const WindowKey& key) {
    const KeyRole role = key.role;
    const bool pauses = role == KeyRole::pause || role == KeyRole::padStart;
    if (role == KeyRole::mute) return key.repeat ? WindowKeyEffect::drop : WindowKeyEffect::switchSound;
    switch (stage) {
        case RaceStage::none: break;
        case RaceStage::startPause:
            if (role == KeyRole::end) return WindowKeyEffect::endRace;
            if (role == KeyRole::go || role == KeyRole::padStart) return WindowKeyEffect::skipCountdown;
            break;
        case RaceStage::racing:
            if (pauses) return key.repeat ? WindowKeyEffect::drop : WindowKeyEffect::pause;
            break;
        case RaceStage::paused:
            if (pauses) return key.repeat ? WindowKeyEffect::drop : WindowKeyEffect::resume;
            return role == KeyRole::end ? WindowKeyEffect::escape : WindowKeyEffect::drop;
        case RaceStage::endPause:
            if (role == KeyRole::end || role == KeyRole::go || role == KeyRole::padStart)
                return WindowKeyEffect::endPause;
            if (role == KeyRole::next || role == KeyRole::padSouth)
                return key.repeat ? WindowKeyEffect::drop : WindowKeyEffect::rematch;
            break;
    }
    return key.hasCode ? WindowKeyEffect::queue : WindowKeyEffect::drop;
}

// The same for a race that is watched, not played: no key reaches the race.
inline WindowKeyEffect watchedKeyEffect(RaceStage stage, const WindowKey& key) {
    const KeyRole role = key.role;
    if (role == KeyRole::end) return WindowKeyEffect::leave;
    if (key.repeat) return WindowKeyEffect::drop;
    if (role == KeyRole::mute) return WindowKeyEffect::switchSound;
    if (stage == RaceStage::endPause && (role == KeyRole::go || role == KeyRole::padStart))
        return WindowKeyEffect::endPause;
    if (role == KeyRole::pause || role == KeyRole::padStart)
        return stage == RaceStage::paused ? WindowKeyEffect::resume : WindowKeyEffect::pause;
    if (role == KeyRole::plain && key.hasCode && !key.code.extended && key.code.code == keyDoublePace)
        return WindowKeyEffect::switchPace;
    return WindowKeyEffect::drop;
}
