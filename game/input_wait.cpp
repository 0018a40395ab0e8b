// The wait itself: poll() on the terminal, the X connection and the network
// (the session's link, the local network's search) together.
#include "game/input_wait.h"

#include <poll.h>

#include <algorithm>
#include <cmath>

#include "game/host_reach.h"
#include "game/lobby_game.h"
#include "game/net_game.h"
#include "terminal/terminal.h"
#include "window/window.h"

namespace {

int sooner(int millis, int limit) { return millis < 0 ? limit : std::min(millis, limit); }

}  // namespace

void waitForInput(int millis) {
    pollfd fds[4] = {{terminalInputFd(), POLLIN, 0}, {-1, POLLIN, 0}, {netFd(netSession), POLLIN, 0},
                     {hostReachFd(), POLLIN, 0}};
    if (windowIsOpen()) {
        if (windowEventsWaiting()) return;
        fds[1].fd = windowEventFd();
        const int change = windowMillisToNextChange();
        if (change >= 0) millis = sooner(millis, change);
        if (fds[1].fd < 0) millis = sooner(millis, int(std::ceil(windowFrameMillis())));
    }
    if (netServeWithinMillis(netSession) >= 0) millis = sooner(millis, netServeWithinMillis(netSession));
    if (lobbyServeWithinMillis() >= 0) millis = sooner(millis, lobbyServeWithinMillis());
    const int ready = terminalPoll(fds, 4, millis);  // a descriptor of -1 is left out
    // A signal (a resized or resumed terminal) also lets the terminal catch up.
    if (ready != 0 && (ready < 0 || fds[0].revents != 0)) terminalReadKeys(0);
}
