// Race passes per second, unpaced as the simulator runs them, in a standard
// race with all four worms alive: the players circle under a shield that
// lasts, and a race is set up afresh whenever a worm crashes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/graphics.h"
#include "platform/key_queue.h"
#include "race/race.h"
#include "sim/sim_backend.h"
#include "state/settings.h"

namespace {

void startRace(int mode) {
    setgraphmode(mode);
    setupRace();
    postKey(plainKey('s'));  // both shields on
    postKey(plainKey('5'));
}

bool allAlive() {
    for (WormIndex i = 1; i <= wormCount; ++i)
        if (worms[i].crashed) return false;
    return true;
}

void RacePassesAllWormsAlive(benchmark::State& state) {
    SimOptions options{};
    options.seed = 1;
    options.maxPasses = UINT64_MAX;
    useSimBackend(options);
    setDefaultSettings();
    gameSettings.shieldBudget = 65535;
    int driver = DETECT;
    int mode = 0;
    initgraph(driver, mode, "");
    startRace(mode);
    int64_t restarts = 0;
    for (auto _ : state) {
        if (raceProgress.passes % 600 == 0) {  // every 20 steps a turn to the right
            postKey(plainKey('d'));
            postKey(plainKey('6'));
        }
        runRacePass();
        if (!allAlive()) {
            state.PauseTiming();
            startRace(mode);
            ++restarts;
            state.ResumeTiming();
        }
    }
    state.counters["passes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["restarts"] = double(restarts);
}
BENCHMARK(RacePassesAllWormsAlive)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
