// Cost of the race's real arithmetic: a store into the 6-byte format, an
// extended add, and the software extended operations.
#include <benchmark/benchmark.h>

#include "race/real48.h"

namespace {

// A worm's step: position plus direction in extended precision, stored back.
void BM_Real48StoreOfSum(benchmark::State& state) {
    Real48 pos = Real48::fromInt(20);
    // 7/45 has no finite binary form, so the step is already rounded; pos carries over between
    // iterations, climbing from 20 by about 0.156 each time, so the stores see changing values.
    const Real48 dir(Extended(7) / Extended(45));
    for (auto _ : state) {
        pos = Real48(pos.ext() + dir.ext());
        benchmark::DoNotOptimize(pos);
    }
}
BENCHMARK(BM_Real48StoreOfSum);

// The store alone.
void BM_Real48Store(benchmark::State& state) {
    Extended x = Extended(1) / Extended(45);
    for (auto _ : state) {
        // Makes x opaque to the compiler, which could otherwise convert the constant once and
        // leave nothing to time.
        benchmark::DoNotOptimize(x);
        Real48 r(x);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Real48Store);

void BM_ExtendedAdd(benchmark::State& state) {
    Extended x = Extended(1) / Extended(45);
    const Extended step = Extended(1) / Extended(7);
    for (auto _ : state) {
        // Each sum feeds the next add, so a chain of dependent adds is timed.
        x = x + step;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_ExtendedAdd);

void BM_RoundToPixel(benchmark::State& state) {
    // 619.5 lies exactly halfway between two pixels, so the rounding of a tie is timed.
    Extended x = Extended(6195) / Extended(10);
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(roundToPixel(x));
    }
}
BENCHMARK(BM_RoundToPixel);

template <typename Op>
void softOperation(benchmark::State& state, Op op) {
    // Worked out before the timed loop and never fed back, so each iteration sees the same
    // operands, about 0.022 and 28.6; their exponents differ by ten, which an add has to align.
    SoftExtended x = SoftExtended(1) / SoftExtended(45);
    SoftExtended y = SoftExtended(200) / SoftExtended(7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(op(x, y));
    }
}

void BM_SoftExtendedAdd(benchmark::State& state) {
    softOperation(state, [](SoftExtended a, SoftExtended b) { return a + b; });
}
BENCHMARK(BM_SoftExtendedAdd);

void BM_SoftExtendedMultiply(benchmark::State& state) {
    softOperation(state, [](SoftExtended a, SoftExtended b) { return a * b; });
}
BENCHMARK(BM_SoftExtendedMultiply);

void BM_SoftExtendedDivide(benchmark::State& state) {
    softOperation(state, [](SoftExtended a, SoftExtended b) { return a / b; });
}
BENCHMARK(BM_SoftExtendedDivide);

}  // namespace
