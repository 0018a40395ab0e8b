// The wait itself: poll() on the terminal and the X connection together.
#include "game/input_wait.h"

#include <poll.h>

#include <algorithm>
#include <cmath>

#include "game/terminal.h"
#include "game/window.h"

void waitForInput(int millis) {
    pollfd fds[2] = {{terminalInputFd(), POLLIN, 0}, {-1, POLLIN, 0}};
    if (windowIsOpen()) {
        if (windowEventsWaiting()) return;
        fds[1].fd = windowEventFd();
        const int change = windowMillisToNextChange();
        if (change >= 0) millis = millis < 0 ? change : std::min(millis, change);
        if (fds[1].fd < 0) {
            const int frame = int(std::ceil(windowFrameMillis()));
            millis = millis < 0 ? frame : std::min(millis, frame);
        }
    }
    const int ready = terminalPoll(fds, 2, millis);  // a descriptor of -1 is left out
    // A signal (a resized or resumed terminal) also lets the terminal catch up.
    if (ready != 0 && (ready < 0 || fds[0].revents != 0)) terminalReadKeys(0);
}
