// The main menu screen.
#pragma once

// Clears the screen and draws the main menu; reads no key.
void showMainMenu();
