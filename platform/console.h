// The text console, keyboard and pauses, as the shell and the race call them.
// Text is code page 437 throughout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/key_codes.h"

// Blanks the text screen in the current colours; cursor to line 1, column 1.
void clearScreen();
// Colour code 0 to 15 for all text written after it.
void setTextColour(uint8_t colour);
// Writes a string, an unsigned number or one character at the cursor, adding nothing.
void writeText(std::string_view text);
void writeNumber(uint32_t value);
void writeChar(uint8_t code);
// Cursor to column 1 of the next line.
void endLine();
// Called by the main menu at its end: the backend's note (platform.menuNote)
// on a line of its own at the cursor, if there is one.
void writeBackendNote();
// Called by the backend when its note has changed while the menu waits: the
// note's line shows the new one, if the screen still shows the menu.
void renewBackendNote();

// Waits for one key and returns its code, no echo; an extended key comes as 0, then its scan code.
uint8_t readKey();
// Whether a key (or an extended key's second code) is waiting; consumes nothing.
bool keyWaiting();
// Called by the race as it closes its screen: drops every key still waiting,
// a waiting second code too, so the menu waits for a fresh key.
void dropWaitingKeys();
// Reads one echoed line of at most `maxLength` characters (126 per typed line).
// Extended keys add nothing; a second code still waiting from a key read
// before the line (at "Nummer: ") is dropped, not typed.
std::string readLine(uint8_t maxLength);
// Reads the next number token, skipping blanks and empty lines, and drops the
// rest of its line. False if the token is malformed (then `value` is untouched).
bool readNumber(int32_t& value);

// Returns after `millis` milliseconds; keys typed meanwhile stay queued (up to 15).
void waitMillis(uint16_t millis);

// Called by the race at the start of every pass (1 = the first of the race):
// keeps the race's pace, shows the surface, takes keys typed meanwhile.
void paceRacePass(uint32_t pass);

// Shows the text screen as it is, restores the machine and ends the program.
[[noreturn]] void endProgram(int status);
