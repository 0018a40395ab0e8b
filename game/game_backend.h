// The game's backend: the user's terminal for text and keys, an SDL window
// for the race, real time for pauses and the race's pace.
#pragma once

// Fills in the platform record for the game.
void useGameBackend();
