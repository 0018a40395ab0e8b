// quirlzug-window-probe: opens the race window through the graphics layer,
// draws the arena border and a test picture, and keeps the window shown for
// the given number of seconds, one frame at a time, sleeping in between.
// Every key code the window posts is printed on its own line and marked
// by a pixel in row 470. With "moving"
// a pixel changes every frame, so every frame is drawn.
//   quirlzug-window-probe SECONDS [moving]
// Prints "open", then the key codes, then "closed" if the user closed the
// window or "done" when the time is up. Without a window: "no window", status 1.
#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window/window.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/key_queue.h"

namespace {

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}


[[noreturn]] void probeExit(int status) {
    if (windowIsOpen()) windowClose();
    std::exit(status);
}

// The border as the race draws it, one bar of each colour, and single pixels.
void drawPicture() {
    setcolor(15);
    line(0, 20, 639, 20);
    line(0, 21, 0, 479);
    line(1, 479, 639, 479);
    line(639, 21, 639, 479);
    for (int colour = 0; colour < 16; ++colour) {
        setfillstyle(SOLID_FILL, colour);
        bar(40 + colour * 35, 100, 40 + colour * 35 + 29, 139);
    }
    putpixel(100, 300, 14);
    putpixel(101, 300, 9);
    putpixel(100, 301, 4);
    putpixel(320, 240, 12);
    putpixel(638, 478, 10);
    setcolor(11);
    line(200, 400, 440, 340);
    outtextxy(240, 200, "Quirlzug 360 window probe");
}

// Prints the codes waiting; each marks one more pixel of row 470 in light magenta.
void printKeys() {
    static int taken = 0;
    while (keyQueued()) {
        std::printf("%d\n", takeKey());
        putpixel(10 + taken++ % 620, 470, 13);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: quirlzug-window-probe SECONDS [moving]\n", stderr);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const bool moving = argc > 2 && std::strcmp(argv[2], "moving") == 0;
    platform.openWindow = windowOpen;
    platform.closeWindow = windowClose;
    platform.exitProgram = probeExit;

    int driver = DETECT;
    int mode = 0;
    initgraph(driver, mode, "");
    if (driver < 0) {
        std::puts("no window");
        return 1;
    }
    setgraphmode(mode);
    drawPicture();
    std::puts("open");
    std::fflush(stdout);

    const double end = nowSeconds() + seconds;
    for (uint32_t frame = 0; nowSeconds() < end; ++frame) {
        if (!windowPumpEvents()) {
            printKeys();
            std::puts("closed");
            closegraph();
            return 0;
        }
        printKeys();
        if (moving) putpixel(320, 460, int(frame % 16));
        windowPresent();
        poll(nullptr, 0, int(std::ceil(windowFrameMillis())));
    }
    printKeys();
    closegraph();
    std::puts("done");
    return 0;
}
