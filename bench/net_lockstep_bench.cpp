// Network play's lockstep on a simulated link, a minute of race with both
// players typing: the time the races stall for each other per minute and the
// bytes each side sends per second, on a clean link and on a lossy one
// (30 +- 10 ms each way, 5 % lost); and the input delay the game chooses for
// round trips of 1, 60 and 150 ms. The figures are the counters.
#include <benchmark/benchmark.h>

#include "game/race_pacer.h"
#include "lockstep_link.h"

namespace {

void runMinute(benchmark::State& state, LinkConditions link, double roundTrip, double deviation) {
    const uint32_t delay = lockstepDelayPasses(roundTrip, deviation, 1000.0 / 60.0, racePassesPerSecond);
    constexpr uint32_t passes = 180000;  // a minute at the game's pace
    LockstepRace race{};
    for (auto _ : state) {
        race = LockstepRace{};
        race.link = link;
        race.random.seed(11);
        race.typeChance = 0.25;
        runLockstepRace(race, delay, passes, link.delayMillis);
    }
    const double minutes = (race.now - race.side[0].startAt) / 60000.0;
    state.counters["stall_ms_per_min_host"] = race.side[0].stalledMillis / minutes;
    state.counters["stall_ms_per_min_guest"] = race.side[1].stalledMillis / minutes;
    state.counters["bytes_per_s_host_to_guest"] = double(race.side[0].bytesSent) / (minutes * 60);
    state.counters["bytes_per_s_guest_to_host"] = double(race.side[1].bytesSent) / (minutes * 60);
    state.counters["input_delay_ms"] = lockstepDelayMillis(delay, racePassesPerSecond);
    state.counters["same_race"] = race.side[0].queued == race.side[1].queued ? 1 : 0;
}

void BM_LockstepCleanLink(benchmark::State& state) { runMinute(state, {0.5, 0.2, 0, 0, 0, 0, true}, 1, 0.3); }
void BM_LockstepLossyLink(benchmark::State& state) { runMinute(state, {30, 10, 5, 0, 0, 0, true}, 60, 6); }

void BM_InputDelayChosen(benchmark::State& state) {
    struct Link {
        double roundTrip, deviation;
    };
    const Link links[] = {{1, 0.5}, {60, 5}, {150, 12}};
    double millis[3] = {};
    for (auto _ : state)
        for (int k = 0; k < 3; ++k)
            millis[k] = lockstepDelayMillis(
                lockstepDelayPasses(links[k].roundTrip, links[k].deviation, 1000.0 / 60.0, racePassesPerSecond),
                racePassesPerSecond);
    state.counters["delay_ms_rtt_1"] = millis[0];
    state.counters["delay_ms_rtt_60"] = millis[1];
    state.counters["delay_ms_rtt_150"] = millis[2];
}

}  // namespace

BENCHMARK(BM_LockstepCleanLink)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LockstepLossyLink)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InputDelayChosen);
