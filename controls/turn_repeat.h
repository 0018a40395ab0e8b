// The rhythm of a held turn, the same for a controller's d-pad or stick and
// a key held in the race window: the first repeat after turnRepeatDelay,
// then one every turnRepeatInterval (eight a second). Pure arithmetic on a
// clock in milliseconds.
#pragma once

constexpr double turnRepeatDelay = 250.0;
constexpr double turnRepeatInterval = 125.0;

// Whether a held turn whose next repeat is due at `nextAt` repeats by `now`;
// if so, moves `nextAt` on by one interval, or to an interval from now after
// a stall, so that a late look gives one repeat, never a burst.
inline bool turnRepeatDue(double& nextAt, double now) {
    if (now < nextAt) return false;
    nextAt += turnRepeatInterval;
    if (nextAt <= now) nextAt = now + turnRepeatInterval;
    return true;
}
