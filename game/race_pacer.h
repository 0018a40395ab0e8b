// The race's pace in the window: racePassesPerSecond passes a second of real
// time (or a multiple of it: the replay viewer's double pace), shown frame by
// frame. Pure arithmetic on a clock in milliseconds.
#pragma once

#include <cstdint>

// How many race passes run in a second of real time.
constexpr double racePassesPerSecond = 3000.0;

struct RacePacer {
    double frameMillis;     // time between two frames
    double rate;            // the pace as a multiple of racePassesPerSecond
    double passesPerFrame;  // passes due in one frame
    double frameEndPass;    // the last pass of the current frame
    double nextFrameAt;     // when the next frame is due
};

// Called as pass 1 begins at time `now`, at `rate` times the game's pace.
void startRacePacing(RacePacer& pacer, double now, double frameMillis, double rate = 1.0);
// Called when the pace changes during the race: the frames from the next on
// hold `rate` times the game's passes.
void setRacePacingRate(RacePacer& pacer, double rate);
// Called as `pass` begins at time `now`. True when the passes of the current
// frame are done: the caller shows the frame and sleeps until `wakeAt`. After
// a stall the pace goes on from now, so at most one frame's passes catch up.
bool racePassEndsFrame(RacePacer& pacer, uint32_t pass, double now, double& wakeAt);
// Called when a paused race goes on at time `now`, in place of the sleep
// until `wakeAt`: the pace goes on from now, and the pause is not made up.
void resumeRacePacing(RacePacer& pacer, double now);
