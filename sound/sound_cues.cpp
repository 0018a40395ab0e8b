/*
 * Turns what a race does into sounds, appended to the caller's list. RaceSounds remembers between
 * calls what has sounded, so startRaceSounds must clear it before each race, or old crashes and
 * ticks would suppress new ones.
 */
#include "sound/sound_cues.h"

#include "overlay/race_overlay.h"

void startRaceSounds(RaceSounds& sounds) { sounds = {}; }

void countdownSounds(RaceSounds& sounds, double millisLeft, std::vector<Sound>& out) {
    const int second = countdownSecond(millisLeft);
    if (second == 0 || second == sounds.countdown) return;
    sounds.countdown = second;
    out.push_back({SoundCue::tick, 0});
}

void goSound(std::vector<Sound>& out) { out.push_back({SoundCue::go, 0}); }

void passSounds(RaceSounds& sounds, const Worm (&table)[wormCount + 1], std::vector<Sound>& out) {
    for (WormIndex i = 1; i <= wormCount; ++i) {
        const Worm& w = table[i];
        if (w.crashed && !sounds.crashed[i]) out.push_back({SoundCue::crash, uint8_t(i)});
        // A crashed worm's shield flag changes nothing any more.
        if (!w.crashed && w.shieldOn != sounds.shieldOn[i])
            out.push_back({w.shieldOn ? SoundCue::shieldOn : SoundCue::shieldOff, uint8_t(i)});
        // Stored even when nothing sounded: a crash sounds once, and a shield flag that changed
        // along with it gives no click later.
        sounds.crashed[i] = w.crashed;
        sounds.shieldOn[i] = w.shieldOn;
    }
}

void winnerSound(uint8_t winner, bool wonMatch, std::vector<Sound>& out) {
    if (winner == 0) return;
    out.push_back({wonMatch ? SoundCue::matchWon : SoundCue::raceWon, winner});
}
