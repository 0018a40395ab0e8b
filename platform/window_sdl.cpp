// placeholder until the window lands
#include "platform/window.h"
bool windowOpen() { return false; }
void windowClose() {}
bool windowIsOpen() { return false; }
void windowPresent() {}
bool windowPumpEvents() { return true; }
double windowFrameMillis() { return 1000.0 / 60.0; }
