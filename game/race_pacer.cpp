/*
 * Advances a pass limit and a deadline by one frame's share at a time, so fractions of a pass
 * carry over.
 */
#include "game/race_pacer.h"

void startRacePacing(RacePacer& pacer, double now, double frameMillis, double rate) {
    pacer.frameMillis = frameMillis;
    // Reads frameMillis, so that is set first.
    setRacePacingRate(pacer, rate);
    pacer.frameEndPass = pacer.passesPerFrame;
    pacer.nextFrameAt = now + frameMillis;
}

void setRacePacingRate(RacePacer& pacer, double rate) {
    pacer.rate = rate;
    pacer.passesPerFrame = rate * racePassesPerSecond * pacer.frameMillis / 1000.0;
}

bool racePassEndsFrame(RacePacer& pacer, uint32_t pass, double now, double& wakeAt) {
    // With 20 ms frames at rate 1 the first limit is 60, so pass 61 ends the frame.
    if (double(pass) <= pacer.frameEndPass) return false;
    // A delay of up to one frame keeps the old schedule and is caught up.
    if (now > pacer.nextFrameAt + pacer.frameMillis) pacer.nextFrameAt = now;
    wakeAt = pacer.nextFrameAt;
    pacer.nextFrameAt += pacer.frameMillis;
    pacer.frameEndPass += pacer.passesPerFrame;
    return true;
}

void resumeRacePacing(RacePacer& pacer, double now) { pacer.nextFrameAt = now + pacer.frameMillis; }
