// The user's terminal as the game's text screen and keyboard. The terminal runs
// in raw mode while the game runs; every way out (the farewell, Ctrl+C, any
// signal that ends the process, a crash, a lost display) gives it back as it
// was, with the last screen left visible. A stop (Ctrl+Z, SIGSTOP) gives it to
// the shell; every continue takes it back and draws the screen again.
#pragma once

#include <poll.h>

#include <string>
#include "platform/key_codes.h"

// Called once by main at start-up: enters raw mode (no echo, no line
// buffering, Ctrl+C and Ctrl+Z as keys) and installs the handlers that restore
// the terminal on signals. Returns nullptr, or why the game cannot play here
// (standard input or output not a terminal, TERM=dumb); the terminal is then
// left alone.
const char* terminalStart();
// Called before every wait and at the end: draws the rows of the text screen
// that differ from what the terminal shows and puts the cursor where the
// screen's cursor is. The first call clears the terminal. A terminal of 24
// lines shows the 24 rows that hold the cursor; a smaller one shows a notice
// asking for a larger terminal instead, until it is resized.
void terminalShowText();
// Called for character code 7: rings the terminal's bell.
void terminalBell();
// Called while the game waits: waits up to `millis` (negative: no limit) for
// bytes from the terminal, decodes them and posts the keys; returns once keys
// were posted or the time is up. Ctrl+C (and a terminal that is gone) ends the
// program in order, as a signal does (terminalSetEndingHook), Ctrl+Z suspends
// it (the screen is drawn anew on resume). Without a terminal (not started)
// it only sleeps for `millis`.
void terminalReadKeys(int millis);
// Called by the game's backend at start-up: where the terminal's keys go
// (the key queue unless told otherwise).
void terminalSetKeyHandler(void (*handler)(KeyStroke key));
// Called by the waits that watch several inputs at once: the descriptor the
// terminal's bytes come from, or -1 while there is no terminal.
int terminalInputFd();
// Every wait of the game sleeps here: poll() on `fds`, except that a signal
// noted while the signals were held ends the game in order, before the sleep
// or as it wakes the sleep.
int terminalPoll(pollfd* fds, nfds_t count, int millis);
// Called once by the game's backend: the last work before the game ends by
// Ctrl+C or by a signal noted while held (it saves a race cut short). It runs
// in normal context, once, before the terminal is restored; a second signal,
// or the hook taking more than two seconds, ends the game at once.
void terminalSetEndingHook(void (*hook)());
// Called by the game's backend: held while a race runs whose replay is not
// saved yet. A signal that ends the game is then only noted by its handler,
// and the game's next wait (within a frame) ends the game in order: the hook,
// the terminal restored, the exit note, then the signal's default action, as
// if no handler had been installed. Letting go ends the game at once if a
// signal was noted meanwhile.
void terminalHoldEndSignals(bool hold);
// Called by a game without the terminal (network play's guest): the signals
// that end the game become its own all the same, held and ended in order in
// its waits (terminalPoll), as with the terminal.
void terminalTakeEndSignals();
// Called whenever there is something to say once the game has ended (the
// replays that could not be saved): `text`, whole lines, replaces the note
// that is written to standard error once the terminal is restored, however
// the game ends (the farewell, a signal, a crash, a lost display).
void terminalSetExitNote(const std::string& text);
// Called on the game's own ways out after their last words (the farewell, a
// lost display): writes the exit note now, if it has not gone out yet.
void terminalWriteExitNote();
// Whether the game may keep a status line on the terminal: standard input and
// output are a terminal the game has not taken over (network play's guest).
bool terminalHasStatusLine();
// Called by such a game whenever its status changes: `text` (UTF-8, one line)
// replaces the status line in place, cut to the terminal's width. Nothing
// without a terminal. Every way out ends the line first, so that the exit
// note and the shell's prompt start below it.
void terminalStatusLine(const std::string& text);
// Called on the way out, after the last terminalShowText: leaves the cursor on
// the line below the text shown, resets colours, shows the cursor and restores
// the terminal's modes. Safe to call more than once.
void terminalRestore();
