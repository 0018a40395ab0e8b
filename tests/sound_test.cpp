// The race's sounds: which cue comes when (the countdown's last three
// seconds, the start, each crash once, each shield switch, the winner's
// tune), on a simulated clock and worm table; and the samples the program
// makes for them: their lengths, each crash in its worm's pitch, the tick
// below the start's tone, nothing beyond full scale, voices that end.
#include "sound/sound_cues.h"
#include "sound/sound_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The cue tests move a RaceSounds through countdown times or changes to a worm table and compare
// the sounds due, written as words such as "crash3". RaceSounds remembers what was heard before,
// so the order of the calls decides what sounds. The synth tests look at the samples themselves:
// pitch by zero crossings, level by peak and energy, and voices by mixing them into buffers until
// they end.
std::string names(const std::vector<Sound>& sounds) {
    // Indexed by the cue's value, so the words must stand in the order of SoundCue.
    static const char* const cues[] = {"tick", "go", "crash", "on", "off", "won", "match"};
    std::string out;
    for (const Sound& s : sounds) {
        if (!out.empty()) out += ' ';
        out += cues[int(s.cue)];
        if (s.worm != 0) out += std::to_string(s.worm);
    }
    return out;
}

TEST(SoundCues, TicksAsEachOfTheLastThreeSecondsBegins) {
    RaceSounds sounds{};
    startRaceSounds(sounds);
    std::string heard;
    // The steps of 50 are exact in a double, so 3000, 2000 and 1000 are really hit; the last step,
    // -50, checks that nothing sounds after the start.
    for (double left = 10000; left >= -50; left -= 50) {
        std::vector<Sound> due;
        countdownSounds(sounds, left, due);
        if (!due.empty()) heard += names(due) + "@" + std::to_string(int(left)) + " ";
    }
    EXPECT_EQ(heard, "tick@3000 tick@2000 tick@1000 ");
}

TEST(SoundCues, ASkippedCountdownTicksFromWhereItGoesOn) {
    RaceSounds sounds{};
    std::string heard;
    // A tick belongs to a second, not to an exact time. 2999 and 2400 stay silent because 3000 has
    // ticked for that second, while 1999 and 0.5 tick although 2000 and 1000 were jumped over.
    for (const double left : {9000.0, 8000.0, 3000.0, 2999.0, 2400.0, 1999.0, 0.5, 0.0}) {
        std::vector<Sound> due;
        countdownSounds(sounds, left, due);
        heard += names(due) + ",";
    }
    EXPECT_EQ(heard, ",,tick,,,tick,tick,,");
}

TEST(SoundCues, EachCrashOnceAndEachShieldSwitch) {
    Worm table[wormCount + 1] = {};
    RaceSounds sounds{};
    startRaceSounds(sounds);
    std::vector<std::string> passes;
    // The list is new for each pass but the RaceSounds is shared, so an entry holds just what
    // changed since the pass before.
    const auto pass = [&] {
        std::vector<Sound> due;
        passSounds(sounds, table, due);
        passes.push_back(names(due));
    };
    pass();
    table[1].shieldOn = true;
    pass();
    pass();
    table[3].crashed = true;
    // Three changes fall into one pass; they are expected in the order of the worms, "off1 on2
    // crash3", not in the order they are set here.
    table[1].shieldOn = false;
    table[2].shieldOn = true;
    pass();
    table[2].crashed = true;  // with its shield on
    pass();
    // Worm 2's crash has been heard, so its shield going off adds nothing to "crash1 crash4".
    table[2].shieldOn = false;  // a key acting on a crashed worm
    table[4].crashed = true;
    table[1].crashed = true;
    pass();
    pass();
    EXPECT_EQ(passes, (std::vector<std::string>{"", "on1", "", "off1 on2 crash3", "crash2", "crash1 crash4", ""}));
}

TEST(SoundCues, TheStartAndTheWinner) {
    std::vector<Sound> due;
    goSound(due);
    // Winner 0 has no tune: three calls add two sounds to the list.
    winnerSound(0, false, due);
    winnerSound(3, false, due);
    winnerSound(2, true, due);
    EXPECT_EQ(names(due), "go won3 match2");
}

// The pitch heard: zero crossings of samples `from` to `to` of a sound.
double measuredPitch(const Sound& sound, uint32_t from, uint32_t to) {
    int crossings = 0;
    for (uint32_t i = from + 1; i < to; ++i)
        crossings += (soundSample(sound, i - 1) < 0) != (soundSample(sound, i) < 0);
    // A wave crosses zero twice in each period, hence the half; the divisor is the stretch in
    // seconds. 100 crossings in 0.1 seconds make 500 Hz.
    return crossings / 2.0 / ((to - from) / double(soundRate));
}

TEST(SoundSynth, EachCrashInItsWormsPitch) {
    // High enough for the first worm to pass; from then on each pitch must lie more than 5 percent
    // below the one before.
    double previous = 1e9;
    for (uint8_t worm = 1; worm <= wormCount; ++worm) {
        const Sound crash{SoundCue::crash, worm};
        // The 120 milliseconds lie well inside the crash's 320. One crossing more or less moves
        // the result by about 4 Hz, so it can match only within a tolerance.
        const double pitch = measuredPitch(crash, soundRate * 30 / 1000, soundRate * 150 / 1000);
        EXPECT_NEAR(pitch, soundPitch(crash), soundPitch(crash) * 0.03) << "worm " << int(worm);
        EXPECT_LT(soundPitch(crash), previous * 0.95) << "worm " << int(worm) << " sounds apart from the one before";
        previous = soundPitch(crash);
    }
}

TEST(SoundSynth, LengthsPitchesAndLevels) {
    struct Expected {
        Sound sound;
        double millis;
    };
    for (const Expected e : {Expected{{SoundCue::tick, 0}, 60}, Expected{{SoundCue::go, 0}, 220},
                             Expected{{SoundCue::crash, 2}, 320}, Expected{{SoundCue::shieldOn, 1}, 18},
                             Expected{{SoundCue::shieldOff, 1}, 18}, Expected{{SoundCue::raceWon, 3}, 650},
                             Expected{{SoundCue::matchWon, 3}, 1720}}) {
        const uint32_t length = soundLength(e.sound);
        EXPECT_NEAR(length * 1000.0 / soundRate, e.millis, 1) << int(e.sound.cue);
        float peak = 0;
        double energy = 0;
        for (uint32_t i = 0; i < length; ++i) {
            peak = std::max(peak, std::abs(soundSample(e.sound, i)));
            energy += double(soundSample(e.sound, i)) * soundSample(e.sound, i);
        }
        EXPECT_LE(peak, soundVolume + 1e-6) << int(e.sound.cue);
        // The root mean square is taken over the whole length, so a single loud sample in a long
        // silence is not enough.
        EXPECT_GT(std::sqrt(energy / length), 0.02) << int(e.sound.cue) << " is heard";
        // The index one past the last sample may be asked for and must give exactly 0.
        EXPECT_EQ(soundSample(e.sound, length), 0.0f) << "silent after its end";
    }
    const Sound tick{SoundCue::tick, 0};
    const Sound go{SoundCue::go, 0};
    EXPECT_NEAR(measuredPitch(tick, 200, soundRate * 50 / 1000), 880, 30);
    EXPECT_NEAR(measuredPitch(go, 200, soundRate * 150 / 1000), 1760, 40);
    EXPECT_GT(soundLength({SoundCue::matchWon, 1}), soundLength({SoundCue::raceWon, 1})) << "the match's tune is longer";
}

TEST(SoundSynth, VoicesAddUpAndEnd) {
    Voice tick{{SoundCue::tick, 0}, 0};
    Voice click{{SoundCue::shieldOn, 1}, 0};
    std::vector<float> out(512, 0.0f);
    int buffers = 0;
    bool tickPlays = true;
    bool clickPlays = true;
    while (tickPlays && buffers < 100) {
        // mixVoice adds to what the buffer holds, so without clearing it the last round's samples
        // would stay in.
        std::fill(out.begin(), out.end(), 0.0f);
        tickPlays = mixVoice(tick, out.data(), int(out.size()));
        if (clickPlays) clickPlays = mixVoice(click, out.data(), int(out.size()));
        if (buffers == 0) {
            EXPECT_NE(out[100], soundSample(tick.sound, 100)) << "the click adds to the tick";
        }
        ++buffers;
    }
    // Rounded up: 512 samples take one buffer, 513 take two. mixVoice must therefore return false
    // in the call that writes the last sample, not in one after it.
    EXPECT_EQ(buffers, int((soundLength(tick.sound) + 511) / 512));
    EXPECT_EQ(tick.at, soundLength(tick.sound));
}

}  // namespace
