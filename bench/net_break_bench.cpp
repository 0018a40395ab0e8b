// Network play's breaks, on the in-memory network's simulated clock: how long
// after the wire is back (or after the guest's address changed) a race that
// was held goes on, on each side. A break shorter than the link's timeout is
// ridden out on the same link; a longer one, and a new address, make the
// guest knock again. The figures are the counters, in simulated
// milliseconds; the floor is the link's round trip (10 ms here).
#include <benchmark/benchmark.h>

#include <random>

#include "session_link.h"

namespace {

struct Resumed {
    double host;   // from the wire's return to the host's next pass
    double guest;  // and the guest's
};

// A race in lockstep, held by a break of `millis` (0: the guest's address
// changes instead), then run until both sides have gone on.
Resumed breakAndResume(double millis) {
    std::mt19937 random{5};
    memoryNetReset({5, 0, 0, 0, 0, 1});
    for (SessionSide& side : sessionSides) side = SessionSide{};
    setDefaultSettings();
    SessionSide& host = sessionSides[0];
    SessionSide& guest = sessionSides[1];
    std::string error;
    netHostStart(host.session, sessionSetup<0>(0), sessionPort, error);
    netJoinStart(guest.session, sessionSetup<1>(1), memoryEndAddress(0), sessionPort, host.session.code, error);
    for (int ms = 0; ms < 15000 && guest.session.joining; ++ms) runSides(1, random);
    beginSideRace(host, 99);
    runSides(11000, random);  // the start pause, and a second of the race
    const double from = memoryNetNow();
    if (millis > 0) {
        memoryNetBreak(from, from + millis);
        runSides(millis, random);
    } else {
        memoryNetMoveEnd(1);
    }
    const double back = memoryNetNow();
    // Each side goes on once it has passed the pass it was held at (a new
    // address holds the race only a moment later, when the delayed keys run out).
    Resumed resumed{-1, -1};
    bool held[2] = {host.race.stalled, guest.race.stalled};
    uint32_t heldAt[2] = {host.race.pass, guest.race.pass};
    for (int ms = 0; ms < 20000 && (resumed.host < 0 || resumed.guest < 0); ++ms) {
        runSides(1, random);
        for (int i = 0; i < 2; ++i) {
            const SessionRace& race = sessionSides[i].race;
            double& goesOn = i == 0 ? resumed.host : resumed.guest;
            if (!held[i] && race.stalled) {
                held[i] = true;
                heldAt[i] = race.pass;
            } else if (held[i] && goesOn < 0 && race.pass > heldAt[i]) {
                goesOn = memoryNetNow() - back;
            }
        }
    }
    for (SessionSide& side : sessionSides) netLeave(side.session);
    return resumed;
}

void breakCase(benchmark::State& state, double millis) {
    Resumed resumed{};
    for (auto _ : state) resumed = breakAndResume(millis);
    state.counters["hostGoesOnMs"] = resumed.host;
    state.counters["guestGoesOnMs"] = resumed.guest;
    state.counters["roundTripFloorMs"] = 10;
}

void BM_NetBreakHeld5s(benchmark::State& state) { breakCase(state, 5000); }
void BM_NetBreakReconnect20s(benchmark::State& state) { breakCase(state, 20000); }
void BM_NetNewAddressReconnect(benchmark::State& state) { breakCase(state, 0); }

}  // namespace

BENCHMARK(BM_NetBreakHeld5s)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetBreakReconnect20s)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetNewAddressReconnect)->Iterations(1)->Unit(benchmark::kMillisecond);
