// Network play's lockstep on a simulated link, a minute of race with both
// players typing: the time the races stall for each other per minute and the
// bytes each side sends per second, on a clean link and on a lossy one
// (30 +- 10 ms each way, 5 % lost), with the input delay the game chooses
// beside its floor, half the round trip and one frame, and their ratio; the
// stalls on the lossy link against the delay, which the delay's formula is
// chosen from (net/lockstep.h); and the delay chosen for round trips of 1,
// 60 and 150 ms. The figures are the counters.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "game/race_pacer.h"
#include "lockstep_link.h"

namespace {

constexpr double frameMillis = 1000.0 / 60.0;
constexpr LinkConditions cleanLink{0.5, 0.2, 0, 0, 0, 0, true};
constexpr LinkConditions lossyLink{30, 10, 5, 0, 0, 0, true};

LockstepRace raceMinute(LinkConditions link, uint32_t delay) {
    constexpr uint32_t passes = 180000;  // a minute at the game's pace
    LockstepRace race{};
    race.link = link;
    race.random.seed(11);
    race.typeChance = 0.25;
    runLockstepRace(race, delay, passes, link.delayMillis);
    return race;
}

double stallsPerMinute(const LockstepRace& race, int side) {
    return race.side[side].stalledMillis / ((race.now - race.side[0].startAt) / 60000.0);
}

void runMinute(benchmark::State& state, LinkConditions link, double roundTrip, double deviation) {
    const uint32_t delay = lockstepDelayPasses(roundTrip, deviation, frameMillis, racePassesPerSecond);
    LockstepRace race{};
    for (auto _ : state) race = raceMinute(link, delay);
    const double seconds = (race.now - race.side[0].startAt) / 1000.0;
    state.counters["stall_ms_per_min_host"] = stallsPerMinute(race, 0);
    state.counters["stall_ms_per_min_guest"] = stallsPerMinute(race, 1);
    state.counters["bytes_per_s_host_to_guest"] = double(race.side[0].bytesSent) / seconds;
    state.counters["bytes_per_s_guest_to_host"] = double(race.side[1].bytesSent) / seconds;
    const double chosen = lockstepDelayMillis(delay, racePassesPerSecond);
    const double floor = roundTrip / 2 + frameMillis;
    state.counters["input_delay_ms"] = chosen;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = chosen / floor;
    state.counters["same_race"] = race.side[0].queued == race.side[1].queued ? 1 : 0;
}

void BM_LockstepCleanLink(benchmark::State& state) { runMinute(state, cleanLink, 1, 0.3); }
void BM_LockstepLossyLink(benchmark::State& state) { runMinute(state, lossyLink, 60, 6); }

// The lossy link at a delay of state.range(0) milliseconds: the stalls of
// the side that stalls more.
void BM_LossyStallsAgainstDelay(benchmark::State& state) {
    const auto delay = uint32_t(double(state.range(0)) * racePassesPerSecond / 1000);
    LockstepRace race{};
    for (auto _ : state) race = raceMinute(lossyLink, delay);
    state.counters["delay_ms"] = double(state.range(0));
    state.counters["ratio_to_floor"] = double(state.range(0)) / (30 + frameMillis);
    state.counters["stall_ms_per_min"] = std::max(stallsPerMinute(race, 0), stallsPerMinute(race, 1));
}

void BM_InputDelayChosen(benchmark::State& state) {
    struct Link {
        double roundTrip, deviation;
    };
    const Link links[] = {{1, 0.5}, {60, 5}, {150, 12}};
    double millis[3] = {};
    for (auto _ : state)
        for (int k = 0; k < 3; ++k)
            millis[k] = lockstepDelayMillis(
                lockstepDelayPasses(links[k].roundTrip, links[k].deviation, frameMillis, racePassesPerSecond),
                racePassesPerSecond);
    state.counters["delay_ms_rtt_1"] = millis[0];
    state.counters["delay_ms_rtt_60"] = millis[1];
    state.counters["delay_ms_rtt_150"] = millis[2];
}

}  // namespace

BENCHMARK(BM_LockstepCleanLink)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LockstepLossyLink)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LossyStallsAgainstDelay)->Unit(benchmark::kMillisecond)->Iterations(1)->DenseRange(45, 69, 3);
BENCHMARK(BM_InputDelayChosen);
