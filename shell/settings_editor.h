// The settings editor, opened from the main menu with "2".
#pragma once

// Shows the settings and edits them until "0" or Escape; returns with lastKey blank.
void editSettings();
