// The terminal backend. Raw mode is an enter/leave pair; leaving it is
// async-signal-safe (write, tcgetpgrp and tcsetattr on file-local state only),
// so the signal handlers use the same path as the farewell. Drawing builds the
// whole update in one buffer and writes it once, with the signals blocked, and
// keeps a copy of what the terminal shows so only changed rows go out.
//
// Every signal whose default action ends the process is taken, unless it was
// ignored or already handled when the game started: the terminal is restored,
// then the signal's default action ends the game (a core-dumping signal still
// dumps core). While the game's backend holds them (a race runs whose replay
// is not saved yet), the handler only notes the signal: the game's next wait
// (terminalPoll) ends the game in order, in normal context, with the backend's
// ending hook first; a second signal, or no end within two seconds (an alarm),
// ends it at once. Ctrl+C and a terminal that is gone end it in order too. The
// exit note (the replays not saved) is written to standard error once the
// terminal is back, whatever ends the game: it is formatted beforehand and
// written with write(2), so the handlers can write it too. A stop hands the terminal to the shell; every continue, whatever
// stopped the game, takes raw mode back and draws the whole screen again.
//
// The text screen is drawn on black, as the PC showed it, in the PC's 16
// colours; leaving resets the terminal's own colours below the text left.
#include "terminal/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "terminal/terminal_keys.h"
#include "platform/texts.h"
#include "platform/cp437.h"
#include "platform/key_queue.h"
#include "platform/text_screen.h"

namespace {

constexpr int inFd = STDIN_FILENO;
constexpr int outFd = STDOUT_FILENO;
constexpr int escapeMillis = 30;  // a lone Escape: no further byte within this time
constexpr int foregroundCheckMillis = 200;  // how often a game in the background looks for the terminal
constexpr uint8_t keyCtrlC = 3;
constexpr uint8_t keyCtrlZ = 26;
constexpr int fewestLines = textRows - 1;  // a terminal of 24 lines shows the rows around the cursor

// Signals sent from outside whose default action ends the process; the
// real-time signals SIGRTMIN to SIGRTMAX join them at run time.
constexpr int endSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
    SIGIO,  // also SIGPOLL
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Faults of the program itself and traps: the handler before ours (a
// sanitizer's) or the default action takes them once the terminal is back.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

termios savedModes;  // the terminal as the game found it
termios rawModes;    // the game's own, set up by terminalStart
sigset_t handledSignals;  // the signals whose handlers touch the terminal: none interrupts another
bool stopsIgnored;        // SIGTSTP was ignored at start (no job control): Ctrl+Z does nothing

constexpr unsigned endingSeconds = 2;  // how long the game may take to end in order after a signal

volatile sig_atomic_t started = 0;    // between terminalStart and terminalRestore
volatile sig_atomic_t signalsTaken = 0;  // the end signals are the game's, with or without the terminal
volatile sig_atomic_t raw = 0;        // the terminal is the game's, in raw mode
volatile sig_atomic_t redrawAll = 0;  // continued or resized: measure the terminal, clear it and draw every row
volatile sig_atomic_t holding = 0;    // the backend holds the signals that end the game (terminalHoldEndSignals)
volatile sig_atomic_t endingBy = 0;   // the signal the game is ending by, in order; 0 while it is not ending
bool endingInOrder = false;           // the ending hook runs (normal context only)
void (*endingHook)() = nullptr;       // the backend's last work before the game ends by a signal

// The note for standard error at the end, kept where the handlers can write it.
struct ExitNote {
    char text[8192];                 // whole lines, cut at the end if longer
    volatile sig_atomic_t size;      // bytes of it in use
    volatile sig_atomic_t written;   // it has gone out
};
ExitNote exitNote{};

// The one status line of a game that does not take the terminal over
// (terminalStatusLine): shown, and the cursor still on it.
volatile sig_atomic_t statusLineOpen = 0;

// The terminal's size, read before every full draw.
struct TerminalSize {
    int rows;     // lines of the terminal
    int columns;  // columns of the terminal
};
TerminalSize terminalSize;

// What the terminal shows, as the game last drew it.
struct ShownScreen {
    TextCell cells[textRows][textColumns];  // the text screen at the last draw
    int row;             // where the terminal's cursor is, in text screen rows
    int column;          // and columns
    int highestRowUsed;  // the text screen's, at the last draw
    int colour;          // colour of the terminal's text now, -1 not known
    int top;             // the text screen row on the terminal's first line
    int lines;           // text screen rows shown: 25, 24, or 0 while the notice asks for a larger terminal
    int leaveLine;       // terminal line (from 0) for the shell's prompt on leaving
    int lastLine;        // the last terminal line in use; a leaveLine beyond it scrolls once
    bool valid;          // false: clear the terminal and draw every row
    bool drawnOnce;      // drawn since terminalStart (only then is the cursor placed on leaving)
};
ShownScreen shown;

struct sigaction crashPrevious[std::size(crashSignals)];  // the handlers before ours
TerminalKeyDecoder decoder;
void (*keyHandler)(KeyStroke) = postKey;  // where the keys go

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

// The terminal is ours only while the game is in its foreground: in the
// background it is the shell's, and touching it would stop the game. A
// terminal without job control (not the controlling one) is always ours.
bool inForeground() {
    const pid_t group = tcgetpgrp(inFd);
    return group < 0 || group == getpgrp();
}

// Gives the terminal back as it was; async-signal-safe.
void leaveRawMode() {
    if (!raw) return;
    raw = 0;
    if (!inForeground()) return;
    FixedText text;
    text.add("\x1b[0m");
    if (shown.drawnOnce) {
        text.add("\x1b[");
        text.addNumber(std::min(shown.leaveLine, shown.lastLine) + 1);
        text.add(";1H");
        if (shown.leaveLine > shown.lastLine) text.add("\r\n");
        text.add("\x1b[J");  // below the text left on black, the terminal's own colours
    }
    text.add("\x1b[?25h");
    writeAll(text.data, text.size);
    shown.valid = false;
    shown.colour = -1;
    tcsetattr(inFd, TCSAFLUSH, &savedModes);
}

// Raw mode again after a continue, whatever stopped the game: a shell has put
// its own modes back meanwhile. Continued in the background, the terminal
// stays the shell's until the game is brought to the foreground (which sends
// SIGCONT again); async-signal-safe.
void resumeRawMode() {
    if (!started) return;
    if (!inForeground()) {
        raw = 0;
        return;
    }
    if (tcsetattr(inFd, TCSAFLUSH, &rawModes) != 0) return;
    raw = 1;
    redrawAll = 1;
}

void setHandler(int signo, void (*handler)(int), struct sigaction* previous = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handledSignals;
    sigaction(signo, &action, previous);
}

// Takes `signo` unless it was ignored (nohup, a background job of a shell
// without job control) or handled by someone else when the game started.
bool takeSignal(int signo, void (*handler)(int)) {
    struct sigaction before {};
    if (sigaction(signo, nullptr, &before) != 0) return false;
    if (before.sa_handler == handler) return true;
    if (before.sa_handler != SIG_DFL) return false;
    setHandler(signo, handler);
    return true;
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

// Ends the status line with a newline, so that what comes after it (the exit
// note, the shell's prompt) starts on a line of its own; async-signal-safe.
void endStatusLine() {
    if (!statusLineOpen) return;
    statusLineOpen = 0;
    writeAll("\n", 1);
}

// Writes the exit note to standard error, once; async-signal-safe.
void writeExitNote() {
    endStatusLine();
    if (exitNote.written || exitNote.size == 0) return;
    exitNote.written = 1;
    const char* data = exitNote.text;
    size_t size = size_t(exitNote.size);
    while (size > 0) {
        const ssize_t n = write(STDERR_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= size_t(n);
    }
}

// Ends the program at once with the terminal restored and the exit note
// written (a signal, or the end of an ending in order); async-signal-safe.
[[noreturn]] void endAtOnce(int signo) {
    sigprocmask(SIG_BLOCK, &handledSignals, nullptr);
    leaveRawMode();
    started = 0;
    writeExitNote();
    dieOf(signo);
}

// No end in order within endingSeconds: the game ends at once.
void onEndingTooSlow(int) { endAtOnce(endingBy); }

// Starts the time the game has to end in order; async-signal-safe. The
// alarm's signal is taken even if it was ignored: the game ends anyway.
void startEndingDeadline() {
    setHandler(SIGALRM, onEndingTooSlow);
    alarm(endingSeconds);
}

void onEndSignal(int signo) {
    if (endingBy != 0) endAtOnce(endingBy);  // a second signal while the game ends in order
    if (!holding) endAtOnce(signo);
    const int savedErrno = errno;
    endingBy = signo;  // the game's next wait ends it in order
    startEndingDeadline();
    errno = savedErrno;
}

// Ends the program in normal context: the backend's hook (it saves what the
// race has), then the terminal restored, the note written and the signal's
// default action, as at once. A signal meanwhile ends it at once.
[[noreturn]] void endInOrder(int signo) {
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handledSignals, &before);
    if (endingBy == 0) {
        endingBy = signo;
        startEndingDeadline();
    }
    signo = endingBy;
    endingInOrder = true;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (endingHook != nullptr) endingHook();
    endAtOnce(signo);
}

// A signal noted while held ends the game now, unless it is ending already.
void endIfSignalled() {
    if (endingBy != 0 && !endingInOrder) endInOrder(endingBy);
}

// At exit, whatever called it: the terminal back, then the note.
void restoreAtExit() {
    terminalRestore();
    writeExitNote();
}

// A crash: restore the terminal, then let the handler before ours (or the
// default action) take the signal when this one returns.
void onCrashSignal(int signo) {
    leaveRawMode();
    started = 0;
    writeExitNote();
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

// Every continue: after Ctrl+Z (onStop has taken raw mode back already), after
// SIGSTOP or a debugger's stop (raw mode was never left, but the shell has put
// line mode back), or a SIGCONT without a stop.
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
    SignalsBlocked() { sigprocmask(SIG_BLOCK, &handledSignals, &before); }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before, nullptr); }
};

// Text colour `colour` on black.
void appendSgr(std::string& out, int colour) {
    // Colour codes in the PC's order to the terminal's (red is 1 there, blue 4).
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    out += "\x1b[40;";
    out += std::to_string((colour < 8 ? 30 : 90) + ansi[colour & 7]);
    out += 'm';
}

void appendCursorTo(std::string& out, int line, int column) {
    out += "\x1b[";
    out += std::to_string(line + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
}

bool rowDiffers(int r) {
    return std::memcmp(shown.cells[r], textScreen.cells[r], sizeof shown.cells[r]) != 0;
}

// Row r of the text screen on terminal line `line`, all 80 cells, so the
// screen is black where the terminal does not erase in the current colours.
void appendRow(std::string& out, int r, int line) {
    appendCursorTo(out, line, 0);
    for (const TextCell& cell : textScreen.cells[r]) {
        if (textCellBlank(cell)) {
            out += ' ';
            continue;
        }
        if ((cell.colour & 15) != shown.colour) {
            shown.colour = cell.colour & 15;
            appendSgr(out, shown.colour);
        }
        appendGlyphUtf8(out, cell.code);
    }
}

// The text screen row the shell's prompt goes to on leaving: below the last
// row with text, and below the cursor unless it rests at the start of a line.
int rowBelowShownText() {
    int below = 0;
    const int lastRow = std::min(std::max(shown.highestRowUsed, shown.row), textRows - 1);
    for (int r = 0; r <= lastRow; ++r)
        for (const TextCell& cell : shown.cells[r])
            if (!textCellBlank(cell)) below = r + 1;
    return std::max(below, shown.row + (shown.column > 0 ? 1 : 0));
}

void readTerminalSize() {
    winsize size{};
    if (ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        terminalSize = {size.ws_row, size.ws_col};
    } else {
        terminalSize = {textRows, textColumns};  // a terminal that does not say is taken to fit
    }
}

// Width on the terminal of UTF-8 text: one column per character.
int textWidth(const std::string& text) {
    return int(std::count_if(text.begin(), text.end(), [](char ch) { return (uint8_t(ch) & 0xC0) != 0x80; }));
}

// The first `columns` characters of UTF-8 text.
std::string firstColumns(const std::string& text, int columns) {
    size_t end = 0;
    for (int taken = 0; end < text.size(); ++end) {
        if ((uint8_t(text[end]) & 0xC0) == 0x80) continue;
        if (taken++ == columns) break;
    }
    return text.substr(0, end);
}

// In place of the text screen while the terminal is too small for it: a
// notice, wrapped to the terminal's width, until a resize makes room.
void showNotice() {
    const std::string text = filled(tr("Bitte das Terminal auf mindestens 80 × 24 Zeichen vergrößern (jetzt %s × %s)."),
                                    {std::to_string(terminalSize.columns), std::to_string(terminalSize.rows)});
    // Wrapped at its spaces; "80 × 24" stays on one line.
    std::vector<std::string> words;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        if (!words.empty() && (word == "\xC3\x97" || words.back().ends_with("\xC3\x97"))) {
            words.back() += ' ' + word;
        } else {
            words.push_back(word);
        }
        at = end + 1;
    }
    std::vector<std::string> lines(1);
    for (const std::string& word : words) {
        std::string& line = lines.back();
        if (line.empty()) {
            line = word;
        } else if (textWidth(line) + 1 + textWidth(word) <= terminalSize.columns) {
            line += ' ' + word;
        } else {
            lines.push_back(word);
        }
    }
    std::string out = "\x1b[?25l\x1b[0m";
    appendSgr(out, 14);
    out += "\x1b[H\x1b[2J";
    // Every line filled, so the terminal is black even where it erases in its own colours.
    const int shownLines = std::min(int(lines.size()), terminalSize.rows);
    for (int i = 0; i < terminalSize.rows; ++i) {
        const std::string line = i < shownLines ? firstColumns(lines[size_t(i)], terminalSize.columns) : "";
        appendCursorTo(out, i, 0);
        out += line;
        out.append(size_t(terminalSize.columns - textWidth(line)), ' ');
    }
    writeAll(out.data(), out.size());
    shown.colour = 14;
    shown.lines = 0;
    shown.leaveLine = shownLines;
    shown.lastLine = terminalSize.rows - 1;
    shown.valid = true;
    shown.drawnOnce = true;
}

// Reads what the terminal has; a terminal that is gone ends the program.
void readAvailable(std::string& bytes) {
    char buffer[256];
    const ssize_t n = read(inFd, buffer, sizeof buffer);
    if (n > 0) {
        bytes.append(buffer, size_t(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        endInOrder(SIGHUP);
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
    std::vector<KeyStroke> keys;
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
    for (const KeyStroke& key : keys) {
        if (!key.extended && key.code == keyCtrlC) endInOrder(SIGINT);
        if (!key.extended && key.code == keyCtrlZ) {
            if (!stopsIgnored) kill(0, SIGTSTP);  // the whole job stops, as when the terminal sends it
            continue;
        }
        keyHandler(key);
        ++posted;
    }
    if (redrawAll) terminalShowText();
    return posted;
}

// The signals that end the game become its own: they end it in order while held.
void takeEndSignals() {
    sigemptyset(&handledSignals);
    for (int signo : endSignals) sigaddset(&handledSignals, signo);
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) sigaddset(&handledSignals, signo);
    sigaddset(&handledSignals, SIGTSTP);
    sigaddset(&handledSignals, SIGCONT);
    sigaddset(&handledSignals, SIGWINCH);
    for (int signo : endSignals) takeSignal(signo, onEndSignal);
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) takeSignal(signo, onEndSignal);
    signalsTaken = 1;
}

}  // namespace

void terminalTakeEndSignals() {
    if (!signalsTaken) takeEndSignals();
}

const char* terminalStart() {
    if (!isatty(inFd)) return tr("die Standardeingabe ist kein Terminal");
    if (!isatty(outFd)) return tr("die Standardausgabe ist kein Terminal");
    // An unset TERM says nothing about the terminal (env -i): the game's few
    // ANSI sequences are taken to work. "dumb" says they do not.
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) return tr("mit TERM=dumb lässt sich der Cursor nicht setzen");
    if (tcgetattr(inFd, &savedModes) != 0) return tr("die Standardeingabe ist kein Terminal");

    // Raw mode: every key reaches the game as it is typed, byte for byte, and
    // what the game writes reaches the screen unchanged.
    rawModes = savedModes;
    rawModes.c_iflag &= ~tcflag_t(BRKINT     // a break on the line is no SIGINT
                                  | ICRNL    // Enter stays 13 (CR), as the PC's keyboard gave it
                                  | INPCK    // no parity check on input
                                  | ISTRIP   // all 8 bits of each byte kept (UTF-8)
                                  | IXON);   // Ctrl+S and Ctrl+Q are keys, no output flow control
    rawModes.c_oflag &= ~tcflag_t(OPOST);    // no output processing: the game places the cursor itself
    rawModes.c_cflag |= CS8;                 // 8-bit characters
    rawModes.c_lflag &= ~tcflag_t(ECHO       // keys are not echoed: the game echoes what it reads as text
                                  | ICANON   // no line buffering and line editing: keys come one by one
                                  | IEXTEN   // Ctrl+V and Ctrl+O are keys, not the terminal's own
                                  | ISIG);   // Ctrl+C, Ctrl+Z and Ctrl+\ are keys; the game acts on the first two
    rawModes.c_cc[VMIN] = 1;                 // a read returns as soon as one byte is there
    rawModes.c_cc[VTIME] = 0;                // and waits for it without a time limit

    takeEndSignals();
    for (size_t i = 0; i < std::size(crashSignals); ++i) setHandler(crashSignals[i], onCrashSignal, &crashPrevious[i]);
    stopsIgnored = !takeSignal(SIGTSTP, onStop);
    setHandler(SIGCONT, onContinue);
    setHandler(SIGWINCH, onResize);
    static bool exitHookSet = false;
    if (!exitHookSet) std::atexit(restoreAtExit);
    exitHookSet = true;

    SignalsBlocked blocked;
    shown = {};
    shown.colour = -1;
    if (tcsetattr(inFd, TCSAFLUSH, &rawModes) != 0) return tr("die Standardeingabe ist kein Terminal");
    raw = 1;
    started = 1;
    return nullptr;
}

void terminalShowText() {
    SignalsBlocked blocked;
    if (!raw) return;
    if (redrawAll || !shown.valid) {
        redrawAll = 0;
        shown.valid = false;
        readTerminalSize();
    }
    if (terminalSize.columns < textColumns || terminalSize.rows < fewestLines) {
        if (!shown.valid || shown.lines != 0) showNotice();
        return;
    }
    const int lines = std::min(terminalSize.rows, textRows);
    const int top = std::clamp(textScreen.row - (lines - 1), 0, textRows - lines);
    if (lines != shown.lines || top != shown.top) shown.valid = false;
    std::string out;
    const bool all = !shown.valid;
    if (all) {
        out += "\x1b[0;40m\x1b[H\x1b[2J";  // black wherever the terminal erases in the current colours
        shown.colour = -1;
    }
    for (int r = top; r < top + lines; ++r)
        if (all || rowDiffers(r)) appendRow(out, r, r - top);
    std::memcpy(shown.cells, textScreen.cells, sizeof shown.cells);
    if (out.empty() && shown.row == textScreen.row && shown.column == textScreen.column) return;
    appendCursorTo(out, textScreen.row - top, textScreen.column);
    out = "\x1b[?25l" + out + "\x1b[?25h";
    writeAll(out.data(), out.size());
    shown.row = textScreen.row;
    shown.column = textScreen.column;
    shown.highestRowUsed = textScreen.highestRowUsed;
    shown.top = top;
    shown.lines = lines;
    shown.leaveLine = rowBelowShownText() - top;
    shown.lastLine = lines - 1;
    shown.valid = true;
    shown.drawnOnce = true;
}

void terminalBell() {
    if (raw) writeAll("\a", 1);
}

void terminalReadKeys(int millis) {
    if (!started) {
        // No terminal (the replay viewer): the wait is a sleep.
        if (millis > 0) poll(nullptr, 0, millis);
        return;
    }
    const double deadline = nowMillis() + std::max(millis, 0);
    for (;;) {
        if (!raw) {
            // Continued in the background, then brought to the foreground
            // while running: a shell sends SIGCONT only to a stopped job, so
            // the game looks for itself now and then whether it has the
            // terminal again.
            SignalsBlocked blocked;
            resumeRawMode();
        }
        if (redrawAll) terminalShowText();
        int timeout = -1;
        if (millis >= 0) timeout = int(std::ceil(std::max(deadline - nowMillis(), 0.0)));
        if (!raw) timeout = timeout < 0 ? foregroundCheckMillis : std::min(timeout, foregroundCheckMillis);
        pollfd fd{inFd, POLLIN, 0};
        const int ready = terminalPoll(&fd, 1, timeout);
        if (ready > 0 && readAndPostKeys() > 0) return;
        if (ready < 0 && errno != EINTR) return;
        if (ready == 0 || (millis >= 0 && nowMillis() >= deadline)) return;
    }
}

int terminalInputFd() { return started ? inFd : -1; }

int terminalPoll(pollfd* fds, nfds_t count, int millis) {
    if (!started && !signalsTaken) return poll(fds, count, millis);
    // The signals stay blocked from the look at endingBy until the sleep
    // begins, so that one coming in between wakes the sleep.
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handledSignals, &before);
    if (endingBy != 0 && !endingInOrder) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        endInOrder(endingBy);
    }
    timespec timeout{millis / 1000, long(millis % 1000) * 1000000L};
    const int ready = ppoll(fds, count, millis < 0 ? nullptr : &timeout, &before);
    const int savedErrno = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    endIfSignalled();
    errno = savedErrno;
    return ready;
}

void terminalSetEndingHook(void (*hook)()) { endingHook = hook; }

void terminalHoldEndSignals(bool hold) {
    holding = hold ? 1 : 0;
    if (!hold) endIfSignalled();
}

void terminalSetExitNote(const std::string& text) {
    SignalsBlocked blocked;
    const size_t size = std::min(text.size(), sizeof exitNote.text);
    std::memcpy(exitNote.text, text.data(), size);
    if (size > 0 && size < text.size()) exitNote.text[size - 1] = '\n';
    exitNote.size = sig_atomic_t(size);
}

void terminalWriteExitNote() {
    SignalsBlocked blocked;
    writeExitNote();
}

void terminalSetKeyHandler(void (*handler)(KeyStroke key)) { keyHandler = handler; }

bool terminalHasStatusLine() {
    const char* term = std::getenv("TERM");
    return !started && isatty(inFd) && isatty(outFd) && (term == nullptr || std::strcmp(term, "dumb") != 0);
}

void terminalStatusLine(const std::string& text) {
    if (!terminalHasStatusLine() || !inForeground()) return;
    readTerminalSize();
    // One column short of the width: a line that filled it would wrap, and
    // the carriage return would go back to the wrapped part only.
    std::string line = "\r";
    line += firstColumns(text, std::max(terminalSize.columns - 1, 1));
    line += "\x1b[K";
    SignalsBlocked blocked;
    writeAll(line.data(), line.size());
    statusLineOpen = 1;
}

void terminalRestore() {
    SignalsBlocked blocked;
    leaveRawMode();
    started = 0;
}
