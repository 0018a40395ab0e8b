// The user's terminal as the game's text screen and keyboard.
#pragma once

// Enters raw mode (no echo, no line buffering), hides nothing yet and installs
// the handlers that restore the terminal on Ctrl+C, SIGTERM, SIGHUP and Ctrl+Z.
// False if standard input is not a terminal.
bool terminalStart();
// Draws the text screen where it differs from what the terminal shows.
void terminalShowText();
void terminalBell();
// Waits up to `millis` (negative: no limit) for bytes from the terminal,
// decodes them and posts the keys; returns at once when keys were posted.
void terminalReadKeys(int millis);
// The file descriptor the terminal's keys come from (for waiting on several sources).
int terminalInputFd();
// Leaves the cursor below the text shown, resets colours, shows the cursor and
// restores the terminal's modes. Safe to call more than once.
void terminalRestore();
