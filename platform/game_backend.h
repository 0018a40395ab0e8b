// The game's backend: the user's terminal for text and keys, an SDL window
// for the race, real time for pauses and the race's pace.
#pragma once

// How many race passes run in a second of real time.
constexpr double racePassesPerSecond = 3000.0;

// Fills in the platform record for the game.
void useGameBackend();
