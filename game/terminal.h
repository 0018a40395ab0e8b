// The user's terminal as the game's text screen and keyboard. The terminal runs
// in raw mode while the game runs; every way out (the farewell, Ctrl+C, any
// signal that ends the process, a crash, a lost display) gives it back as it
// was, with the last screen left visible. A stop (Ctrl+Z, SIGSTOP) gives it to
// the shell; every continue takes it back and draws the screen again.
#pragma once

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
// were posted or the time is up. Ctrl+C ends the program at once, Ctrl+Z
// suspends it (the screen is drawn anew on resume). Without a terminal (not
// started) it only sleeps for `millis`.
void terminalReadKeys(int millis);
// Called by the game's backend at start-up: where the terminal's keys go
// (the key queue unless told otherwise).
void terminalSetKeyHandler(void (*handler)(KeyStroke key));
// Called by the waits that watch several inputs at once: the descriptor the
// terminal's bytes come from, or -1 while there is no terminal.
int terminalInputFd();
// Called on the way out, after the last terminalShowText: leaves the cursor on
// the line below the text shown, resets colours, shows the cursor and restores
// the terminal's modes. Safe to call more than once.
void terminalRestore();
