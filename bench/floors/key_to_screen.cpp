// Key to screen through the X server (bench/window_figures.sh): sends the
// key p to window WINDOW (XSendEvent, as xdotool does) and reads the
// window's pixels back until the middle of the picture changes: white
// appears where there was none (the race's pause notice; the bare program's
// white picture) or goes again. Between tries it waits a random part of a
// few frames, so that the keys come at every moment of a frame.
//   quirlzug-key-to-screen WINDOW TRIES
// Prints the milliseconds of each try, then the median and the largest.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

double nowMillis() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// White pixels in the middle of the window: a band 200 x 40 around its centre.
int whiteInMiddle(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return -1;
    const int width = 200, height = 40;
    XImage* image = XGetImage(display, window, attributes.width / 2 - width / 2, attributes.height / 2 - height / 2,
                              unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    int white = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) white += (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF;
    XDestroyImage(image);
    return white;
}

void sendKey(Display* display, Window window, KeyCode code) {
    for (const int type : {KeyPress, KeyRelease}) {
        XKeyEvent key{};
        key.type = type;
        key.display = display;
        key.window = window;
        key.root = DefaultRootWindow(display);
        key.subwindow = None;
        key.time = CurrentTime;
        key.same_screen = True;
        key.keycode = code;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&key));
    }
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const auto window = Window(std::strtoul(argv[1], nullptr, 0));
    const int tries = std::atoi(argv[2]);
    const KeyCode p = XKeysymToKeycode(display, XK_p);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    std::mt19937 random(1);
    std::vector<double> millis;
    for (int t = 0; t < tries; ++t) {
        std::this_thread::sleep_for(std::chrono::microseconds(60000 + random() % 50000));
        const bool shown = whiteInMiddle(display, window) > 20;
        sendKey(display, window, p);
        const double sent = nowMillis();
        double seen = -1;
        while (nowMillis() - sent < 2000) {
            const int white = whiteInMiddle(display, window);
            if (white < 0) break;
            if ((white > 20) != shown) {
                seen = nowMillis() - sent;
                break;
            }
        }
        if (seen < 0) {
            std::fprintf(stderr, "try %d: the picture did not change within 2 s\n", t + 1);
            return 1;
        }
        millis.push_back(seen);
    }
    std::vector<double> sorted = millis;
    std::sort(sorted.begin(), sorted.end());
    std::printf("median %.2f max %.2f\n", sorted[sorted.size() / 2], sorted.back());
    return 0;
}
