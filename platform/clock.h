// The game's one clock for its waits, its pace and its repeats: milliseconds
// of monotonic time, from an arbitrary start.
#pragma once

#include <chrono>

inline double nowMillis() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
