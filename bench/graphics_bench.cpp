// Speed of the graphics surface: the pixel reads and writes of collision and
// look-ahead, the short gauge lines, far-off lines and the crash label.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/backend.h"
#include "platform/graphics.h"

namespace {

void openScreen() {
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    setgraphmode(mode);
}

// A worm's step: read the pixel ahead, then draw it; positions wander over the screen and a little beyond.
void BM_GetThenPutPixel(benchmark::State& state) {
    openScreen();
    uint32_t x = 1, y = 1;
    for (auto _ : state) {
        x = (x * 1103515245u + 12345u) & 0x3FFu;
        y = (y * 69069u + 1u) & 0x1FFu;
        const int px = int(x) - 10, py = int(y) - 10;
        const uint16_t colour = getpixel(px, py);
        putpixel(px, py, colour == 0 ? 11 : 0);
        benchmark::DoNotOptimize(colour);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
    closegraph();
}
BENCHMARK(BM_GetThenPutPixel);

// The look-ahead's probes along a row, all reads.
void BM_GetPixelRun(benchmark::State& state) {
    openScreen();
    for (auto _ : state) {
        unsigned sum = 0;
        for (int x = -10; x < 650; ++x) sum += getpixel(x, 240);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 660);
    closegraph();
}
BENCHMARK(BM_GetPixelRun);

// A gauge column: six pixels.
void BM_ShortLine(benchmark::State& state) {
    openScreen();
    int x = 0;
    for (auto _ : state) {
        line(x, 11, x, 16);
        x = (x + 1) % screenWidth;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    closegraph();
}
BENCHMARK(BM_ShortLine);

// A line between end points far off the screen.
void BM_FarOffLine(benchmark::State& state) {
    openScreen();
    for (auto _ : state) line(-2000000000, -1000000000, 2000000000, 1000000007);
    state.SetItemsProcessed(int64_t(state.iterations()));
    closegraph();
}
BENCHMARK(BM_FarOffLine);

// The crash label: the triplex font at size 2 (the file is read once, outside the timing).
void BM_CrashLabel(benchmark::State& state) {
    openScreen();
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    setcolor(15);
    for (auto _ : state) outtextxy(57, -4, "Crash!");
    state.SetItemsProcessed(int64_t(state.iterations()));
    closegraph();
}
BENCHMARK(BM_CrashLabel);

}  // namespace
