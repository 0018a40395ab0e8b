// The lost display: Xlib's handler of a broken connection, on the libX11 that
// SDL loads (one copy per process, so one handler for every display). SDL 2
// sets no handler of its own there; this one is set again whenever SDL's
// video starts, in case a later SDL does. Xlib calls it in normal context, so
// it may save and write files, but no X call.
#include "window/display_lost.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "terminal/terminal.h"
#include "platform/texts.h"

namespace {

void (*lostHook)() = nullptr;  // the backend's work before the game leaves

// Called by Xlib once the connection is gone; Xlib exits if this returns.
int onDisplayLost(Display* display) {
    static bool leaving = false;
    if (leaving) _exit(1);  // the connection broke again on the way out
    leaving = true;
    const bool onTerminal = terminalInputFd() >= 0;
    if (lostHook != nullptr) lostHook();
    terminalRestore();
    const char* name = display != nullptr ? XDisplayString(display) : nullptr;
    if (onTerminal) {
        // On the terminal, below the text screen, as the game's other graphics
        // error: standard error may be elsewhere for a moment (windowOpen).
        std::printf("Graphics error: Connection to the display %s lost\n", name != nullptr ? name : "");
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "quirlzug: %s\n", filled(tr("die Verbindung zur Anzeige %s ist abgerissen"), {name != nullptr ? name : ""}).c_str());
    }
    terminalWriteExitNote();
    std::exit(1);
}

}  // namespace

void watchForLostDisplay() { XSetIOErrorHandler(onDisplayLost); }

void setLostDisplayHook(void (*hook)()) { lostHook = hook; }
