#include "game/race_pacer.h"

void startRacePacing(RacePacer& pacer, double now, double frameMillis) {
    pacer.frameMillis = frameMillis;
    pacer.passesPerFrame = racePassesPerSecond * frameMillis / 1000.0;
    pacer.frameEndPass = pacer.passesPerFrame;
    pacer.nextFrameAt = now + frameMillis;
}

bool racePassEndsFrame(RacePacer& pacer, uint32_t pass, double now, double& wakeAt) {
    if (double(pass) <= pacer.frameEndPass) return false;
    if (now > pacer.nextFrameAt + pacer.frameMillis) pacer.nextFrameAt = now;
    wakeAt = pacer.nextFrameAt;
    pacer.nextFrameAt += pacer.frameMillis;
    pacer.frameEndPass += pacer.passesPerFrame;
    return true;
}

void resumeRacePacing(RacePacer& pacer, double now) { pacer.nextFrameAt = now + pacer.frameMillis; }
