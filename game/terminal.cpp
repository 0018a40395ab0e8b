// The terminal backend. Raw mode is an enter/leave pair; leaving it is
// async-signal-safe (write and tcsetattr on file-local state only), so the
// signal handlers use the same path as the farewell. Drawing builds the whole
// update in one buffer and writes it once, with the signals blocked, and keeps
// a copy of what the terminal shows so only changed rows go out.
#include "game/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "game/terminal_keys.h"
#include "platform/cp437.h"
#include "platform/key_queue.h"
#include "platform/text_screen.h"

namespace {

constexpr int inFd = STDIN_FILENO;
constexpr int outFd = STDOUT_FILENO;
constexpr int escapeMillis = 30;  // a lone Escape: no further byte within this time
constexpr uint8_t keyCtrlC = 3;
constexpr uint8_t keyCtrlZ = 26;

constexpr int endSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

termios savedModes;  // the terminal as the game found it
termios rawModes;

volatile sig_atomic_t started = 0;    // between terminalStart and terminalRestore
volatile sig_atomic_t raw = 0;        // the terminal is in raw mode now
volatile sig_atomic_t redrawAll = 0;  // resumed after a stop or resized: clear and draw every row

// What the terminal shows, as the game last drew it.
struct ShownScreen {
    TextCell cells[textRows][textColumns];
    int row;             // where the terminal's cursor is
    int column;
    int highestRowUsed;  // the text screen's, at the last draw
    int colour;          // colour of the terminal's text now, -1 not known
    bool valid;          // false: clear the terminal and draw every row
    bool drawnOnce;      // drawn since terminalStart (only then is the cursor placed on leaving)
};
ShownScreen shown;

struct sigaction crashPrevious[std::size(crashSignals)];  // the handlers before ours
TerminalKeyDecoder decoder;

// A small text built without allocating, for the signal handlers.
struct FixedText {
    char data[64];
    size_t size = 0;
    void add(const char* text) {
        while (*text && size < sizeof data) data[size++] = *text++;
    }
    void addNumber(int value) {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 12);
        while (count > 0 && size < sizeof data) data[size++] = digits[--count];
    }
};

void writeAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(outFd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

// The model row the shell's prompt goes to on leaving: below the last row
// with text, and below the cursor unless it rests at the start of a line.
int rowBelowShownText() {
    int below = 0;
    const int lastRow = std::min(std::max(shown.highestRowUsed, shown.row), textRows - 1);
    for (int r = 0; r <= lastRow; ++r)
        for (const TextCell& cell : shown.cells[r])
            if (!textCellBlank(cell)) below = r + 1;
    return std::max(below, shown.row + (shown.column > 0 ? 1 : 0));
}

// Gives the terminal back as it was; async-signal-safe.
void leaveRawMode() {
    if (!raw) return;
    raw = 0;
    FixedText text;
    text.add("\x1b[0m");
    if (shown.drawnOnce) {
        const int row = rowBelowShownText();
        text.add("\x1b[");
        text.addNumber(std::min(row, textRows - 1) + 1);
        text.add(";1H");
        if (row >= textRows) text.add("\r\n");
    }
    text.add("\x1b[?25h");
    writeAll(text.data, text.size);
    shown.valid = false;
    shown.colour = -1;
    tcsetattr(inFd, TCSAFLUSH, &savedModes);
}

// Back into raw mode after a stop, unless the game now runs in the background
// (then the next SIGCONT tries again); async-signal-safe.
void resumeRawMode() {
    if (!started || raw || tcgetpgrp(inFd) != getpgrp()) return;
    if (tcsetattr(inFd, TCSAFLUSH, &rawModes) != 0) return;
    raw = 1;
    redrawAll = 1;
}

// The signals whose handlers touch the terminal: none of them interrupts another.
sigset_t terminalSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signo : endSignals) sigaddset(&set, signo);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
}

void setHandler(int signo, void (*handler)(int), struct sigaction* previous = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = terminalSignals();
    sigaction(signo, &action, previous);
}

// Dies of `signo` as if no handler had been installed; async-signal-safe.
[[noreturn]] void dieOf(int signo) {
    setHandler(signo, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signo);
    _exit(128 + signo);
}

// Ends the program at once with the terminal restored (Ctrl+C, SIGTERM, SIGHUP).
[[noreturn]] void endAtOnce(int signo) {
    const sigset_t blocked = terminalSignals();
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    leaveRawMode();
    started = 0;
    dieOf(signo);
}

void onEndSignal(int signo) { endAtOnce(signo); }

// A crash: restore the terminal, then let the handler before ours (or the
// default action) take the signal when this one returns.
void onCrashSignal(int signo) {
    leaveRawMode();
    started = 0;
    for (size_t i = 0; i < std::size(crashSignals); ++i)
        if (crashSignals[i] == signo) sigaction(signo, &crashPrevious[i], nullptr);
    raise(signo);
}

void onStop(int) {
    const int savedErrno = errno;
    leaveRawMode();
    setHandler(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    sigprocmask(SIG_BLOCK, &set, nullptr);
    setHandler(SIGTSTP, onStop);
    resumeRawMode();
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    resumeRawMode();
    errno = savedErrno;
}

// The terminal was resized: it may have reflowed or cleared what it showed.
void onResize(int) {
    if (raw) redrawAll = 1;
}

// Keeps the handlers out while the shown copy and the terminal are being changed.
struct SignalsBlocked {
    sigset_t before;
    SignalsBlocked() {
        const sigset_t all = terminalSignals();
        sigprocmask(SIG_BLOCK, &all, &before);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before, nullptr); }
};

void appendSgr(std::string& out, int colour) {
    // Colour codes in the PC's order to the terminal's (red is 1 there, blue 4).
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    out += "\x1b[";
    out += std::to_string((colour < 8 ? 30 : 90) + ansi[colour & 7]);
    out += 'm';
}

void appendCursorTo(std::string& out, int row, int column) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
}

bool rowDiffers(int r) {
    return std::memcmp(shown.cells[r], textScreen.cells[r], sizeof shown.cells[r]) != 0;
}

// Row r of the text screen at terminal line r + 1, then the rest of the line erased.
void appendRow(std::string& out, int r) {
    const TextCell* cells = textScreen.cells[r];
    int end = textColumns;
    while (end > 0 && textCellBlank(cells[end - 1])) --end;
    appendCursorTo(out, r, 0);
    for (int c = 0; c < end; ++c) {
        if (!textCellBlank(cells[c]) && cells[c].colour != shown.colour) {
            shown.colour = cells[c].colour & 15;
            appendSgr(out, shown.colour);
        }
        appendGlyphUtf8(out, cells[c].code);
    }
    // After the 80th column the cursor waits at the last one, which ESC[K would erase.
    if (end < textColumns) out += "\x1b[K";
}

// Reads what the terminal has; a terminal that is gone ends the program.
void readAvailable(std::string& bytes) {
    char buffer[256];
    const ssize_t n = read(inFd, buffer, sizeof buffer);
    if (n > 0) {
        bytes.append(buffer, size_t(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        endAtOnce(SIGHUP);
    }
}

// Waits up to `millis` for input; true if there is some.
bool inputReady(int millis) {
    pollfd fd{inFd, POLLIN, 0};
    return poll(&fd, 1, millis) > 0;
}

// Reads and decodes what is there, waiting out an unfinished escape sequence;
// posts the keys and returns how many.
int readAndPostKeys() {
    std::string bytes;
    readAvailable(bytes);
    std::vector<TerminalKey> keys;
    decodeTerminalBytes(decoder, bytes, keys);
    while (!decoder.pending.empty()) {
        if (inputReady(escapeMillis)) {
            bytes.clear();
            readAvailable(bytes);
            decodeTerminalBytes(decoder, bytes, keys);
        } else {
            flushTerminalKeys(decoder, keys);
        }
    }
    int posted = 0;
    for (const TerminalKey& key : keys) {
        if (!key.extended && key.code == keyCtrlC) endAtOnce(SIGINT);
        if (!key.extended && key.code == keyCtrlZ) {
            kill(0, SIGTSTP);  // the whole job stops, as when the terminal sends it
            continue;
        }
        if (key.extended)
            postExtendedKey(key.code);
        else
            postKey(key.code);
        ++posted;
    }
    if (redrawAll) terminalShowText();
    return posted;
}

}  // namespace

bool terminalStart() {
    if (!isatty(inFd) || tcgetattr(inFd, &savedModes) != 0) return false;
    rawModes = savedModes;
    rawModes.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    rawModes.c_oflag &= ~tcflag_t(OPOST);
    rawModes.c_cflag |= CS8;
    rawModes.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;

    for (int signo : endSignals) {
        struct sigaction before {};
        sigaction(signo, nullptr, &before);
        if (before.sa_handler != SIG_IGN) setHandler(signo, onEndSignal);  // nohup stays nohup
    }
    for (size_t i = 0; i < std::size(crashSignals); ++i) setHandler(crashSignals[i], onCrashSignal, &crashPrevious[i]);
    setHandler(SIGTSTP, onStop);
    setHandler(SIGCONT, onContinue);
    setHandler(SIGWINCH, onResize);
    static bool exitHookSet = false;
    if (!exitHookSet) std::atexit(terminalRestore);
    exitHookSet = true;

    SignalsBlocked blocked;
    shown = {};
    shown.colour = -1;
    if (tcsetattr(inFd, TCSAFLUSH, &rawModes) != 0) return false;
    raw = 1;
    started = 1;
    return true;
}

void terminalShowText() {
    SignalsBlocked blocked;
    if (!raw) return;
    if (redrawAll) {
        redrawAll = 0;
        shown.valid = false;
    }
    std::string out;
    const bool all = !shown.valid;
    if (all) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        shown.colour = -1;
    }
    for (int r = 0; r < textRows; ++r) {
        if (!all && !rowDiffers(r)) continue;
        appendRow(out, r);
        std::memcpy(shown.cells[r], textScreen.cells[r], sizeof shown.cells[r]);
    }
    if (out.empty() && shown.row == textScreen.row && shown.column == textScreen.column) return;
    appendCursorTo(out, textScreen.row, textScreen.column);
    out = "\x1b[?25l" + out + "\x1b[?25h";
    writeAll(out.data(), out.size());
    shown.row = textScreen.row;
    shown.column = textScreen.column;
    shown.highestRowUsed = textScreen.highestRowUsed;
    shown.valid = true;
    shown.drawnOnce = true;
}

void terminalBell() {
    if (raw) writeAll("\a", 1);
}

void terminalReadKeys(int millis) {
    if (!started) return;
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(std::max(millis, 0));
    for (;;) {
        if (redrawAll) terminalShowText();
        int timeout = -1;
        if (millis >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
            timeout = int(std::max<decltype(left)>(left, 0));
        }
        pollfd fd{inFd, POLLIN, 0};
        const int ready = poll(&fd, 1, timeout);
        if (ready > 0 && readAndPostKeys() > 0) return;
        if (ready < 0 && errno != EINTR) return;
        if (ready == 0 || (millis >= 0 && clock::now() >= deadline)) return;
    }
}

void terminalRestore() {
    SignalsBlocked blocked;
    leaveRawMode();
    started = 0;
}
